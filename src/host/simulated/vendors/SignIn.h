// Stand-ins for the sign-in SDKs of Discord and LINE. Each answers on a worker; its public fields script it.
#pragma once

#include "host/simulated/HeldAnswers.h"
#include "host/simulated/vendors/VendorStandIn.h"
#include "platform/engine/Guarded.h"
#include "platform/vendors/Discord.h"
#include "platform/vendors/Line.h"

namespace Simulated {

void InstallSignIn();

/// How many times a scripted sign-in answers: 0 never, 2 twice, as a faulty SDK may.
struct Repeats {
    int Answers = 1;
};

class Discord final : public Vendors::Discord, public VendorStandIn<Discord> {
public:
    struct Script {
        Result Outcome{.Successful = true};
        std::string Code = "discord-auth-code";
        std::string RedirectUri = "discord-1234://authorize";
        Repeats Times;
        /// The answers wait for AnswerHeld, as while the player takes their time in Discord's window.
        bool Held = false;
    };

    /// The answer of every authorisation from now on.
    Engine::Guarded<Script> Next;

    std::shared_ptr<Client> CreateClient() override;
    void Authorized(const AuthorizationArgs& args) {
        Note("Authorize", args.ClientId, args.Scopes, args.CodeChallenge);
    }
    void Hold(std::function<void()> answer) { (void)m_Held.Keep(std::move(answer)); }
    /// Sends the answers held so far.
    void AnswerHeld();

private:
    HeldAnswers<std::function<void()>> m_Held{true};
};

class Line final : public Vendors::Line, public VendorStandIn<Line> {
public:
    struct Script {
        LoginAnswer Answer{.Token = AccessToken{.Token = "line-access",
                                                .ExpiresIn = 2592000,
                                                .IdToken = "line-id-token",
                                                .RefreshToken = "line-refresh"},
                           .User = {.UserId = "U4af4980629", .DisplayName = "Brown", .PictureUrl = "https://p/b.png"}};
        std::optional<Error> LogoutFailure;
        Repeats Times;
    };

    Engine::Guarded<Script> Next;

    void SetupSDK(const std::string& channelId, const std::string& universalLink) override;
    void Login(const std::vector<std::string>& scopes, std::function<void(const LoginAnswer&)> handler) override;
    void Logout(std::function<void(const std::optional<Error>&)> handler) override;
};

} // namespace Simulated
