/*
 * Plays the Google sign-in wrapper from a script: the outcome, the account and the result of
 * initialising are set beforehand and read when a call comes in. Initialize stores the listener
 * that later sign-ins and sign-outs answer to, so it has to come first. Each call is also written
 * to a log that GoogleSignInCalls returns.
 */
#include "host/simulated/studio/GoogleSignIn.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"

#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

// Mutex guards all the other fields, and Locked is the way to them.
struct Wrapper {
    std::mutex Mutex;
    GoogleSignInOutcome Outcome = GoogleSignInOutcome::Success;
    GoogleAccount Account;
    bool InitSucceeds = true;
    Object Listener;
    std::vector<std::string> Calls;
};

Wrapper& TheWrapper() {
    static DeviceState<Wrapper> s_Wrapper;
    return *s_Wrapper;
}

// Returns a copy made under the lock. The callback must not call Locked again, as the mutex is not
// recursive.
template <class F>
auto Locked(F use) {
    const std::lock_guard lock(TheWrapper().Mutex);
    return use(TheWrapper());
}

// Login with either flag and SwitchAccount all end here; they differ only in the text that is
// logged.
void SignIn(const std::string& call) {
    // Logging the call and copying the script happen in one step, so a script changed afterwards
    // affects the next sign-in and not this one.
    const auto [outcome, account, listener] = Locked([&](Wrapper& w) {
        w.Calls.push_back(call);
        return std::tuple(w.Outcome, w.Account, w.Listener);
    });
    switch (outcome) {
    // The call is logged but no answer ever comes, which leaves the caller waiting.
    case GoogleSignInOutcome::Never:
        return;
    case GoogleSignInOutcome::Cancel:
        return Notify(listener, "onLoginResult", 1, std::string(), std::string(), std::string(), std::string());
    case GoogleSignInOutcome::Fail:
        return Notify(listener, "onLoginResult", 12500, std::string(), std::string(), std::string(),
                      std::string("Sign-in failed: developer error."));
    // Sends the answer once here and again in the case below, both times with the same account.
    case GoogleSignInOutcome::Twice:
        Notify(listener, "onLoginResult", 0, account.Id, account.IdToken, account.Email, account.Extension);
        [[fallthrough]];
    case GoogleSignInOutcome::Success:
        return Notify(listener, "onLoginResult", 0, account.Id, account.IdToken, account.Email, account.Extension);
    }
}

} // namespace

void InstallGoogleSignIn() {
    Define(GoogleSignInClass)
        .Static("Initialize",
                [](const Object&, const std::string& clientId, const Object& listener) {
                    // The listener is kept even when initialising is scripted to fail, and a later
                    // Initialize replaces it.
                    const bool succeeds = Locked([&](Wrapper& w) {
                        w.Calls.push_back("Initialize " + clientId);
                        w.Listener = listener;
                        return w.InitSucceeds;
                    });
                    Notify(listener, "onInitResult", succeeds,
                           std::string(succeeds ? "Google sign-in ready." : "Google sign-in is not configured."),
                           std::string());
                })
        .Static("Login", [](bool force) { SignIn(force ? "Login true" : "Login false"); })
        .Static("SwitchAccount", [] { SignIn("SwitchAccount"); })
        .Static("Logout", [] {
            // Signing out always succeeds and leaves the account and listener in place, so a later
            // Login can sign in again.
            const Object listener = Locked([](Wrapper& w) {
                w.Calls.push_back("Logout");
                return w.Listener;
            });
            Notify(listener, "onLogoutResult", true, std::string("Signed out."));
        });
}

void ScriptGoogleSignIn(GoogleSignInOutcome outcome) {
    Locked([&](Wrapper& w) { w.Outcome = outcome; });
}

void SetGoogleAccount(GoogleAccount account) {
    Locked([&](Wrapper& w) { w.Account = std::move(account); });
}

void SetGoogleInitSucceeds(bool succeeds) {
    Locked([&](Wrapper& w) { w.InitSucceeds = succeeds; });
}

std::vector<std::string> GoogleSignInCalls() {
    return Locked([](Wrapper& w) { return w.Calls; });
}

} // namespace Simulated
