#pragma once

#include "sdk/core/records/Platform.h"
#include "sdk/core/session/SessionTicket.h"

#include <functional>
#include <optional>
#include <string>

namespace NYX {

/// Keeps the anonymous account's id on the device and in the player's Play Games saved game in step: it restores the
/// saved id on a fresh install, asks the player once per session when the two differ, and writes the kept id back
/// after the anonymous login has been authorised. Main thread.
class AccountSyncHookImpl {
public:
    enum class EntryDecision { NotHooked, Skipped_PgsEmpty, Skipped_Consistent, ResolvedUseRemote, ResolvedKeepLocal };

    static constexpr const char* PREFS_LAST_KEY_USER = "login_last_key_user";
    static constexpr float PGS_WAIT_TIMEOUT_SEC = 5.0f;

    AccountSyncHookImpl() = delete;

    static void OnSDKInitStarted();
    /// Decides before an anonymous login, asking the player when needed, then calls `onContinue` once. The id is
    /// restored or chosen for the session the login was asked in: once that has gone (a logout, another account's
    /// login), nothing is written, and `onContinue` is still called, for the login to answer that it has gone.
    static void OnAnonymousLoginEntered(std::function<void()> onContinue,
                                        SessionTicket asked = SessionTicket::Current());
    /// Only after a login that the account service authorised.
    static void OnAuthSuccess(Login::Platform platform);
    static void OnLogout();

    [[nodiscard]] static EntryDecision LastEntryDecision();

private:
    static void WaitPgsReadyOrTimeout(float timeoutSec, std::function<void(bool ready)> onDone);
    static void ResolveEntryDecision(std::function<void()> onContinue, const SessionTicket& asked);
    static void InjectAnonymousUdid(const std::string& udid);
    [[nodiscard]] static std::optional<std::string> ReadLocalUdid();
};

} // namespace NYX
