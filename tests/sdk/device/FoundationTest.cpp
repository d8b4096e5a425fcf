#include "sdk/core/foundation/Foundation.h"

#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Stream.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Channel.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/SystemInfo.h"
#include "sdk/core/foundation/GameFileUtilAndroid.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"
#include "support/sdk/SdkTest.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace NYX;
using namespace Simulated;
using Engine::Application;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Emulator = Foundation::CheckEmulatorResult;
using Files = GameFileUtilAndroid;
using DeviceFacts = Testing::SdkTest;
using GameFiles = Testing::SdkTest;

TEST_F(DeviceFacts, AreReadFromAndroid) {
    EXPECT_EQ(Foundation::DeviceInfo(),
              R"({"model":"Generic Device","memory":"4096","os":"Android OS 13 / API-33","CPUCou":"8","CPUFre":"2400",)"
              R"("CPUTyp":"ARMv7","GPUNam":"Generic GPU","GPUMem":"1024","GPUTyp":"OpenGLES3",)"
              R"("GPUVersion":"OpenGL ES 3.0","GameDefaultQuality":"MediumQuality","network":"WIFI"})");
    EXPECT_EQ(Foundation::OSVersion(), "13");
    EXPECT_EQ(Foundation::GetUnusedMemory(), 2048);
    EXPECT_EQ(Foundation::GetCurrentAppUsedMemory(), 256);
    EXPECT_DOUBLE_EQ(Foundation::GetBattery(), 0.8);
    EXPECT_DOUBLE_EQ(Foundation::GetBatteryTemperature(), 28.5);
    EXPECT_THAT(Foundation::GetCPUTemperature(), ElementsAre("41000"));
    EXPECT_EQ(Foundation::GetAndroidStatusBarHeight(), 48);
    EXPECT_EQ(Foundation::GetAndroidScreenAngle(), Foundation::AndroidScreenAngle::Angle_90);
    Application::SetNetworkReachability(Engine::Reachability::Carrier);
    EXPECT_EQ(Foundation::GetNetworkState(), "13");
    ScriptResult(NetworkUtilClass, "isVPNConnected", true);
    EXPECT_EQ(Foundation::IsVPNConnected(), VPNConnectState::Connected);
    EXPECT_TRUE(Foundation::IsPlayServicesAvailable());
    Foundation::ProhibitGooglePlay(true);
    // The switch is the process's: a later test, or this one again, finds the services allowed.
    const Base::ScopeExit allow([] { Foundation::ProhibitGooglePlay(false); });
    EXPECT_FALSE(Foundation::IsPlayServicesAvailable());
    Application::NotifyDeepLink("kvn://gift");
    EXPECT_EQ(Foundation::GetURLScheme(), "kvn://gift");
    setenv("TZ", "Europe/Paris", 1);
    EXPECT_EQ(Foundation::LocalTimeZoneIdentifier(), "Europe/Paris");
}

TEST_F(DeviceFacts, FallBackWhenAndroidFails) {
    ScriptResult(IntentClass, "getIntExtra", 0);
    EXPECT_EQ(Foundation::GetBattery(), -1);

    EnableLogs();
    Java::Registry::SetActivity(nullptr);
    Application::SetNetworkReachability(Engine::Reachability::Carrier);
    EXPECT_THAT(Foundation::DeviceInfo(), AllOf(HasSubstr(R"("memory":"-1")"), HasSubstr(R"("network":"-1")")));
    EXPECT_EQ(Foundation::GetBatteryStatus(), -1);
    EXPECT_TRUE(Logged("ZRFoundation error : GetBatteryStatus error -> "));
    EXPECT_EQ(Foundation::LocaleCountryCode() + Foundation::LocaleScriptCode() + Foundation::GetURLScheme(), "");
    EXPECT_THAT(Foundation::OpenUUIDs(), ElementsAre(""));
    EXPECT_EQ(Foundation::IsVPNConnected(), VPNConnectState::Disconnected);
    EXPECT_EQ(Foundation::GetAndroidStatusBarHeight(), 0);
}

