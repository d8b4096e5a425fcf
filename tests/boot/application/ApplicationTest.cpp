/*
 * Checks the facts and services that surround a boot: deep links, environment and keys, versions,
 * consent, the device identifier, memory warnings, the store page and the way out of the
 * application. Most of it is static state, which the fixture resets before a test, so a test
 * changes one fact after another and reads the result at each stage. Effects on the outside, such
 * as opened links or the end of the process, are caught by listeners and interceptors and compared
 * at the end.
 */
#include "boot/BootTest.h"
#include "boot/Hooks.h"
#include "boot/application/AppInfoProvider.h"
#include "boot/application/AppInfos.h"
#include "boot/application/AppSettings.h"
#include "boot/application/DeepLinkManager.h"
#include "boot/application/LowMemoryMonitor.h"
#include "boot/application/PlatformInfo.h"
#include "host/simulated/android/FrameworkUtility.h"
#include "host/simulated/android/Process.h"
#include "integrations/hub/NamesSettings.h"
#include "platform/engine/MemoryUsage.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"

using namespace KVN;
using namespace ::testing;
using Engine::Application;
using Engine::PlatformKind;
using Engine::Preferences;
using Testing::WriteSettings;

namespace {

using App = Testing::BootTest;

TEST_F(App, ReadsTheArgumentsOfEachLinkAsTheyStand) {
    std::vector<std::string> heard;
    Listen(DeepLinkManager::OnDeepLinkActivatedBroadcast, [&](const std::string& url) { heard.push_back(url); });
    // One link holds the odd cases. A value ends at its second "=", so a is "b"; "%20" is not
    // decoded; " TRUE " counts as true despite its spaces and capitals, while "1" does not. The
    // pair that contains a second question mark is dropped whole, so neither "lost" nor "late" is
    // a key.
    DeepLinkManager::Init("kvn://x?a=b=c&on= TRUE &one=1&raw=%20&bare&lost=1?late=1");
    EXPECT_EQ(DeepLinkManager::GetString("a"), "b");
    EXPECT_EQ(DeepLinkManager::GetString("raw"), "%20");
    EXPECT_TRUE(DeepLinkManager::GetBool("on"));
    EXPECT_FALSE(DeepLinkManager::GetBool("one"));
    EXPECT_FALSE(DeepLinkManager::ContainsKey("lost") || DeepLinkManager::ContainsKey("late"));
    EXPECT_TRUE(Logged("Failed to parse deep link url: "));

    Application::NotifyDeepLink("kvn://x?a=z");
    std::string value;
    // A later link replaces the keys it names and leaves the others, so "on" survives. The last
    // argument of TryGet takes the value out as it is read, which is why the same call fails the
    // second time.
    EXPECT_TRUE(DeepLinkManager::TryGet("a", value, true));
    EXPECT_EQ(value, "z");
    EXPECT_FALSE(DeepLinkManager::TryGet("a", value, true));
    EXPECT_TRUE(DeepLinkManager::ContainsKey("on"));
    // The link given to Init() is broadcast as well as the one that came later.
    EXPECT_THAT(heard, SizeIs(2));
}

TEST_F(App, OnlyADebugRunLeavesTheGoldEnvironment) {
    WriteSettings<NamesSettings>(R"({"GoldNamesAddress": "g", "GoldNamesAddress2": "g2", "BetaNamesAddress": "b",
        "BetaNamesAddress2": "b2", "DevNamesAddress": "d", "DomesticGoldNamesAddress": "cn"})");
    const AppInfoProvider provider;
    // Read anew at each check through one provider, which therefore has to follow the changes
    // instead of keeping what it saw first.
    const auto facts = [&] {
        return fmt::format("{} {} {} {}", AppInfos::Env(), provider.ClientKey(), provider.NameAddress(),
                           provider.NamesAddress2());
    };
    AppInfos::IsDebug = true;
    EXPECT_EQ(facts(), "beta BranKelpoW b b2");
    Preferences::SetInt(AppInfos::EnvironmentPrefKey, 2);
    // The settings have a single dev address, so it serves as the second one too.
    EXPECT_EQ(facts(), "dev QmorTadeLp d d");
    AppInfos::IsDebug = false;
    // The stored preference still says dev here; without the debug flag it is ignored.
    EXPECT_EQ(facts(), "gold TeqoMandRu g g2");
    AppInfos::IsDomesticEdition = true;
    EXPECT_EQ(facts(), "gold TeqoMandRu cn ");
    EXPECT_EQ(AppInfoProvider::GetNamesAddress(NYX::Env::dev), "");
    EXPECT_TRUE(Logged("Failed to resolve domestic names address, env: dev"));
}

