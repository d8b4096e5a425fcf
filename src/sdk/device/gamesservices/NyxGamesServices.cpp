#include "sdk/device/gamesservices/NyxGamesServices.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "sdk/core/Codes.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/device/channel/NativeCallbacks.h"
#include "sdk/device/gamesservices/AndroidGooglePlayGames.h"

#include <atomic>

namespace NYX {
namespace {

constexpr const char* AchievementClass = "com.nyx.sdk.gplay.gamesservices.GooglePlayAchievement";
constexpr const char* CloudSaveClass = "com.nyx.sdk.gplay.gamesservices.GooglePlayCloudSave";
constexpr const char* ConflictDialogClass = "com.nyx.sdk.gplay.gamesservices.AccountConflictDialog";
constexpr size_t AchievementFields = 5;

Java::Object Wrap(OnNyxSDKFinish<std::string> callback) {
    return callback ? Java::Object(std::make_shared<AndroidNativeCallback>(std::move(callback))) : Java::Object();
}

Java::Object Activity() {
    return CommonUtil::GetAndroidCurrentActivity();
}

bool Succeeded(bool success, int code) {
    return success && code == Codes::CODE_SUCCEED;
}

GamesServicesResult Mapped(bool success, int code) {
    return Succeeded(success, code) ? GamesServicesResult::Success : GamesServicesResult::UnknownError;
}

// ---- Availability -------------------------------------------------------------------------------------------------

/// The answer for one start of the SDK, which its app info stands for.
struct Availability {
    std::mutex Mutex;
    std::weak_ptr<const SDKAppInfo> For;
    bool Available = false;
};

Availability& TheAvailability() {
    static RunState<Availability> s_Availability;
    return *s_Availability;
}

bool CheckGmsAvailable() {
    try {
        return Java::Class("com.google.android.gms.common.GoogleApiAvailability")
                   .CallStatic<Java::Object>("getInstance")
                   .Call<int>("isGooglePlayServicesAvailable", Activity()) == 0;
    } catch (const std::exception& error) {
        NYX_LOG("[Stub] CheckGmsAvailable failed: {0}", Base::Describe(error));
        return false;
    }
}

// ---- Sign-in gate -------------------------------------------------------------------------------------------------

constexpr const char* SignInTimerId = "TimerId_GamesServices_SignIn";
/// Each check's bound has a timer of its own, so that ending one check can never remove the bound of the next.
std::string SignInTimerOf(uint64_t check) {
    return std::string(SignInTimerId) + "_" + std::to_string(check);
}

float SignInTimeoutSeconds() {
    const float seconds = SDKSettings::Current().PlayGamesSignInTimeoutSeconds;
    // The timers refuse a bound that is not positive, which would leave the check unbounded.
    return seconds > 0 ? seconds : SDKSettings::DefaultPlayGamesSignInTimeoutSeconds;
}

struct Gate {
    std::mutex Mutex;
    GamesServicesAuthGate::State State = GamesServicesAuthGate::State::NotChecked;
    std::vector<std::function<void(bool)>> Pending;
    /// The number of the check under way, so that the answer of one that timed out cannot end a later one.
    uint64_t Check = 0;
};

/// Numbers the sign-in checks for the life of the process, not of the run: a check's answer may come after the quit
/// of the run that asked, and must then end none of the next run's checks.
uint64_t NextCheck() {
    static std::atomic<uint64_t> s_Checks{0};
    return ++s_Checks;
}

Gate& TheGate() {
    static RunState<Gate> s_Gate;
    return *s_Gate;
}

void Queue(std::function<void(bool)> onReady, bool signedIn) {
    NyxThreadMgr::RunInMainThread([onReady = std::move(onReady), signedIn] { onReady(signedIn); });
}

// ---- Achievements -------------------------------------------------------------------------------------------------

const AndroidGooglePlayAchievement& Native() {
    static Base::Immortal<AndroidGooglePlayAchievement> s_Native;
    return *s_Native;
}

void Gated(std::function<void(bool)> onReady) {
    if (!GamesServicesStub::IsAvailable()) {
        return onReady(false);
    }
    GamesServicesAuthGate::EnsureSignedIn(std::move(onReady));
}

int32_t ParseNumber(std::string_view field) {
    return Base::TryParse<int32_t>(field).value_or(0);
}

} // namespace

bool GamesServicesStub::IsAvailable() {
    const std::shared_ptr<const SDKAppInfo> app = SDKContext::Instance().appInfo;
    if (!app) {
        // Until the SDK starts, a mainland build cannot be told from another.
        return false;
    }
    Availability& known = TheAvailability();
    const std::lock_guard lock(known.Mutex);
    if (known.For.lock() != app) {
        known.Available = !app->IsPublishedOnMainland && CheckGmsAvailable();
        known.For = app;
    }
    return known.Available;
}

bool GamesServicesAuthGate::IsSignedIn() {
    const std::lock_guard lock(TheGate().Mutex);
    return TheGate().State == State::SignedIn;
}

void GamesServicesAuthGate::EnsureSignedIn(std::function<void(bool signedIn)> onReady) {
    if (!onReady) {
        return;
    }
    Gate& gate = TheGate();
    State state{};
    uint64_t check = 0;
    {
        const std::lock_guard lock(gate.Mutex);
        state = gate.State;
        if (state == State::NotChecked || state == State::SigningIn) {
            gate.Pending.push_back(std::move(onReady));
            gate.State = State::SigningIn;
        }
        if (state == State::NotChecked) {
            check = gate.Check = NextCheck();
        }
    }
    switch (state) {
    case State::NotChecked:
        // A check that never answers would hold every feature for good: past its time it counts as failed.
        TimerManager::Instance().RegisterTimer(
            SignInTimerOf(check), SignInTimeoutSeconds(),
            [check] {
                NYX_LOG("[AuthGate] The sign-in check went unanswered; nobody is signed in.");
                Complete(check, false);
            },
            1, true);
        try {
            AndroidGooglePlayGames().CheckAuthenticated(
                [check](bool success, int code, const std::string&, const std::string&) {
                    Complete(check, Succeeded(success, code));
                });
        } catch (const std::exception& error) {
            NYX_LOG("[AuthGate] InternalSignIn exception: {0}", Base::Describe(error));
            Complete(check, false);
        }
        return;
    case State::SigningIn:
        return;
    case State::SignedIn:
        return Queue(std::move(onReady), true);
    case State::Failed:
        return Queue(std::move(onReady), false);
    }
}

void GamesServicesAuthGate::ResetAndRetry(std::function<void(bool signedIn)> onReady) {
    {
        const std::lock_guard lock(TheGate().Mutex);
        if (TheGate().State == State::SignedIn || TheGate().State == State::Failed) {
            TheGate().State = State::NotChecked;
        }
    }
    EnsureSignedIn(std::move(onReady));
}

void GamesServicesAuthGate::Complete(uint64_t check, bool signedIn) {
    std::vector<std::function<void(bool)>> waiting;
    {
        const std::lock_guard lock(TheGate().Mutex);
        if (check != TheGate().Check || TheGate().State != State::SigningIn) {
            // The check already ended, by its answer or its time.
            return;
        }
        TheGate().State = signedIn ? State::SignedIn : State::Failed;
        waiting.swap(TheGate().Pending);
    }
    TimerManager::Instance().UnregisterTimer(SignInTimerOf(check));
    for (auto& onReady : waiting) {
        Queue(std::move(onReady), signedIn);
    }
}

AndroidGooglePlayAchievement::AndroidGooglePlayAchievement() : m_Java(Java::New(AchievementClass)) {}

void AndroidGooglePlayAchievement::Unlock(const std::string& achievementId,
                                          OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("unlock", Activity(), achievementId, Wrap(std::move(callback)));
}

void AndroidGooglePlayAchievement::Increment(const std::string& achievementId, int32_t steps,
                                             OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("increment", Activity(), achievementId, steps, Wrap(std::move(callback)));
}

void AndroidGooglePlayAchievement::SetSteps(const std::string& achievementId, int32_t steps,
                                            OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("setSteps", Activity(), achievementId, steps, Wrap(std::move(callback)));
}

void AndroidGooglePlayAchievement::Reveal(const std::string& achievementId,
                                          OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("reveal", Activity(), achievementId, Wrap(std::move(callback)));
}

void AndroidGooglePlayAchievement::ShowAchievementsUI() const {
    m_Java.Call("showAchievementsUI", Activity(), Java::Object());
}

void AndroidGooglePlayAchievement::LoadAchievements(bool forceReload, OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("loadAchievements", Activity(), forceReload, Wrap(std::move(callback)));
}

AndroidGooglePlayCloudSave::AndroidGooglePlayCloudSave() : m_Java(Java::New(CloudSaveClass)) {}

void AndroidGooglePlayCloudSave::Save(const std::string& slotName, const Base::Bytes& data,
                                      OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("save", Activity(), slotName, data, Wrap(std::move(callback)));
}

void AndroidGooglePlayCloudSave::Load(const std::string& slotName, OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("load", Activity(), slotName, Wrap(std::move(callback)));
}

ConflictDialogProxy::ConflictDialogProxy(std::function<void(bool useRemote)> callback)
    : Proxy(std::string(ConflictDialogClass) + "$OnConflictResolved") {
    On("onResolved", [callback = std::move(callback)](bool useRemote) {
        if (callback) {
            NyxThreadMgr::RunInMainThread([callback, useRemote] { callback(useRemote); });
        }
    });
}

bool NyxGamesServices::IsSignedIn() {
    return IsAvailable() && GamesServicesAuthGate::IsSignedIn();
}

void NyxGamesServices::SignIn(std::function<void(GamesServicesResult result)> cb) {
    if (!IsAvailable()) {
        if (cb) {
            cb(GamesServicesResult::NotSupported);
        }
        return;
    }
    GamesServicesAuthGate::ResetAndRetry([cb = std::move(cb)](bool signedIn) {
        if (cb) {
            cb(signedIn ? GamesServicesResult::Success : GamesServicesResult::SignInRequired);
        }
        OnSignInStateChanged.Raise(signedIn);
    });
}

void NyxGamesServices::GetServerAuthCode(
    const std::string& /*serverClientId*/,
    std::function<void(GamesServicesResult result, std::optional<std::string> code)> cb) {
    const auto answer = [cb](GamesServicesResult result, std::optional<std::string> code) {
        if (cb) {
            cb(result, std::move(code));
        }
    };
    if (!IsAvailable()) {
        return answer(GamesServicesResult::NotSupported, std::nullopt);
    }
    try {
        AndroidGooglePlayGames().RequestServerSideAccess(
            false, [answer](bool success, int code, const std::string&, const std::string& data) {
                answer(Mapped(success, code), data);
            });
    } catch (const std::exception& error) {
        NYX_LOG("[NyxGamesServices] GetServerAuthCode exception (Init may be missing): {0}", Base::Describe(error));
        answer(GamesServicesResult::UnknownError, std::nullopt);
    }
}

void NyxGamesServices::SetConflictDialogStrings(const std::string& title, const std::string& message,
                                                const std::string& yesText, const std::string& noText) {
    Java::Class(ConflictDialogClass).CallStatic("setStrings", title, message, yesText, noText);
}

void NyxAchievement::Unlock(const std::string& achievementId, ResultCallback cb) {
    Gated([achievementId, cb](bool signedIn) {
        if (!signedIn) {
            return cb ? cb(GamesServicesResult::SignInRequired) : void();
        }
        Native().Unlock(achievementId, [cb](bool success, int code, const std::string&, const std::string&) {
            if (cb) {
                cb(Mapped(success, code));
            }
        });
    });
}

void NyxAchievement::Increment(const std::string& achievementId, int32_t steps, StepsCallback cb) {
    Gated([achievementId, steps, cb](bool signedIn) {
        if (!signedIn) {
            return cb ? cb(GamesServicesResult::SignInRequired, false) : void();
        }
        Native().Increment(achievementId, steps,
                           [cb](bool success, int code, const std::string&, const std::string& data) {
                               if (cb) {
                                   cb(Mapped(success, code), data == "unlocked");
                               }
                           });
    });
}

void NyxAchievement::SetSteps(const std::string& achievementId, int32_t steps, StepsCallback cb) {
    Gated([achievementId, steps, cb](bool signedIn) {
        if (!signedIn) {
            return cb ? cb(GamesServicesResult::SignInRequired, false) : void();
        }
        Native().SetSteps(achievementId, steps,
                          [cb](bool success, int code, const std::string&, const std::string& data) {
                              if (cb) {
                                  cb(Mapped(success, code), data == "unlocked");
                              }
                          });
    });
}

void NyxAchievement::Reveal(const std::string& achievementId, ResultCallback cb) {
    Gated([achievementId, cb](bool signedIn) {
        if (!signedIn) {
            return cb ? cb(GamesServicesResult::SignInRequired) : void();
        }
        Native().Reveal(achievementId, [cb](bool success, int code, const std::string&, const std::string&) {
            if (cb) {
                cb(Mapped(success, code));
            }
        });
    });
}

void NyxAchievement::ShowAchievementsUI() {
    Gated([](bool signedIn) {
        if (signedIn) {
            Native().ShowAchievementsUI();
        }
    });
}

void NyxAchievement::LoadAchievements(bool forceReload, ListCallback cb) {
    Gated([forceReload, cb](bool signedIn) {
        if (!signedIn) {
            NYX_LOG("[NyxAchievement] LoadAchievements: PGS not signed in.");
            return cb ? cb(GamesServicesResult::SignInRequired, std::nullopt) : void();
        }
        Native().LoadAchievements(forceReload,
                                  [cb](bool success, int code, const std::string& msg, const std::string& data) {
                                      std::vector<AchievementInfo> list = ParseAchievements(data);
                                      NYX_LOG("[NyxAchievement] LoadAchievements result: success={0} code={1} "
                                              "msg={2} count={3}",
                                              success, code, msg, list.size());
                                      if (cb) {
                                          cb(Mapped(success, code), std::move(list));
                                      }
                                  });
    });
}

std::vector<AchievementInfo> NyxAchievement::ParseAchievements(std::string_view text) {
    std::vector<AchievementInfo> list;
    for (const std::string& line : Base::Split(text, '\n', Base::SplitOptions::RemoveEmpty)) {
        const std::vector<std::string> fields = Base::Split(line, '|');
        if (fields.size() < AchievementFields) {
            continue;
        }
        // Only a state that reads as 0 is an unlocked one: a field that does not parse says nothing.
        const std::optional<int32_t> state = Base::TryParse<int32_t>(fields[2]);
        list.push_back({.Id = fields[0],
                        .Name = fields[1],
                        .State = state == 0   ? AchievementState::Unlocked
                                 : state == 1 ? AchievementState::Revealed
                                              : AchievementState::Hidden,
                        .CurrentSteps = ParseNumber(fields[3]),
                        .TotalSteps = ParseNumber(fields[4])});
    }
    return list;
}

} // namespace NYX
