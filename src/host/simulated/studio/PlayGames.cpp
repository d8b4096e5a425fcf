/*
 * Plays the part of the sign-in, achievement, saved-game and conflict-dialog wrappers on a state
 * that the setters further down change. Outcomes reach the game's callback on a worker thread as a
 * code, a message and a data text; a returned true says nothing about success. Achievement
 * changes, saves and loads first pass RequireSignIn, which answers a signed-out player itself.
 * Saves are files in the cloud folder, one to a slot. Shown conflict dialogs wait in a queue until
 * AnswerConflictDialog notifies their listeners.
 */
#include "host/simulated/studio/PlayGames.h"

#include "base/codec/Encoding.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/HeldAnswers.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Application.h"

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace Simulated {
namespace {

using Java::Object;

constexpr int Succeeded = 2000;
constexpr int Failed = 2001;

struct PlayGames {
    std::mutex Mutex;
    bool SignedIn = true;
    std::vector<PlayGamesAchievement> Achievements;
    std::optional<std::filesystem::path> CloudFolder;
    std::string CloudFailure;
    std::vector<ConflictShown> Conflicts;
    std::vector<std::string> Texts;
    // The listeners of dialogs not yet answered, oldest in front. Conflicts gets an entry for the
    // same dialog but keeps it after the answer, as a history.
    std::deque<Object> OpenConflicts;
    // These have to be answered outside Locked: AnswerSignInCheck asks SignedIn, which takes Mutex
    // itself, and one thread must not lock a std::mutex twice.
    HeldAnswers<Object> SignInChecks;
};

PlayGames& ThePlayer() {
    static DeviceState<PlayGames> s_Player;
    return *s_Player;
}

// SignedIn, CloudFailure and PlayGamesCloudFolder take this lock themselves, so they must not be
// called from inside `use`. Results come back by value, so callers can use them after the lock is
// released.
template <class F>
auto Locked(F use) {
    const std::lock_guard lock(ThePlayer().Mutex);
    return use(ThePlayer());
}

// Without a callback the answer is dropped. The lambda captures copies, since the caller's strings
// may be gone by the time the worker runs it.
void Answer(const Object& callback, int code, std::string msg, std::string data = {}) {
    if (callback) {
        DeviceThreads::PostToWorker([=] { callback.Call("OnAndroidNativeCallback", code, msg, data); });
    }
}

bool SignedIn() {
    return Locked([](PlayGames& player) { return player.SignedIn; });
}

void AnswerSignInCheck(const Object& callback) {
    SignedIn() ? Answer(callback, Succeeded, "Signed in.") : Answer(callback, Failed, "Signed out.");
}

/// Answers a signed-out player and says whether the call may go on.
bool RequireSignIn(const Object& callback) {
    if (SignedIn()) {
        return true;
    }
    Answer(callback, Failed, "Not signed in to Play Games.");
    return false;
}

// Runs the change under the lock on the achievement with that id. The inner result has three
// cases: no value for an unknown id, true when this change unlocked it, false otherwise. Going
// from state 1 to 0 thus sends "unlocked" as data, while unlocking it once more sends an empty
// text.
bool ChangeAchievement(const std::string& id, const Object& callback, void (*change)(PlayGamesAchievement&, int),
                       int steps = 0) {
    if (!RequireSignIn(callback)) {
        return true;
    }
    const std::optional<bool> unlocked = Locked([&](PlayGames& player) -> std::optional<bool> {
        for (PlayGamesAchievement& achievement : player.Achievements) {
            if (achievement.Id == id) {
                const bool before = achievement.State == 0;
                change(achievement, steps);
                return !before && achievement.State == 0;
            }
        }
        return std::nullopt;
    });
    if (!unlocked) {
        Answer(callback, Failed, "Unknown achievement " + id);
    } else {
        Answer(callback, Succeeded, "OK", *unlocked ? "unlocked" : "");
    }
    return true;
}

// Steps are capped at the total, and reaching it unlocks: with 3 of 5 done, an increment of 4
// gives min(7, 5) = 5 and state 0. An achievement with a total of 0 is not unlocked by steps, and
// setting fewer steps does not lock an unlocked one again.
void SetStepsOf(PlayGamesAchievement& achievement, int steps) {
    achievement.CurrentSteps = std::min(steps, achievement.TotalSteps);
    if (achievement.TotalSteps > 0 && achievement.CurrentSteps >= achievement.TotalSteps) {
        achievement.State = 0;
    }
}

/// The service keeps whole saves only: what a save cut short by a kill left goes before a slot is read or written.
std::filesystem::path SlotFile(const std::string& slot) {
    const std::filesystem::path folder = PlayGamesCloudFolder();
    Base::File::RemoveStaleTemporaries(folder.string());
    return folder / (slot + ".bin");
}

std::string CloudFailure() {
    return Locked([](PlayGames& player) { return player.CloudFailure; });
}

bool Save(const Object& /*activity*/, const std::string& slot, const Base::Bytes& data, const Object& callback) {
    if (!RequireSignIn(callback)) {
        return true;
    }
    // Checked after the sign-in, so a signed-out player hears about the sign-in even while a
    // failure is set.
    if (const std::string failure = CloudFailure(); !failure.empty()) {
        Answer(callback, Failed, failure);
        return true;
    }
    std::filesystem::create_directories(PlayGamesCloudFolder());
    Base::File::WriteAtomic(SlotFile(slot).string(), data);
    Answer(callback, Succeeded, "Saved.");
    return true;
}

bool Load(const Object& /*activity*/, const std::string& slot, const Object& callback) {
    if (!RequireSignIn(callback)) {
        return true;
    }
    if (const std::string failure = CloudFailure(); !failure.empty()) {
        Answer(callback, Failed, failure);
        return true;
    }
    const std::filesystem::path file = SlotFile(slot);
    std::error_code missing;
    // A slot never saved is a success with empty data, so the game has to tell it by the data and
    // not by the code. The bytes go as Base64 because the callback takes text. The error_code
    // overload keeps a missing file from throwing.
    Answer(callback, Succeeded, "Loaded.",
           std::filesystem::is_regular_file(file, missing) ? Base::ToBase64(Base::File::ReadBytes(file.string())) : "");
    return true;
}

// Gives one line for each achievement, such as a1|First|1|2|5 for id, name, state, current steps
// and total steps; with no achievements the text is empty.
std::string AchievementLines() {
    return Locked([](PlayGames& player) {
        std::string lines;
        for (const PlayGamesAchievement& a : player.Achievements) {
            lines += Base::Format("{0}|{1}|{2}|{3}|{4}\n", a.Id, a.Name, a.State, a.CurrentSteps, a.TotalSteps);
        }
        return lines;
    });
}

} // namespace

void InstallPlayGames() {
    Define(PlayGamesSignInClass)
        .Constructor()
        .Method("checkAuthenticated",
                [](const Object& /*activity*/, const Object& callback) {
                    // Keep takes the callback while checks are held; otherwise it returns false
                    // and the check is answered at once.
                    if (!ThePlayer().SignInChecks.Keep(callback)) {
                        AnswerSignInCheck(callback);
                    }
                    return true;
                })
        .Method("requestServerSideAccess",
                [](const Object& /*activity*/, bool /*force*/, const Object& callback) {
                    if (RequireSignIn(callback)) {
                        Answer(callback, Succeeded, "OK", PlayGamesAuthCode);
                    }
                    return true;
                })
        .Method("init", [](const Object& /*activity*/, const std::optional<std::string>& args,
                           const Object& callback) { Answer(callback, Succeeded, "Initialized.", args.value_or("")); })
        .Method("loadCurrentPlayer", [](const Object& /*activity*/, const Object& callback) {
            if (RequireSignIn(callback)) {
                Answer(callback, Succeeded, "OK",
                       std::string(R"({"id":")") + PlayGamesPlayerId + R"(","displayName":"Ann"})");
            }
            return true;
        });
    Define(PlayGamesAchievementClass)
        .Constructor()
        .Method("unlock",
                [](const Object&, const std::string& id, const Object& callback) {
                    return ChangeAchievement(id, callback, [](PlayGamesAchievement& a, int) { a.State = 0; });
                })
        .Method("reveal",
                [](const Object&, const std::string& id, const Object& callback) {
                    // The smaller of the two states is kept: 2 becomes 1, while 0 stays 0, so
                    // revealing does not lock an unlocked achievement again.
                    return ChangeAchievement(id, callback,
                                             [](PlayGamesAchievement& a, int) { a.State = std::min(a.State, 1); });
                })
        .Method("increment",
                [](const Object&, const std::string& id, int steps, const Object& callback) {
                    // The step count goes through the int parameter, because a lambda that
                    // captured it could not convert to the function pointer ChangeAchievement
                    // takes.
                    return ChangeAchievement(
                        id, callback, [](PlayGamesAchievement& a, int n) { SetStepsOf(a, a.CurrentSteps + n); }, steps);
                })
        .Method("setSteps", [](const Object&, const std::string& id, int steps,
                               const Object& callback) { return ChangeAchievement(id, callback, SetStepsOf, steps); })
        .Method("showAchievementsUI", [](const Object&, const Object&) { return true; })
        .Method("loadAchievements", [](const Object&, bool /*forceReload*/, const Object& callback) {
            if (RequireSignIn(callback)) {
                Answer(callback, Succeeded, "OK", AchievementLines());
            }
            return true;
        });
    Define(PlayGamesCloudSaveClass).Constructor().Method("save", Save).Method("load", Load);
    Define(ConflictDialogClass)
        .Static(
            "setStrings",
            [](const std::string& title, const std::string& message, const std::string& yes, const std::string& no) {
                Locked([&](PlayGames& player) { player.Texts = {title, message, yes, no}; });
            })
        .Static("show", [](const Object& /*activity*/, const std::string& localId, const std::string& remoteId,
                           int64_t /*flags*/, const Object& listener) {
            Locked([&](PlayGames& player) {
                player.Conflicts.push_back({localId, remoteId});
                player.OpenConflicts.push_back(listener);
            });
        });
}

void SetPlayGamesSignedIn(bool signedIn) {
    Locked([&](PlayGames& player) { player.SignedIn = signedIn; });
}

void HoldPlayGamesSignInChecks(bool hold) {
    if (hold) {
        ThePlayer().SignInChecks.Hold(true);
        return;
    }
    // Each released callback is answered with the sign-in state of this moment, so a changed state
    // has to be set before the release.
    for (const Object& callback : ThePlayer().SignInChecks.Release()) {
        AnswerSignInCheck(callback);
    }
}

bool AnswerOldestPlayGamesSignInCheck() {
    return ThePlayer().SignInChecks.AnswerOldest(&AnswerSignInCheck);
}

void SetPlayGamesAchievements(std::vector<PlayGamesAchievement> achievements) {
    Locked([&](PlayGames& player) { player.Achievements = std::move(achievements); });
}

void SetPlayGamesCloudFolder(std::filesystem::path folder) {
    Locked([&](PlayGames& player) { player.CloudFolder = std::move(folder); });
}

std::filesystem::path PlayGamesCloudFolder() {
    return Locked([](PlayGames& player) {
        return player.CloudFolder.value_or(
            std::filesystem::path(Engine::Application::PersistentDataPath()).parent_path() / "play-games-cloud");
    });
}

void FailPlayGamesCloud(std::string message) {
    Locked([&](PlayGames& player) { player.CloudFailure = std::move(message); });
}

std::vector<ConflictShown> ConflictDialogs() {
    return Locked([](PlayGames& player) { return player.Conflicts; });
}

std::vector<std::string> ConflictDialogTexts() {
    return Locked([](PlayGames& player) { return player.Texts; });
}

bool AnswerConflictDialog(bool useRemote, bool topmost) {
    Object listener;
    // The listener is taken out under the lock but notified after it, so each dialog is answered
    // once, and a listener that shows another dialog can take the lock.
    if (!Locked([&](PlayGames& player) {
            if (player.OpenConflicts.empty()) {
                return false;
            }
            // With A shown before B, the default answers A and `topmost` answers B.
            if (topmost) {
                listener = player.OpenConflicts.back();
                player.OpenConflicts.pop_back();
            } else {
                listener = player.OpenConflicts.front();
                player.OpenConflicts.pop_front();
            }
            return true;
        })) {
        return false;
    }
    Notify(listener, "onResolved", useRemote);
    return true;
}

} // namespace Simulated