TEST_F(DeviceFacts, DeriveTheScriptAndLanguage) {
    const std::tuple<int, const char*, const char*, const char*> cases[] = {
        {33, "", "TW", "Hant"},     {33, "Latn", "SG", "Hans"}, {33, "Hant", "CN", "Hant"},
        {22, "Hant", "US", "Hant"}, {19, "Hant", "US", ""},
    };
    for (const auto& [api, script, country, expected] : cases) {
        Define(BuildVersionClass).StaticField("SDK_INT", api);
        ScriptResult(LocaleClass, "getScript", script);
        ScriptResult(LocaleClass, "getCountry", country);
        EXPECT_EQ(Foundation::LocaleScriptCode(), expected) << api << script << country;
        EXPECT_EQ(Foundation::LocaleCountryCode(), country);
    }
    Application::SetLanguage(Engine::SystemLanguage::ChineseTraditional);
    EXPECT_EQ(Foundation::LocaleLanguageCode(), "zh");
    Application::SetLanguage(Engine::SystemLanguage::Hindi);
    EXPECT_EQ(Foundation::LocaleLanguageCode(), "en");
}

TEST_F(DeviceFacts, NameThePlatformAsServersKnowIt) {
    using enum Engine::PlatformKind;
    const std::tuple<Engine::PlatformKind, bool, const char*> cases[] = {
        {Android, false, "ANDROID"}, {IOS, false, "IOS"}, {Windows, false, "Windows"}, {Windows, true, "WindowsEditor"},
        {MacOS, true, "OSXEditor"},  {MacOS, false, ""},  {Linux, false, ""},
    };
    for (const auto& [platform, editor, name] : cases) {
        Application::SetPlatform(platform);
        Application::SetEditor(editor);
        EXPECT_EQ(Foundation::PlatformName(), name) << static_cast<int>(platform) << editor;
    }
}

TEST_F(DeviceFacts, ChooseTheDefaultQualityAndSayWhy) {
    using enum Foundation::RenderQuality;
    const std::tuple<int, int, int, const char*, int, Foundation::RenderQuality, uint32_t> cases[] = {
        {3, 2400, 4000, "", 2048, LowQuality, 1},
        {4, 2201, 1001, "", 1025, HighQuality, 4},
        {8, 1800, 4000, "Mali-G51", 512, LowQuality, 2},
        {8, 2400, 1000, "", 2048, LowQuality, 0x204},
        {8, 2400, 4000, "Mali-G52 MC2", 2048, MediumQuality, 0x10004},
        {8, 2200, 4000, "Mali-G71 MP1", 2048, LowQuality, 0x20003},
        {8, 2400, 4000, "", 512, LowQuality, 0x100004},
        {8, 2000, 0, "", 768, MediumQuality, 0x200103},
    };
    for (const auto& [cores, mhz, memory, gpu, gpuMemory, quality, code] : cases) {
        Engine::SystemInfo::Set({.ProcessorCount = cores,
                                 .ProcessorFrequencyMHz = mhz,
                                 .SystemMemoryMB = memory,
                                 .GraphicsDeviceName = gpu,
                                 .GraphicsMemoryMB = gpuMemory});
        EXPECT_EQ(Foundation::GetDefaultQuality(), quality) << code;
        EXPECT_EQ(Foundation::DefaultQualityCheckCode(), code);
    }
}

