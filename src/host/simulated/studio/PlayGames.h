// The studio's Play Games wrappers: sign-in, achievements, saved games and the account-conflict dialog. Saved games
// live in a folder that stands for the player's cloud, so that a fresh install on the same "account" finds them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Simulated {

inline constexpr const char* PlayGamesSignInClass = "com.nyx.sdk.auth.googleplaygames.GooglePlayGames";
inline constexpr const char* PlayGamesAchievementClass = "com.nyx.sdk.gplay.gamesservices.GooglePlayAchievement";
inline constexpr const char* PlayGamesCloudSaveClass = "com.nyx.sdk.gplay.gamesservices.GooglePlayCloudSave";
inline constexpr const char* ConflictDialogClass = "com.nyx.sdk.gplay.gamesservices.AccountConflictDialog";
/// The server auth code that a signed-in player's wrapper hands out.
inline constexpr const char* PlayGamesAuthCode = "4/0AbCdEfPlayGamesCode";
/// The id of the signed-in player.
inline constexpr const char* PlayGamesPlayerId = "g07654321";

struct PlayGamesAchievement {
    std::string Id;
    std::string Name;
    /// As Play Games counts: 0 unlocked, 1 revealed, 2 hidden.
    int State = 2;
    int CurrentSteps = 0;
    int TotalSteps = 0;
};

struct ConflictShown {
    std::string LocalId;
    std::string RemoteId;
};

/// A signed-in player with no achievements and an empty cloud beside the data folder. Every answer comes on a worker.
void InstallPlayGames();

void SetPlayGamesSignedIn(bool signedIn);
/// While held, the sign-in check keeps its callbacks and answers none; releasing answers those kept, as the player is
/// signed in then.
void HoldPlayGamesSignInChecks(bool hold);
/// Answers the oldest of the held sign-in checks, as the player is signed in now; false when none is held.
bool AnswerOldestPlayGamesSignInCheck();
void SetPlayGamesAchievements(std::vector<PlayGamesAchievement> achievements);
/// Where saved games are kept; by default "play-games-cloud" beside the persistent data folder.
void SetPlayGamesCloudFolder(std::filesystem::path folder);
[[nodiscard]] std::filesystem::path PlayGamesCloudFolder();
/// Every load and save fails with this message from now on; an empty one ends that.
void FailPlayGamesCloud(std::string message);

/// The conflict dialogs shown so far, oldest first, and the texts last set for them.
[[nodiscard]] std::vector<ConflictShown> ConflictDialogs();
[[nodiscard]] std::vector<std::string> ConflictDialogTexts();
/// The player answers the oldest open dialog, on the UI thread, or with `topmost` the one shown last, which lies over
/// the others. False when none is open.
bool AnswerConflictDialog(bool useRemote, bool topmost = false);

} // namespace Simulated
