#pragma once

#include "host/simulated/vendors/VendorStandIn.h"
#include "platform/vendors/FacebookLogin.h"

#include <mutex>

namespace Simulated {

/// A Facebook account that logs in when asked. Every answer comes on a worker, once, unless scripted otherwise.
class FacebookLogin final : public Vendors::FacebookLogin, public VendorStandIn<FacebookLogin> {
public:
    /// Empty answers with neither a token nor an error, as a broken SDK may.
    enum class Outcome { Success, Cancel, Fail, Twice, Never, Empty };

    /// Logged out, with the default account, one app id and no calls noted.
    void Reset();
    /// How the next logins and refreshes end, until changed.
    void Script(Outcome outcome);
    /// The account that a successful login gives, and its profile for "/me".
    void SetAccount(std::string userId, std::string token, Base::ValueMap profile);
    void SetAppIds(std::vector<std::string> appIds);
    /// Every Graph request fails with this text from now on; an empty one ends that.
    void FailGraph(std::string error);

    std::vector<std::string> AppIds() const override;
    bool IsLoggedIn() const override;
    std::optional<AccessToken> CurrentAccessToken() const override;
    void LogOut() override;
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const LoginResult&)> onResult) override;
    void RefreshCurrentAccessToken(std::function<void(const LoginResult&)> onResult) override;
    void Api(const std::string& query, std::function<void(const GraphResult&)> onResult) override;
    void GetAppLink(std::function<void(const std::string& url)> onResult) override;

private:
    void Finish(std::function<void(const LoginResult&)> onResult, bool refresh);

    struct State {
        Outcome Next = Outcome::Success;
        AccessToken Account{.TokenString = "EAAB-simulated-token", .UserId = "10001", .ExpirationTime = 1893456000};
        Base::ValueMap Profile{{"first_name", "Ann"}, {"last_name", "Lee"}, {"email", "ann@example.com"}};
        std::vector<std::string> AppIds{"100000000000001"};
        std::string GraphError;
        bool LoggedIn = false;
    };

    mutable std::mutex m_Mutex;
    State m_State;
};

/// Installs the one instance, logged out.
void InstallFacebookLogin();

} // namespace Simulated
