#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/SdkCore.h"
#include "platform/engine/Advertising.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SystemInfo.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/TargetStrings.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/foundation/ZROpenUDID.h"
#include "sdk/core/runtime/TimerManager.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/sdk/SdkTest.h"

#include <filesystem>
#include <functional>
#include <thread>

namespace {

using namespace NYX;
using Engine::Advertising;
using Engine::Preferences;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

const std::string AndroidId = Simulated::AndroidId;

class DeviceIdentifier : public Testing::SdkTest {
protected:
    DeviceIdentifier() { StartPump(); }

    void Init(bool useAndroidId = true) {
        Foundation::Init(useAndroidId, [this](bool stored) { m_Reports.push_back(stored); });
    }
    void HoldAnswers() {
        Advertising::SetSource([this](Advertising::Callback answer) {
            m_Held.push_back(std::move(answer));
            return true;
        });
    }
    void Release(const Engine::AdvertisingAnswer& answer) {
        for (const auto& held : std::exchange(m_Held, {})) {
            held(answer);
        }
        Settle();
        Settle();
    }

    /// In the restarted process the device answers at once, and with another advertising identifier.
    bool CheckedAfterRestart() {
        if (Testing::ProcessRole().empty()) {
            return false;
        }
        HoldAnswers();
        Init();
        Release({"reset-by-player"});
        EXPECT_THAT(m_Reports, ElementsAre(true));
        EXPECT_EQ(Foundation::GetUDID(), Base::File::ReadText(FirstRunFile()));
        return true;
    }
    static void ExpectSameAfterRestart(const std::string& udid) {
        Base::File::WriteAtomic(FirstRunFile(), udid);
        EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
    }
    static std::string FirstRunFile() { return std::string(Testing::ScratchDir()) + "/first-run"; }
    static std::string UdidKey() { return CommonUtil::GenerateLowTargetString() + "_udid_new"; }

