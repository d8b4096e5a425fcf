#pragma once

#include "base/Bytes.h"
#include "base/Event.h"
#include "platform/java/Object.h"
#include "platform/java/Proxy.h"
#include "sdk/core/ResultCallbacks.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

enum class GamesServicesResult {
    Success = 0,
    NotSupported = 1,
    SignInRequired = 2,
    SignInCancelled = 3,
    NetworkError = 4,
    UnknownError = 99,
};

enum class AchievementState { Hidden, Revealed, Unlocked };

struct AchievementInfo {
    std::string Id;
    std::string Name;
    AchievementState State = AchievementState::Hidden;
    int32_t CurrentSteps = 0;
    int32_t TotalSteps = 0;

    friend bool operator==(const AchievementInfo&, const AchievementInfo&) = default;
};

/// Whether Play Games can be used: not on a mainland build, and only with Google Play services. Fixed once known for
/// a start of the SDK, which its app info stands for.
class GamesServicesStub {
public:
    /// False, and asked again later, while the SDK has no app info.
    [[nodiscard]] static bool IsAvailable();
};

/// Serialises the Play Games sign-in check for every feature: one check runs at a time, and its outcome is kept until
/// a reset. A check unanswered past the setting PlayGamesSignInTimeoutSeconds counts as failed, and its late answer
/// is dropped. Any thread; `onReady` runs on the main thread, after the call returns.
class GamesServicesAuthGate {
public:
    enum class State { NotChecked, SigningIn, SignedIn, Failed };

    [[nodiscard]] static bool IsSignedIn();
    static void EnsureSignedIn(std::function<void(bool signedIn)> onReady);
    /// Forgets a finished check and runs a new one, or joins the one that runs.
    static void ResetAndRetry(std::function<void(bool signedIn)> onReady);

private:
    static void Complete(uint64_t check, bool signedIn);
};

/// The studio's Play Games achievements object. Each call hands Java the activity first and answers on the main thread.
class AndroidGooglePlayAchievement {
public:
    AndroidGooglePlayAchievement();

    void Unlock(const std::string& achievementId, OnNyxSDKFinish<std::string> callback) const;
    void Increment(const std::string& achievementId, int32_t steps, OnNyxSDKFinish<std::string> callback) const;
    void SetSteps(const std::string& achievementId, int32_t steps, OnNyxSDKFinish<std::string> callback) const;
    void Reveal(const std::string& achievementId, OnNyxSDKFinish<std::string> callback) const;
    void ShowAchievementsUI() const;
    void LoadAchievements(bool forceReload, OnNyxSDKFinish<std::string> callback) const;

private:
    Java::Object m_Java;
};

/// The studio's Play Games saved-game object.
class AndroidGooglePlayCloudSave {
public:
    AndroidGooglePlayCloudSave();

    void Save(const std::string& slotName, const Base::Bytes& data, OnNyxSDKFinish<std::string> callback) const;
    /// The data of the answer is the saved bytes in Base64.
    void Load(const std::string& slotName, OnNyxSDKFinish<std::string> callback) const;

private:
    Java::Object m_Java;
};

/// Hears the player's answer to the account-conflict dialog, and hands it to the main thread.
class ConflictDialogProxy final : public Java::Proxy {
public:
    explicit ConflictDialogProxy(std::function<void(bool useRemote)> callback);
};

/// Play Games for the game code: availability, sign-in, the server auth code and the conflict dialog's texts.
class NyxGamesServices {
public:
    [[nodiscard]] static bool IsAvailable() { return GamesServicesStub::IsAvailable(); }
    [[nodiscard]] static bool IsSignedIn();

    /// Raised on the main thread after each SignIn, with its outcome. A handler is removed by the delegate it was
    /// added with.
    static inline Base::Event<bool> OnSignInStateChanged;

    /// Always runs a fresh check, unless one is running.
    static void SignIn(std::function<void(GamesServicesResult result)> cb);
    /// The code comes from the sign-in that the Play Games login set up; `serverClientId` is that login's.
    static void GetServerAuthCode(const std::string& serverClientId,
                                  std::function<void(GamesServicesResult result, std::optional<std::string> code)> cb);
    /// The texts of the account-conflict dialog. A Java failure reaches the caller.
    static void SetConflictDialogStrings(const std::string& title, const std::string& message,
                                         const std::string& yesText, const std::string& noText);
};

/// Play Games achievements. Each operation waits for the sign-in gate, and answers SignInRequired without a sign-in.
class NyxAchievement {
public:
    using ResultCallback = std::function<void(GamesServicesResult result)>;
    using StepsCallback = std::function<void(GamesServicesResult result, bool unlocked)>;
    using ListCallback =
        std::function<void(GamesServicesResult result, std::optional<std::vector<AchievementInfo>> achievements)>;

    static void Unlock(const std::string& achievementId, ResultCallback cb);
    static void Increment(const std::string& achievementId, int32_t steps, StepsCallback cb);
    static void SetSteps(const std::string& achievementId, int32_t steps, StepsCallback cb);
    static void Reveal(const std::string& achievementId, ResultCallback cb);
    static void ShowAchievementsUI();
    /// The list is never empty-handed on an answer from Play Games, only when nobody is signed in.
    static void LoadAchievements(bool forceReload, ListCallback cb);

    /// Reads the lines "id|name|state|current|total" of a loaded list.
    [[nodiscard]] static std::vector<AchievementInfo> ParseAchievements(std::string_view text);
};

} // namespace NYX