TEST_F(DeviceFacts, CheckForAnEmulatorOnceAndTellEveryCallerInOrder) {
    StartPump();
    RecordCalls();
    ScriptResult(EmulatorCheckerClass, "checkEmulatorBasic", 1);
    std::string heard;
    const auto ask = [&](std::string who) {
        Foundation::CheckEmulatorAsync([&heard, who](Emulator result) {
            EXPECT_TRUE(Base::MainThread::IsCurrent());
            heard += who + Base::ToText(result) + " ";
        });
    };
    GlobalUtil::sIsDebugMode = true;
    ask("debug");
    GlobalUtil::sIsDebugMode = false;
    ScriptResult(EmulatorCheckerClass, "checkEmulatorAsync", {});
    ask("a");
    ask("b");
    EXPECT_EQ(heard, "debugFalse ");

    const auto started = Calls(EmulatorCheckerClass, "setCallback");
    ASSERT_EQ(started.size(), 1U);
    Notify(started[0].Argument<Java::Object>(0), "onCheckResult", 1);
    Settle();
    ask("cached");
    EXPECT_EQ(heard, "debugFalse aTrue bTrue cachedTrue ");
    EXPECT_EQ(Foundation::SimulatorState(), 1);
}

TEST_F(DeviceFacts, AnswerFailedWithoutTheEmulatorChecker) {
    Java::Registry::Remove(EmulatorCheckerClass);
    std::vector<Emulator> heard;
    Foundation::CheckEmulatorAsync([&](Emulator result) { heard.push_back(result); });
    EXPECT_THAT(heard, ElementsAre(Emulator::Failed));
    EXPECT_EQ(Foundation::CheckEmulatorBasic(), Emulator::Failed);
    EXPECT_THROW((void)Foundation::SimulatorState(), Java::JavaException);
}

TEST(EmojiTags, WrapEachSequenceAndLoseNoText) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"plain \u4E2D", "plain \u4E2D"},
        {"a\U0001F600b", "a[1F600]b"},
        {"\U0001F600x\U0001F601\U0001F602", "[1F600]x[1F601][1F602]"},
        {"\U0001F468\u200D\U0001F469", "[1F468_200D_1F469]"},
        {"\U0001F3F3\uFE0F", "[1F3F3_FE0F]"},
        {"\u2764\uFE0Fx\u2764\uFE0F", "[2764_FE0F]x[2764_FE0F]"},
        {"\U0001F3C3\U0001F3FD\u200D\u2642\uFE0F!", "[1F3C3_1F3FD_200D_2642_FE0F]!"},
        {"abc\u200Ddef", "abc\u200Ddef"},
        {"abc\U0001F3FB\U0001F600 \U0001F3FB", "abc\U0001F3FB[1F600] \U0001F3FB"},
        {"\U0001F468\u200Dxy\U0001F469\u200D", "[1F468]\u200Dxy[1F469]\u200D"},
    };
    for (const auto& [text, tagged] : cases) {
        EXPECT_EQ(Foundation::ReplaceEmojiInStringWithTag(text, "[", "]"), tagged);
    }
    std::vector<Foundation::EmojiCodePoint> found(3);
    (void)Foundation::ReplaceEmojiInStringWithTagEx("\u4E2D\U0001F3F3\uFE0F", found, "", "");
    EXPECT_THAT(found, ElementsAre(testing::FieldsAre(0xD83C, 1, 0xDFF3, 2, 0x1F3F3, 2),
                                   testing::FieldsAre(0xFE0F, 3, -1, -1, 0xFE0F, 1)));
}