TEST_F(App, TakesTheClientKeysFromTheBuildsSettings) {
    WriteSettings<AppSettings>(R"({"ReleaseClientKey": "OwnReleaseK", "BetaClientKey": "OwnBetaKey"})");
    // A key in the settings takes precedence over the one that the build gives without them, and
    // the debug flag picks which of the two applies.
    EXPECT_EQ(AppInfos::ClientKey(), "OwnReleaseK");
    AppInfos::IsDebug = true;
    EXPECT_EQ(AppInfos::ClientKey(), "OwnBetaKey");
}

TEST_F(App, ComparesClientVersionsNumberByNumber) {
    EXPECT_EQ(AppInfos::ResVersion(), "1.0.0.50781");
    EXPECT_EQ(DottedVersion("1.2").ToString(), "1.2");
    // A missing part sorts before a zero, so these two versions are not equal. In the next check 9
    // is less than 10 as a number, where a comparison of texts would put "0.9" last.
    EXPECT_TRUE(DottedVersion("0.84") < DottedVersion("0.84.0"));
    EXPECT_TRUE(DottedVersion("0.9.200") < DottedVersion("0.10.0"));
    for (const char* text : {"1", "1.2.3.4.5", "1.x", "1.-2", ""}) {
        EXPECT_THROW(DottedVersion{text}, Base::FormatException) << text;
    }
}

TEST_F(App, AStoredRefusalIsNoConsent) {
    EXPECT_TRUE(AppInfos::IsUserPrivacyAuthorized());
    AppInfos::IsDomesticEdition = true;
    // The key exists but holds 0, so asking merely whether it is stored would take the refusal for
    // consent.
    Preferences::SetInt(AppInfos::AuthorizedPrefKey, 0);
    EXPECT_FALSE(AppInfos::IsUserPrivacyAuthorized());
    AppInfos::SetUserPrivacyAuthorized();
    EXPECT_TRUE(AppInfos::IsUserPrivacyAuthorized());
}

TEST_F(App, KeepsTheDeviceIdentifierUntilItIsCleared) {
    PlatformInfo& info = PlatformInfo::I();
    std::string udid = "stale";
    EXPECT_FALSE(info.TryGetUDID(udid));
    // The SDKs ask before the boot has the identifier, which is expected and no error; a direct read is one.
    ClearLog();
    EXPECT_EQ(AppInfoProvider().UDID(), "");
    EXPECT_THAT(Errors(), IsEmpty());
    // Both halves have to be empty: the failed try has cleared "stale", and the direct read
    // answers with nothing besides its error.
    EXPECT_EQ(udid + info.GetUDID(), "");
    EXPECT_THAT(Errors(), ElementsAre("UDID service not available for now"));

    StartHub();
    info.MarkUDIDAvailable(true);
    const std::string device = NYX::Foundation::GetUDID();
    EXPECT_EQ(info.GetUDID(), device + "@0077");
    // Saving a suffix leaves the identifier in use as it was; creating a new one changes it at
    // once.
    PlatformInfo::SaveUDIDSuffix("-a");
    EXPECT_EQ(info.GetUDID(), device + "@0077");
    info.CreateNewUDIDSuffix("-b");
    EXPECT_EQ(info.GetUDID(), device + "-b@0077");
    // A universal identifier replaces the whole text, suffixes included.
    info.SetUniversalUdid("everywhere");
    EXPECT_EQ(info.GetUDID(), "everywhere");
    EXPECT_EQ(AppInfoProvider().UDID(), "everywhere");
}