    std::vector<bool> m_Reports;
    std::vector<Advertising::Callback> m_Held;
};

TEST_F(DeviceIdentifier, SurvivesARestartWhenTheAdvertisingIdComesEarly) {
    if (CheckedAfterRestart()) {
        return;
    }
    Init();
    Settle();
    StepFor(4);
    EXPECT_THAT(m_Reports, ElementsAre(true));
    EXPECT_EQ(ZROpenUDID::GetGAID(), Simulated::AdvertisingId);
    EXPECT_EQ(Foundation::GetUDID(), AndroidId + "@" + Simulated::AdvertisingId);
    ExpectSameAfterRestart(Foundation::GetUDID());
}

TEST_F(DeviceIdentifier, AnotherAndroidIdMakesAnotherDevice) {
    Simulated::SetAndroidId("0123456789abcdef");
    Init();
    Settle();
    StepFor(4);
    EXPECT_THAT(m_Reports, ElementsAre(true));
    EXPECT_EQ(Foundation::GetUDID(), std::string("0123456789abcdef@") + Simulated::AdvertisingId);
}

TEST_F(DeviceIdentifier, SurvivesARestartWhenTheAdvertisingIdComesLate) {
    if (CheckedAfterRestart()) {
        return;
    }
    HoldAnswers();
    Init();
    StepFor(4);
    const std::string udid = Foundation::GetUDID();
    EXPECT_THAT(udid, MatchesRegex(AndroidId + "\\$[0-9a-f]{32}"));
    Release({"late"});
    EXPECT_THAT(m_Reports, ElementsAre(false, true));
    EXPECT_EQ(ZROpenUDID::GetADID(), "late");
    EXPECT_EQ(Foundation::GetUDID(), udid);
    ExpectSameAfterRestart(udid);
}

TEST_F(DeviceIdentifier, SurvivesARestartWhenTheAdvertisingIdNeverComes) {
    if (CheckedAfterRestart()) {
        return;
    }
    HoldAnswers();
    Init();
    StepFor(1);
    Init();
    StepFor(1.5);
    EXPECT_THAT(m_Reports, IsEmpty());
    StepFor(8);
    EXPECT_THAT(m_Reports, ElementsAre(false, false));
    EXPECT_FALSE(TimerManager::Instance().HasTimer("TimerId_AdvertisingIdentifier"));
    ExpectSameAfterRestart(Foundation::GetUDID());
}

TEST_F(DeviceIdentifier, FallsBackOnTheNativeLoaderWhichAloneReportsOnceTheEngineHasAnswered) {
    // Refused, then answered with an error: the timer leaves the report to a native loader that stays silent.
    EnableLogs();
    Simulated::ScriptResult(Simulated::AdvertisingIdClass, "loadAdvertisingId", {});
    Advertising::SetSource({});
    Init();
    StepFor(4);
    HoldAnswers();
    Init();
    Release({"ignored", true, "service error"});
    StepFor(4);
    EXPECT_THAT(m_Reports, IsEmpty());
    EXPECT_TRUE(Logged("received response after 3s"));

    Simulated::Unscript(Simulated::AdvertisingIdClass, "loadAdvertisingId");
    HoldAnswers();
    Init(false);
    Release({"ignored", true, "service error"});
    StepFor(4);
    EXPECT_THAT(m_Reports, ElementsAre(true));
    EXPECT_EQ(Foundation::GetUDID(), Simulated::AdvertisingId);
}

TEST_F(DeviceIdentifier, ThrowsOnlyUntilInitHasFinished) {
    Foundation::SetUdidExceptionEnable(true);
    EXPECT_THROW((void)Foundation::GetUDID(), Base::InvalidOperationException);
    EXPECT_FALSE(Preferences::HasKey(UdidKey()));

    Preferences::SetString("player_adid", "stored");
    Simulated::ScriptFailure(Simulated::SystemSettingsClass, "getString", "denied");
    Init();
    EXPECT_THAT(m_Reports, ElementsAre(true));
    EXPECT_EQ(Foundation::GetUDID(), "@stored");
}

TEST_F(DeviceIdentifier, CleansWhatIsStoredAndIgnoresAnAllZeroDevice) {
    Foundation::SetUdidExceptionEnable(true);
    Preferences::SetString(UdidKey(), "ab\r\ncd\n");
    EXPECT_EQ(Foundation::GetUDID(), "abcd");
    EXPECT_EQ(Preferences::GetString(UdidKey()), "abcd");

    for (const char* none : {"00000000-0000-0000-0000-000000000000", "00000000000000000000000000000000"}) {
        Engine::SystemInfo::Set({.DeviceUniqueIdentifier = none});
        EXPECT_EQ(ZROpenUDID::GetDeviceUniqueIdentifier(), "") << none;
    }
    for (const char* reported : {"first", "second"}) {
        Engine::SystemInfo::Set({.DeviceUniqueIdentifier = reported});
        EXPECT_EQ(ZROpenUDID::GetDeviceUniqueIdentifier(), "first");
    }
}

// A folder in place of the preferences file loses no identifier: the copy of the last save holds it, and the file is
// whole again for the next start. Without a copy a new identifier is made, never a blank one, and that one is kept.
TEST_F(DeviceIdentifier, StaysTheSameWithAFolderInPlaceOfThePreferences) {
    Init();
    Settle();
    StepFor(4);
    const std::string path = Preferences::FilePath();
    const auto identity = [] { return Foundation::GetUDID() + " " + ZROpenUDID::GetGUID(); };
    const std::string first = identity();
    ASSERT_TRUE(Preferences::Save());
    Engine::ApplicationConfig config = Engine::Application::Config();
    const std::string folder = config.PersistentDataPath;
    // As a new start would, the store reads the file again.
    const auto restart = [&](const std::function<void()>& harm) {
        config.PersistentDataPath = Testing::ScratchDir() / "elsewhere";
        Engine::Application::Configure(config);
        static_cast<void>(Preferences::HasKey(UdidKey()));
        harm();
        config.PersistentDataPath = folder;
        Engine::Application::Configure(config);
    };
    const auto folderInPlace = [&] {
        Base::File::Delete(path);
        std::filesystem::create_directories(path + "/inside");
    };
    restart(folderInPlace);
    EXPECT_EQ(identity(), first);
    EXPECT_TRUE(Base::File::Exists(path));
    restart([] {});
    EXPECT_EQ(identity(), first);

    restart([&] {
        folderInPlace();
        Base::File::Delete(path + ".last");
    });
    const std::string made = identity();
    EXPECT_THAT(made, MatchesRegex(AndroidId + "[@$][^ ]+ [0-9a-f]{32}"));
    restart([] {});
    EXPECT_EQ(identity(), made);
}

TEST_F(DeviceIdentifier, TakesOneAdvertisingRequestAtATime) {
    HoldAnswers();
    EXPECT_EQ(Foundation::GoogleAdvertisingID(), "");
    EXPECT_FALSE(Foundation::RequestGoogleAdvertisingIDAsync([](const std::string&) { FAIL(); }));
    Release({"ad"});
    EXPECT_EQ(Foundation::GoogleAdvertisingID(), "ad");

    Advertising::SetSource({});
    std::string answer = "none";
    EXPECT_TRUE(Foundation::RequestGoogleAdvertisingIDAsync([&](const std::string& id) { answer = id; }));
    EXPECT_EQ(answer, "");
}

TEST_F(DeviceIdentifier, AsksFirebaseAgainUntilItHasAnswered) {
    std::string answer = "none";
    EXPECT_FALSE(Foundation::RequestFireBaseInstanceIDAsync([&](const std::string& id) { answer = id; }));
    EXPECT_EQ(answer, "");

    std::vector<std::jthread> javaThreads;
    // The hook outlives the test, and this one reaches into its locals.
    const Base::ScopeExit restore(
        [before = Hooks::RequestFirebaseInstanceId] { Hooks::RequestFirebaseInstanceId = before; });
    Hooks::RequestFirebaseInstanceId = [&](const OnNyxFinish<std::string>& done) {
        javaThreads.emplace_back(done, true, 2000, "", "instance");
    };
    EXPECT_TRUE(StepUntil([] { return Foundation::FireBaseInstanceID() == "instance"; }));
}

} // namespace
