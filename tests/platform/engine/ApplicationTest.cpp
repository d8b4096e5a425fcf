#include "platform/engine/Application.h"

#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Preferences.h"
#include "support/engine/EngineTest.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Engine;
using testing::ElementsAre;

using ApplicationTest = Testing::EngineTest;

TEST_F(ApplicationTest, PreferencesAreSavedOnPauseAndSurviveARestart) {
    const std::string rawBytes("a\0\xFF", 3);
    if (Testing::ProcessRole() == "restarted") {
        EXPECT_EQ(Preferences::GetInt("level"), -7);
        EXPECT_EQ(Preferences::GetFloat("volume"), 0.1f);
        EXPECT_EQ(Preferences::GetString("token"), rawBytes);
        EXPECT_EQ(Preferences::GetString("level", "other kind"), "other kind");
        EXPECT_FALSE(Preferences::HasKey("gone"));
        return;
    }
    Preferences::SetInt("level", -7);
    Preferences::SetFloat("volume", 0.1f);
    Preferences::SetString("token", rawBytes);
    Preferences::SetInt("gone", 1);
    Preferences::Save();
    Preferences::DeleteKey("gone");
    Application::NotifyPause(true);
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

TEST_F(ApplicationTest, PreferencesTornAtAnyByteAreReportedAndSetAside) {
    Preferences::SetInt("level", 7);
    Preferences::SetString("name", "Ada");
    Preferences::Save();
    const Base::Bytes whole = Base::File::ReadBytes(Preferences::FilePath());

    ApplicationConfig config = Application::Config();
    for (size_t length = 0; length < whole.size(); ++length) {
        config.PersistentDataPath = Testing::ScratchDir() / std::to_string(length);
        Application::Configure(config);
        Base::File::WriteAtomic(Preferences::FilePath(), Base::ByteView(whole).first(length));
        ClearLog();

        EXPECT_EQ(Preferences::GetInt("level", -1), -1);
        EXPECT_THAT(Errors(), ElementsAre(testing::HasSubstr("is damaged")));
        EXPECT_EQ(Base::File::ReadBytes(Preferences::FilePath() + ".damaged").size(), length);
    }
}

// One damaged file loses nothing that was saved before it, such as a device's own identifier: the copy of the last save
// stands in, and the next save makes the file whole again.
TEST_F(ApplicationTest, ADamagedPreferencesFileIsReadFromTheCopyOfItsLastSave) {
    namespace File = Base::File;
    const struct {
        const char* Name;
        void (*Harm)(const std::string& path);
    } harms[] = {
        {"torn",
         [](const std::string& path) {
             const Base::Bytes whole = File::ReadBytes(path);
             File::WriteAtomic(path, Base::ByteView(whole).first(whole.size() / 2));
         }},
        {"garbled",
         [](const std::string& path) {
             Base::Bytes bytes = File::ReadBytes(path);
             bytes.back() ^= 0x5A;
             File::WriteAtomic(path, bytes);
         }},
        {"emptied", [](const std::string& path) { File::WriteAtomic(path, ""); }},
        {"deleted", [](const std::string& path) { File::Delete(path); }},
        {"a folder in its place",
         [](const std::string& path) {
             File::Delete(path);
             std::filesystem::create_directories(path + "/inside");
         }},
    };
    ApplicationConfig config = Application::Config();
    // The store reads the folder's file when it is first used there.
    const auto use = [&](const std::string& folder) {
        config.PersistentDataPath = Testing::ScratchDir() / folder;
        Application::Configure(config);
        static_cast<void>(Preferences::HasKey("device"));
    };
    for (const auto& [name, harm] : harms) {
        SCOPED_TRACE(name);
        use(name);
        Preferences::SetString("device", "first");
        Preferences::Save();
        Preferences::SetInt("level", 7);
        Preferences::Save();
        const std::string path = Preferences::FilePath();
        use("elsewhere");
        harm(path);
        ClearLog();

        use(name);
        EXPECT_EQ(Preferences::GetString("device"), "first");
        EXPECT_EQ(Preferences::GetInt("level"), 7);
        EXPECT_THAT(Errors(), ElementsAre(testing::HasSubstr("The copy of its last save is read instead.")));
        Preferences::Save();
        use("elsewhere");
        use(name);
        EXPECT_EQ(Preferences::GetInt("level"), 7);
        EXPECT_THAT(Errors(), testing::SizeIs(1)) << "the file is whole again";
    }
}

// A folder that takes the file's place while the store is open is set aside by the next save, which lands.
TEST_F(ApplicationTest, AFolderInPlaceOfTheFileOrItsCopyIsSetAsideBySaving) {
    Preferences::SetString("device", "first");
    ASSERT_TRUE(Preferences::Save());
    const std::string path = Preferences::FilePath();
    for (const std::string& taken : {path, path + ".last"}) {
        SCOPED_TRACE(taken);
        Base::File::Delete(taken);
        std::filesystem::create_directories(taken + "/inside");
        Preferences::SetString("device", taken);
        EXPECT_TRUE(Preferences::Save());
        EXPECT_TRUE(Base::File::Exists(taken));
        EXPECT_TRUE(std::filesystem::is_directory(taken + ".damaged/inside"));
    }
    EXPECT_TRUE(Errors().empty());
}

using Testing::NoSpace;

// A save on a full disk fails without throwing and is logged once; once there is space, what it held reaches the disk
// with no further save, so that a kill then keeps it.
TEST_F(ApplicationTest, ASaveThatFindsNoSpaceIsLoggedOnceAndLandsOnceThereIsSpace) {
    if (Testing::ProcessRole() == "restarted") {
        EXPECT_EQ(Preferences::GetInt("level"), 3);
        EXPECT_FALSE(Preferences::HasKey("token"));
        return;
    }
    if (Testing::ProcessRole() == "killed") {
        Preferences::SetString("token", "secret");
        ASSERT_TRUE(Preferences::Save());
        ClearLog();
        {
            const NoSpace full;
            Preferences::DeleteKey("token");
            for (const int level : {1, 2, 3}) {
                Preferences::SetInt("level", level);
                EXPECT_FALSE(Preferences::Save());
            }
            AdvanceClock(3 * KeptWrites::RetrySeconds);
            EXPECT_EQ(Preferences::GetInt("level"), 3);
        }
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1U) << "one failed save";
        EXPECT_THAT(errors[0], testing::HasSubstr("Preferences cannot be saved, and are tried again until they are"));
        AdvanceClock(KeptWrites::RetrySeconds);
        std::raise(SIGKILL);
    }
    ASSERT_EQ(Testing::RunInNewProcess("killed"), 128 + SIGKILL);
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

// A write that a full disk refused just before the game quits, or just before the host pauses it (after which the
// device may end it without another word), too late for its next retry, lands then once there is space again; one that
// the disk still refuses as the game quits is said.
TEST_F(ApplicationTest, AWriteRefusedJustBeforeAQuitOrAPauseLandsThen) {
    const std::string path = (Testing::ScratchDir() / "kept" / "state.bin").string();
    struct Case {
        const char* Name;
        bool Quits;
        bool SpaceAgain;
    };
    for (const Case& test : {Case{"a quit, space again", true, true}, Case{"a quit, still full", true, false},
                             Case{"a pause, space again", false, true}}) {
        SCOPED_TRACE(test.Name);
        Base::File::Delete(path);
        Application::StartAfresh();
        ClearLog();
        std::optional<NoSpace> full(std::in_place);
        EXPECT_FALSE(KeptWrites::WriteOrHold(path, std::string_view("the last change")));
        if (test.SpaceAgain) {
            full.reset();
        }
        if (test.Quits) {
            Application::Shutdown();
        } else {
            Application::NotifyPause(true);
        }
        full.reset();
        if (test.SpaceAgain) {
            ASSERT_TRUE(Base::File::Exists(path)) << "the held write was lost with the process";
            EXPECT_EQ(Base::File::ReadText(path), "the last change");
            EXPECT_THAT(Errors(), testing::IsEmpty());
        } else {
            EXPECT_FALSE(Base::File::Exists(path));
            EXPECT_THAT(Errors(), testing::Contains(testing::HasSubstr("as the game quits; 1 of them are lost")));
            EXPECT_TRUE(Base::KeptFile::Delete(path)) << "the write is still held";
        }
    }
    Application::StartAfresh();
}

TEST_F(ApplicationTest, StartingRemovesTheTemporariesThatKilledWritesLeft) {
    const pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    ApplicationConfig config = Application::Config();
    config.PersistentDataPath = Testing::ScratchDir() / "restarted";
    const std::string left = fmt::format("{}/sub/.{}-0.tmp", config.PersistentDataPath, ended);
    const std::vector<std::string> kept{fmt::format("{}/.{}-3.tmp", config.PersistentDataPath, getpid()),
                                        fmt::format("{}/.{}.tmp", config.PersistentDataPath, ended),
                                        config.PersistentDataPath + "/sub/save.tmp"};
    Base::Directory::CreateParent(left);
    for (const std::string& path : kept) {
        Base::File::Append(path, "x");
    }
    Base::File::Append(left, "x");

    Application::Configure(config);
    EXPECT_FALSE(Base::File::Exists(left));
    for (const std::string& path : kept) {
        EXPECT_TRUE(Base::File::Exists(path)) << path;
    }
}

// The cache folder holds only what can be made again: a file in its place is removed, and a start goes on without it.
TEST_F(ApplicationTest, AFileInPlaceOfTheCacheFolderIsRemovedAndAFolderThatCannotBeMadeStopsNoStart) {
    ApplicationConfig config = Application::Config();
    config.PersistentDataPath = Testing::ScratchDir() / "data";
    config.TemporaryCachePath = Testing::ScratchDir() / "displaced-cache";
    Base::File::Append(config.TemporaryCachePath, "a file where a folder must go");
    Application::Configure(config);
    EXPECT_TRUE(Base::Directory::Exists(config.TemporaryCachePath));

    // Below a file that is no cache's, the folder cannot be made.
    Base::File::Append(Testing::ScratchDir() / "kept", "the player's");
    config.TemporaryCachePath = Testing::ScratchDir() / "kept/cache";
    ClearLog();
    EXPECT_NO_THROW(Application::Configure(config));
    EXPECT_EQ(Base::File::ReadText(Testing::ScratchDir() / "kept"), "the player's");
    EXPECT_THAT(Messages(LogType::Warning), ElementsAre(testing::HasSubstr("The cache folder cannot be made")));
}

TEST_F(ApplicationTest, TheTerminalShowsStackTextOnlyUnderExceptionsWhileListenersHearItAll) {
    std::vector<std::string> stacks;
    Listen(Log::MessageReceived,
           [&](const std::string&, const std::string& stack, LogType) { stacks.push_back(stack); });
    const std::string shown = ConsoleOf([] {
        Log::Error("plain");
        Log::Exception(Base::InvalidDataException("thrown"));
    });
    EXPECT_TRUE(shown.starts_with("[Error] plain\n[Exception] InvalidDataException: thrown\n")) << shown;
    EXPECT_GT(std::ranges::count(shown, '\n'), 2) << shown;
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_NE(stacks[0], "");
    EXPECT_NE(stacks[1], "");
}

TEST_F(ApplicationTest, LogListenersHearTheRightThreadsAndMayLogThemselves) {
    std::vector<std::string> onMainThread;
    Listen(Log::MessageReceived, [&](const std::string& message, const std::string&, LogType) {
        onMainThread.push_back(message);
        Log::Info("echo");
    });
    Log::Info("main");
    std::thread([] { Log::Info("worker"); }).join();
    EXPECT_THAT(onMainThread, ElementsAre("main"));
    EXPECT_THAT(Messages(LogType::Log), ElementsAre("main", "worker"));

    Base::ReportUnhandled(std::make_exception_ptr(Base::TimeoutException("late")));
    EXPECT_THAT(Errors(), ElementsAre("TimeoutException: late"));
}

// Network threads are detached and may log at any moment, the process's exit included. One thread, so that each
// message's listeners are the last to be let go of.
TEST_F(ApplicationTest, AThreadMayLogWhileTheProcessExits) {
    // Run afresh rather than forked: a fork keeps none of the threads that earlier tests of the process started, and
    // the exit would wait for threads that are not there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<bool> started = false;
            std::thread([&started] {
                started = true;
                started.notify_one();
                while (true) {
                    Log::Info("late");
                }
            }).detach();
            started.wait(false);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