TEST_F(App, ReportsOnlyTheFirstLowMemoryWarning) {
    StartHub();
    int measured = 0;
    // The amounts are bytes and are cut down to whole megabytes: 1572864 is 1.5 MB and is written
    // as 1MB, and 1048575, one byte short of a megabyte, as 0MB. The counter shows that neither
    // the second Init() nor the second warning measures again.
    Engine::MemoryUsage::Source = [&] { return ++measured, Engine::MemoryUsage{1572864, 3 << 20, 1048575}; };
    LowMemoryMonitor::Init();
    LowMemoryMonitor::Init();
    Application::NotifyLowMemory();
    Application::NotifyLowMemory();
    EXPECT_EQ(measured, 1);
    EXPECT_TRUE(Traced("memoryTotal: 4096MB, alloc: 1MB, reserve: 3MB, monoUsed: 0MB"));
}

TEST_F(App, OpensTheStoreOfTheBuild) {
    WriteSettings<AppSettings>(R"({"AppStoreId": "12", "TapTapUrl": "tap", "SearchUrl": "find="})");
    std::vector<std::string> opened;
    Listen(Application::OpenUrlRequested, [&](const std::string& url) { opened.push_back(url); });
    // Set from the start, yet it decides nothing until the build is the domestic edition, where it
    // leads to the last link, "tap".
    NYX::SDKAuthParameterTool::SetValue("channel_identifier", "taptap");
    for (PlatformKind platform : {PlatformKind::IOS, PlatformKind::Linux, PlatformKind::Android}) {
        Application::SetPlatform(platform);
        GameApp::OpenMarket();
    }
    Engine::ApplicationConfig repackaged = Application::Config();
    repackaged.Identifier = "com.lumorax.zeb.flexion";
    Application::Configure(repackaged);
    Simulated::SetMetaData("CHANNEL", "amazon");
    GameApp::OpenMarket();
    // The store link given in the metadata goes before the one derived from the channel, which is
    // still set.
    Simulated::SetMetaData("STOREINTENT", "given");
    GameApp::OpenMarket();
    AppInfos::IsDomesticEdition = true;
    GameApp::OpenMarket();
    EXPECT_THAT(opened, ElementsAre(EndsWith("/id12"), "find=com.kvn.client", "market://details?id=com.kvn.client",
                                    "amzn://apps/android?p=com.lumorax.zeb.flexion", "given", "tap"));
}

TEST_F(App, LeavesRestartsAndExitsToTheGameRegisteredLast) {
    using enum NYX::Login::ResultCode;
    int ends = 0, restarts = 0;
    // Counts the ends instead of letting them happen, so the test process outlives the exit on
    // Android. Neither a cancelled exit nor one on iOS may end the process.
    Simulated::InterceptProcessEnd([&](Simulated::ProcessEnd) { ++ends; });
    const auto game = std::make_shared<Testing::FakeGame>();
    GameApp& app = GameApp::I().Register(game);
    Listen(app.OnRestart, [&] { ++restarts; });

    app.Restart();
    app.OnSDKExit(Cancel, {});
    Application::SetPlatform(PlatformKind::IOS);
    app.OnSDKExit(ExitGame, {});
    EXPECT_EQ(ends, 0);
    Application::SetPlatform(PlatformKind::Android);
    app.OnSDKExit(ExitGame, {});

    EXPECT_GT(ends, 0);
    EXPECT_EQ(restarts, 1);
    // The game that the fixture registered is shut down when another takes its place, and hears
    // nothing after that.
    EXPECT_THAT(m_Game->Calls, ElementsAre("Init", "DeInit"));
    EXPECT_THAT(game->Calls, ElementsAre("Init", "Restart", "Logout and restart"));
}

} // namespace
