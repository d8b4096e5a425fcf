/*
 * Plays a Facebook account from a scripted state that one mutex guards. Logins and refreshes both
 * end in Finish, which turns the scripted outcome into a result, and Api answers from the same
 * account and profile. Results are built under the lock but handed to a worker after it is
 * released, so a callback may call back into this class. Script and SetAccount affect the requests
 * made after them, not answers already posted.
 */
#include "host/simulated/vendors/FacebookLogin.h"

#include "base/text/Strings.h"
#include "host/simulated/DeviceThreads.h"
#include "platform/vendors/Vendor.h"

namespace Simulated {

void InstallFacebookLogin() {
    Vendors::Vendor<Vendors::FacebookLogin>::Install(FacebookLogin::Instance());
}

void FacebookLogin::Reset() {
    ClearCalls();
    const std::lock_guard lock(m_Mutex);
    m_State = State();
}

void FacebookLogin::Script(Outcome outcome) {
    const std::lock_guard lock(m_Mutex);
    m_State.Next = outcome;
}

void FacebookLogin::SetAccount(std::string userId, std::string token, Base::ValueMap profile) {
    const std::lock_guard lock(m_Mutex);
    m_State.Account.UserId = std::move(userId);
    m_State.Account.TokenString = std::move(token);
    m_State.Profile = std::move(profile);
}

void FacebookLogin::SetAppIds(std::vector<std::string> appIds) {
    const std::lock_guard lock(m_Mutex);
    m_State.AppIds = std::move(appIds);
}

void FacebookLogin::FailGraph(std::string error) {
    const std::lock_guard lock(m_Mutex);
    m_State.GraphError = std::move(error);
}

std::vector<std::string> FacebookLogin::AppIds() const {
    const std::lock_guard lock(m_Mutex);
    return m_State.AppIds;
}

bool FacebookLogin::IsLoggedIn() const {
    const std::lock_guard lock(m_Mutex);
    return m_State.LoggedIn;
}

std::optional<Vendors::FacebookLogin::AccessToken> FacebookLogin::CurrentAccessToken() const {
    const std::lock_guard lock(m_Mutex);
    // LogOut clears only the flag and keeps the account, so the next successful login gives the
    // same token again.
    return m_State.LoggedIn ? std::optional(m_State.Account) : std::nullopt;
}

void FacebookLogin::LogOut() {
    Note("LogOut");
    const std::lock_guard lock(m_Mutex);
    m_State.LoggedIn = false;
}

void FacebookLogin::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                             std::function<void(const LoginResult&)> onResult) {
    Note("LogInWithReadPermissions", Base::Join(",", permissions));
    Finish(std::move(onResult), false);
}

void FacebookLogin::RefreshCurrentAccessToken(std::function<void(const LoginResult&)> onResult) {
    Note("RefreshCurrentAccessToken");
    Finish(std::move(onResult), true);
}

void FacebookLogin::Finish(std::function<void(const LoginResult&)> onResult, bool refresh) {
    LoginResult result;
    int answers = 1;
    {
        const std::lock_guard lock(m_Mutex);
        // Checked ahead of the login state, so that a refresh while logged out goes unanswered
        // too.
        if (m_State.Next == Outcome::Never) {
            return;
        }
        // Takes precedence over the other outcomes: even with Success or Twice scripted, a refresh
        // while logged out gets this one error and logs nobody in.
        if (refresh && !m_State.LoggedIn) {
            result.Error = "No current access token to refresh.";
        } else {
            switch (m_State.Next) {
            case Outcome::Never:
                return;
            case Outcome::Cancel:
                result.Cancelled = true;
                break;
            case Outcome::Fail:
                result.Error = "The Facebook app is not reachable.";
                break;
            // Like Cancel and Fail, this leaves LoggedIn as it was, so an account already logged
            // in stays so.
            case Outcome::Empty:
                break;
            case Outcome::Twice:
                // Goes on into Success, so both answers carry the same token.
                answers = 2;
                [[fallthrough]];
            case Outcome::Success:
                m_State.LoggedIn = true;
                result.Token = m_State.Account;
                break;
            }
        }
    }
    for (int i = 0; i < answers; ++i) {
        // The job owns copies of the callback and the result, because it may run after this method
        // has returned.
        DeviceThreads::PostToWorker([onResult, result] { onResult(result); });
    }
}

void FacebookLogin::Api(const std::string& query, std::function<void(const GraphResult&)> onResult) {
    Note("Api", query);
    GraphResult result;
    {
        const std::lock_guard lock(m_Mutex);
        // The scripted error comes first, so it is reported whether or not anyone is logged in.
        if (!m_State.GraphError.empty()) {
            result.Error = m_State.GraphError;
        } else if (!m_State.LoggedIn) {
            result.Error = "An active access token must be used.";
        } else {
            // The query is only noted; whatever it asks for, the answer is the whole profile.
            result.Result = m_State.Profile;
            // Replaces an "id" that the scripted profile may hold, so the profile always matches
            // the account.
            result.Result["id"] = m_State.Account.UserId;
        }
    }
    DeviceThreads::PostToWorker([onResult = std::move(onResult), result] { onResult(result); });
}

void FacebookLogin::GetAppLink(std::function<void(const std::string& url)> onResult) {
    Note("GetAppLink");
    DeviceThreads::PostToWorker([onResult = std::move(onResult)] { onResult(""); });
}

} // namespace Simulated