TEST_F(GameFiles, LiveInTheSharedStorage) {
    Files::AppendFile("/logs/a.txt", "one");
    Files::AppendFile("/logs/a.txt", "two");
    std::string path;
    ASSERT_TRUE(Files::FileExist("/logs/a.txt", path));
    EXPECT_EQ(Files::ReadFile(path), "one\ntwo\n");
    Files::WriteFile(path, "x");
    EXPECT_EQ(Files::ReadFile(path), "x\n");

    Base::MemoryStream stream(Base::ToBytes("0123456789"));
    stream.SetPosition(3);
    EXPECT_TRUE(Files::Save(&stream, "/logs/a.txt"));
    EXPECT_FALSE(Files::Save(nullptr, "/logs/a.txt"));
    EXPECT_FALSE(Files::Save("text", "/logs/a.txt/below"));
    EXPECT_EQ(Files::ReadFile(path), "3456789");
    // A folder in the file's place is set aside; a full disk is the caller's to hear, and leaves the old file.
    Base::File::Delete(path);
    std::filesystem::create_directories(path + "/in");
    EXPECT_TRUE(Files::Save("over a folder", "/logs/a.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(path + ".damaged/in"));
    {
        const Testing::NoSpace full;
        EXPECT_FALSE(Files::Save("on a full disk", "/logs/a.txt"));
    }
    EXPECT_EQ(Files::ReadFile(path), "over a folder");
    EXPECT_TRUE(Files::FileRemove("/logs/a.txt"));
    EXPECT_FALSE(Files::FileRemove("/logs/a.txt"));

    ScriptFailure(EnvironmentClass, "getExternalStorageDirectory", "unmounted");
    EXPECT_EQ(Files::FilePath("/a"), "");
    EXPECT_FALSE(Files::Save("text", "/a"));
}

// Lines and writes that a full disk refuses are not lost: each is held, read in the file's stead, added to by the next
// line, and lands once there is space, with no further call, so that a kill then keeps it.
TEST_F(GameFiles, WhatAFullDiskRefusesLandsOnceThereIsSpace) {
    const std::string log = Files::GetWritePath("/logs/a.txt"), note = Files::GetWritePath("/notes/b.txt");
    if (Testing::ProcessRole() == "restarted") {
        EXPECT_EQ(Files::ReadFile(log), "one\ntwo\nthree\n");
        EXPECT_EQ(Files::ReadFile(note), "x\n");
        return;
    }
    if (Testing::ProcessRole() == "killed") {
        Files::AppendFile("/logs/a.txt", "one");
        {
            const Testing::NoSpace full;
            Files::AppendFile("/logs/a.txt", "two");
            Files::WriteFile(note, "x");
            EXPECT_EQ(Files::ReadFile(log), "one\ntwo\n");
            Files::AppendFile("/logs/a.txt", "three");
            AdvanceClock(3 * Engine::KeptWrites::RetrySeconds);
            EXPECT_EQ(Base::File::ReadText(log), "one\n") << "nothing of a refused line is on the disk";
        }
        AdvanceClock(Engine::KeptWrites::RetrySeconds);
        std::raise(SIGKILL);
    }
    ASSERT_EQ(Testing::RunInNewProcess("killed"), 128 + SIGKILL);
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

// A file that the game removes stays removed, though lines of it were held for the disk, or only the held copy was
// there: no retry brings it back.
TEST_F(GameFiles, ARemovedFileStaysRemovedOnceThereIsSpace) {
    const std::string log = Files::GetWritePath("/logs/a.txt");
    for (const bool onDisk : {true, false}) {
        SCOPED_TRACE(onDisk ? "a line held over a file on the disk" : "only the held copy");
        if (onDisk) {
            Files::AppendFile("/logs/a.txt", "one");
        }
        {
            const Testing::NoSpace full;
            Files::AppendFile("/logs/a.txt", "two");
            Files::WriteFile(Files::GetWritePath("/logs/b.txt"), "x");
            ASSERT_TRUE(Base::KeptFile::IsHeld(log));
            EXPECT_TRUE(Files::FileRemove("/logs/a.txt"));
            EXPECT_TRUE(Files::FileRemove("/logs/b.txt"));
        }
        AdvanceClock(Engine::KeptWrites::RetrySeconds);
        EXPECT_FALSE(Files::FileExist("/logs/a.txt"));
        EXPECT_FALSE(Files::FileExist("/logs/b.txt"));
        EXPECT_EQ(Files::ReadFile(log), "");
        EXPECT_FALSE(Files::FileRemove("/logs/a.txt"));
    }
}

// The game may add lines from several threads at once, on a full disk too: each line is kept, none twice. The second
// line is added just as the first has read the held write and not yet written it back.
TEST_F(GameFiles, LinesAddedFromSeveralThreadsOnAFullDiskAreAllKept) {
    const std::string log = Files::GetWritePath("/logs/a.txt");
    Files::AppendFile("/logs/a.txt", "start");
    {
        const Testing::NoSpace full;
        std::atomic<int> calls = 0;
        std::promise<void> cameIn;
        std::thread second;
        Files::BetweenReadAndWrite = [&](const std::string&) {
            const int call = ++calls;
            if (call == 1) {
                second = std::thread([] { Files::AppendFile("/logs/a.txt", "two"); });
                // Kept apart, the second line waits for the first to be written and never comes in between: this
                // wait then ends unmet, and the result is the same.
                (void)cameIn.get_future().wait_for(std::chrono::seconds(2));
            } else if (call == 2) {
                cameIn.set_value();
            }
        };
        const Base::ScopeExit unhook([] { Files::BetweenReadAndWrite = nullptr; });
        Files::AppendFile("/logs/a.txt", "one");
        second.join();
        EXPECT_EQ(Files::ReadFile(log), "start\none\ntwo\n");
    }
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    ASSERT_FALSE(Base::KeptFile::IsHeld(log));
    EXPECT_EQ(Base::File::ReadText(log), "start\none\ntwo\n");
}

// A path that the game passes as it stands may lie outside the application's data folder, where the rights of the file
// and its folder are not the application's to change.
TEST_F(GameFiles, LeaveTheRightsOfAPathOutsideTheDataFolderAsTheyAre) {
    namespace fs = std::filesystem;
    const fs::path folder = Testing::ScratchDir() / "shared", note = folder / "note.txt";
    Files::WriteFile(note.string(), "x");
    fs::permissions(note, fs::perms::owner_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Files::ReadFile(note.string()), "x\n");
    EXPECT_EQ(fs::status(note).permissions(), fs::perms::owner_read);
    Files::WriteFile(note.string(), "y");
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(GameFiles, AreListedDepthFirstWithoutFollowingLinkCycles) {
    const std::string root = Files::GetWriteDir();
    for (const char* name : {"/z.txt", "/a/b/1.txt", "/a-c/2.txt"}) {
        ASSERT_TRUE(Files::Save("", name));
    }
    EXPECT_THAT(Files::GetAllFileName(root), ElementsAre(root + "/z.txt", root + "/a/b/1.txt", root + "/a-c/2.txt"));
    std::filesystem::create_directory_symlink(root, root + "/a/up");
    EXPECT_THAT(Files::GetDirs(root), ElementsAre(root + "/a", root + "/a/b", root + "/a/up", root + "/a-c"));
    EXPECT_THAT(Files::GetFileName(root + "/missing"), IsEmpty());
    EXPECT_THROW((void)Files::GetDirs(root + "/missing"), Base::DirectoryNotFoundException);
}

TEST(GameFilePaths, SplitOrRefuse) {
    std::string folder, name, extension;
    Files::SeparateFileDirNameExt("dir/sub/name.tar.gz", &folder, &name, &extension);
    EXPECT_EQ(folder + "|" + name + "|" + extension, "dir/sub/|name.tar|gz");
    Files::SeparateFileDirAndName("name.txt", &folder, &name);
    EXPECT_EQ(folder + "|" + name, "|name.txt");
    EXPECT_THROW(Files::SeparateFileDirNameExt("a.b/c", nullptr, &name, nullptr), Base::ArgumentException);
    EXPECT_EQ(Files::GetParentDir("C:\\game\\data\\"), "C:/game");
    for (const char* orphan : {"", "/", "/a", "a/"}) {
        EXPECT_THROW((void)Files::GetParentDir(orphan), Base::ArgumentException) << orphan;
    }
}

} // namespace
