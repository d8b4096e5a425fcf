/*
 * Decides before an anonymous login which account id to use, and after it whether to write that id
 * to Play Games. `OnAnonymousLoginEntered` waits for the saved game, compares the two ids and
 * records a decision; `OnAuthSuccess` consumes that decision and writes or stays silent. Both work
 * on one shared `Decisions` record, so the entry has to come before the authorisation it belongs
 * to. Whatever goes wrong on the way, the login itself is let through.
 */
#include "sdk/account/AccountSyncHookImpl.h"

#include "base/Exception.h"
#include "base/time/DateTime.h"
#include "platform/engine/Preferences.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/device/gamesservices/GamesServicesAccountSync.h"
#include "sdk/device/gamesservices/NyxGamesServices.h"

namespace NYX {
namespace {

using Decision = AccountSyncHookImpl::EntryDecision;
using Sync = GamesServicesAccountSync;

/// What the run has decided so far: a conflict is asked about once a run.
struct Decisions {
    // Set at login entry and taken by `OnAuthSuccess`. `NotHooked` doubles as "write nothing".
    Decision LastEntry = Decision::NotHooked;
    // Becomes true only when the player has answered in a session still in force; a logout clears
    // it.
    bool ConflictHandled = false;
};

Decisions& Run() {
    static RunState<Decisions> s_Decisions;
    return *s_Decisions;
}

// An absent id and an empty one count as the same, so wherever this is false the optional may be
// dereferenced.
bool Empty(const std::optional<std::string>& udid) {
    return !udid || udid->empty();
}

// Null before initialisation or without an anonymous entry. Otherwise it is the shared record
// itself, so a change made through it is seen by the login.
std::shared_ptr<SDKAuthInitparameter> AnonymousEntry() {
    const auto& initialised = SDKAuthImplement::Instance().mInitializeed;
    const auto* entry = initialised ? initialised->Find(Login::Platform::Anonymous) : nullptr;
    return entry ? *entry : nullptr;
}

// Looks once and, while the flow is undecided, posts itself again with the same start time, so the
// limit covers the whole wait. The state is tested before the clock: a flow found ready after the
// limit still counts as ready. With a start of 100.0 and a limit of 5, a look at 105.0 that finds
// it undecided answers false.
void Poll(double startSeconds, float timeoutSec, std::function<void(bool)> onDone) {
    switch (Sync::GetPgsFlowState()) {
    case Sync::PgsFlowState::Ready:
        return onDone(true);
    case Sync::PgsFlowState::Failed:
        return onDone(false);
    default:
        break;
    }
    const double elapsed = static_cast<double>(Base::DateTime::UtcNow().ToUnixMilliseconds()) / 1000 - startSeconds;
    if (elapsed >= timeoutSec) {
        return onDone(false);
    }
    NyxThreadMgr::RunInMainThread(
        [startSeconds, timeoutSec, onDone = std::move(onDone)] { Poll(startSeconds, timeoutSec, onDone); });
}

} // namespace

AccountSyncHookImpl::EntryDecision AccountSyncHookImpl::LastEntryDecision() {
    return Run().LastEntry;
}

void AccountSyncHookImpl::OnSDKInitStarted() {
    if (NyxGamesServices::IsAvailable()) {
        Sync::StartPgsFlow();
        NYX_LOG("[AccountSyncHook] OnSDKInitStarted: PGS flow started.");
    } else {
        NYX_LOG("[AccountSyncHook] OnSDKInitStarted: GamesServices not available, skip.");
    }
}

void AccountSyncHookImpl::OnAnonymousLoginEntered(std::function<void()> onContinue, SessionTicket asked) {
    // Clears the decision of an earlier login, which would otherwise steer this one's write if the
    // wait ends without a result.
    Run().LastEntry = Decision::NotHooked;
    if (!NyxGamesServices::IsAvailable()) {
        return onContinue();
    }
    if (NyxSwitch::GetSwitch(NyxSwitch::Key_GplayAccountSyncResolveDisabled, false)) {
        // With resolving switched off nobody is asked, but an existing local id is still marked as
        // kept, so `OnAuthSuccess` writes it over the saved one. Without a local id nothing will
        // be written.
        Run().LastEntry = Empty(ReadLocalUdid()) ? Decision::NotHooked : Decision::ResolvedKeepLocal;
        NYX_LOG("[AccountSyncHook] Resolve disabled by switch: PGS read/write only, no inject/prompt.");
        return onContinue();
    }
    WaitPgsReadyOrTimeout(PGS_WAIT_TIMEOUT_SEC, [onContinue = std::move(onContinue), asked](bool ready) {
        // The session may have changed during the wait, and resolving could then put an id into
        // another login's record. After a timeout the ticket is not asked, as that path changes
        // nothing.
        if (ready && asked.Drops("The anonymous login's wait for Play Games")) {
            return onContinue();
        }
        if (ready) {
            return ResolveEntryDecision(onContinue, asked);
        }
        NYX_LOG("[AccountSyncHook] PGS not ready within timeout, continue without sync.");
        onContinue();
    });
}

void AccountSyncHookImpl::WaitPgsReadyOrTimeout(float timeoutSec, std::function<void(bool ready)> onDone) {
    // The cast comes before the division to keep the fraction: 1500 ms is 1.5 s, not 1.
    Poll(static_cast<double>(Base::DateTime::UtcNow().ToUnixMilliseconds()) / 1000, timeoutSec, std::move(onDone));
}

// Compares the two ids and calls `onContinue` once on each path: from the dialog's answer when the
// player is asked, otherwise at the end. With local "A" and saved "B" the player is asked; with no
// local id "B" is taken over silently; with no saved id "A" stays and is written after
// authorisation.
void AccountSyncHookImpl::ResolveEntryDecision(std::function<void()> onContinue, const SessionTicket& asked) {
    const std::optional<std::string> local = ReadLocalUdid();
    const std::optional<std::string> saved = Sync::GetPgsUdid();
    if (Empty(local) && Empty(saved)) {
        Run().LastEntry = Decision::Skipped_PgsEmpty;
        NYX_LOG("[AccountSyncHook] Both empty → first-time player, will write after auth.");
    } else if (Empty(local)) {
        Run().LastEntry = Decision::ResolvedUseRemote;
        NYX_LOG("[AccountSyncHook] Local empty + PGS has {0} → restore (inject).", *saved);
        InjectAnonymousUdid(*saved);
    } else if (Empty(saved)) {
        Run().LastEntry = Decision::Skipped_PgsEmpty;
        NYX_LOG("[AccountSyncHook] PGS empty + local has → will write after auth.");
    } else if (*local == *saved) {
        Run().LastEntry = Decision::Skipped_Consistent;
        NYX_LOG("[AccountSyncHook] Local == PGS, skip.");
    } else if (!Run().ConflictHandled) {
        NYX_LOG("[AccountSyncHook] Conflict: local={0} pgs={1}, prompting.", *local, *saved);
        try {
            // Returns here because the dialog's answer now owns the continuation; falling through
            // would let the login go on before the player chose. The saved id is copied into the
            // lambda, since the local optional is gone by then.
            return Sync::PromptConflict(*local, *saved, [saved = *saved, onContinue, asked](bool useRemote) {
                // A choice dropped for a gone session handles nothing: the next login asks again. Nor does it touch
                // the decision, which by now may be that of a login of the session in force.
                if (asked.Drops("The player's choice of saved account")) {
                    return onContinue();
                }
                Run().ConflictHandled = true;
                if (useRemote) {
                    InjectAnonymousUdid(saved);
                    Run().LastEntry = Decision::ResolvedUseRemote;
                    NYX_LOG("[AccountSyncHook] Player chose remote, switched mInitializeed.");
                } else {
                    Run().LastEntry = Decision::ResolvedKeepLocal;
                    NYX_LOG("[AccountSyncHook] Player chose keep local, will overwrite PGS.");
                }
                onContinue();
            });
        } catch (const std::exception& error) {
            // Without the dialog nobody chose: the login goes on as this phone's, and the cloud keeps its copy.
            Run().LastEntry = Decision::NotHooked;
            NYX_ERROR("[AccountSyncHook] Conflict dialog could not be shown: {0}", Base::Describe(error));
        }
    } else {
        // The ids still differ, but the player has already answered. `NotHooked` leaves both
        // copies as they are.
        Run().LastEntry = Decision::NotHooked;
        NYX_LOG("[AccountSyncHook] Conflict but already handled this session, skip dialog.");
    }
    onContinue();
}

// Writes the id to the login's record and to the preferences, the same two places that
// `ReadLocalUdid` reads. Each has its own try block, so a failure in one does not keep the other
// from being written.
void AccountSyncHookImpl::InjectAnonymousUdid(const std::string& udid) {
    try {
        if (const auto entry = AnonymousEntry()) {
            entry->Account = udid;
        }
    } catch (const std::exception& error) {
        NYX_LOG("[AccountSyncHook] Inject mInitializeed exception: {0}", Base::Describe(error));
    }
    try {
        Engine::Preferences::SetString(PREFS_LAST_KEY_USER, udid);
        Engine::Preferences::Save();
    } catch (const std::exception& error) {
        NYX_LOG("[AccountSyncHook] Write PlayerPrefs exception: {0}", Base::Describe(error));
    }
}

// The record in memory wins over the preferences, which are consulted when it is missing, empty or
// throws. The stored value may itself be empty, so callers test the result with `Empty`.
std::optional<std::string> AccountSyncHookImpl::ReadLocalUdid() {
    try {
        if (const auto entry = AnonymousEntry(); entry && !entry->Account.empty()) {
            return entry->Account;
        }
    } catch (const std::exception& error) {
        NYX_LOG("[AccountSyncHook] Read mInitializeed exception: {0}", Base::Describe(error));
    }
    try {
        if (Engine::Preferences::HasKey(PREFS_LAST_KEY_USER)) {
            return Engine::Preferences::GetString(PREFS_LAST_KEY_USER);
        }
    } catch (const std::exception& error) {
        NYX_LOG("[AccountSyncHook] Read PlayerPrefs exception: {0}", Base::Describe(error));
    }
    return std::nullopt;
}

void AccountSyncHookImpl::OnAuthSuccess(Login::Platform platform) {
    if (platform != Login::Platform::Anonymous) {
        return;
    }
    // Read again here and not carried over from the entry: when both sides were empty then, the id
    // exists only now.
    const std::optional<std::string> local = ReadLocalUdid();
    if (Empty(local)) {
        return;
    }
    // Taking the decision out resets it, so one entry leads to at most one write. A second
    // authorisation without a new entry finds `NotHooked` and writes nothing.
    switch (std::exchange(Run().LastEntry, Decision::NotHooked)) {
    case Decision::NotHooked:
        NYX_LOG("[AccountSyncHook] OnAuthSuccess: PGS not usable, skip write.");
        return;
    case Decision::Skipped_PgsEmpty:
        NYX_LOG("[AccountSyncHook] OnAuthSuccess: PGS empty → write {0}", *local);
        return Sync::WriteUdidToPgs(*local);
    case Decision::ResolvedKeepLocal:
        NYX_LOG("[AccountSyncHook] OnAuthSuccess: kept local → overwrite PGS with {0}", *local);
        return Sync::WriteUdidToPgs(*local);
    case Decision::Skipped_Consistent:
    case Decision::ResolvedUseRemote:
        NYX_LOG("[AccountSyncHook] OnAuthSuccess: already consistent, skip write.");
        return;
    }
}

// Forgets the player's answer, so the next login may ask again, and reloads the saved game for
// that login to compare with.
void AccountSyncHookImpl::OnLogout() {
    Run().ConflictHandled = false;
    Run().LastEntry = Decision::NotHooked;
    if (NyxGamesServices::IsAvailable()) {
        Sync::ReloadPgsFlow();
    }
    NYX_LOG("[AccountSyncHook] OnLogout: conflict flag reset + PGS reload triggered.");
}

} // namespace NYX
