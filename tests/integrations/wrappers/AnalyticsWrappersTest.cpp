/*
 * Calls the wrappers of the analytics vendors and compares what the simulated vendors recorded, as
 * lines of text in order. Tests on Wrappers start single services by hand, while the last one
 * brings up the whole hub. Many go through the same phases: a call before the service is ready,
 * the start, LetDeviceAnswer or some steps for the asynchronous part, then calls that must arrive.
 * The vendors are singletons, and several wrappers are reached through static functions, so the
 * order of calls within a test matters.
 */
#include "base/io/File.h"
#include "host/simulated/android/FrameworkUtility.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/vendors/Analytics.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/hub/SDKHandler.h"
#include "integrations/wrappers/AdjustAnalytics.h"
#include "integrations/wrappers/AdjustSettings.h"
#include "integrations/wrappers/FacebookAnalytics.h"
#include "integrations/wrappers/FirebaseAnalytics.h"
#include "integrations/wrappers/FirebaseCrashlytics.h"
#include "integrations/wrappers/FirebaseGlobal.h"
#include "integrations/wrappers/MainlandAnalytics.h"
#include "platform/engine/Application.h"
#include "sdk/core/foundation/Foundation.h"
#include "support/assets/Assets.h"
#include "support/integrations/FrameworkTest.h"
#include "support/integrations/HubTest.h"

namespace {

using KVN::AdjustAnalytics;
using KVN::FacebookAnalytics;
using KVN::FirebaseAnalytics;
using KVN::FirebaseGlobal;
using NYX::Utils::ADPermissionType;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// A purchase with a distinct value in nearly every field, so that a vendor's record shows which
// fields it was given.
struct Gems final : KVN::IPurchaseInfo {
    bool IsOldUser() const override { return false; }
    std::string Name() const override { return "Gems"; }
    float Price() const override { return 4.5F; }
    std::string Currency() const override { return "EUR"; }
    std::string ProductType() const override { return "pack"; }
    std::string ProductId() const override { return "gems_1"; }
    int32_t ItemCount() const override { return 2; }
    std::string Provider() const override { return "weixin"; }
    std::string OrderID() const override { return "order"; }
};

class Wrappers : public Testing::FrameworkTest {
protected:
    // The crash reporter is registered here, before a test calls StartModules. Of the two configs
    // only Own.asset has a token, so the token in a recorded Init tells which one was used.
    Wrappers() {
        KVN::SDKManager::Register(m_Crashes);
        Testing::WriteBuiltinResource("AdjustConfig.asset", R"({"$type": "KVNConfig.AdjustConfig"})");
        Testing::WriteBuiltinResource("Own.asset", R"({"$type": "KVNConfig.AdjustConfig", "appToken": "own"})");
    }

    Simulated::Adjust& m_Adjust = *Simulated::Adjust::Instance();
    Simulated::Firebase& m_Firebase = *Simulated::Firebase::Instance();
    std::shared_ptr<KVN::FirebaseCrashlytics> m_Crashes = std::make_shared<KVN::FirebaseCrashlytics>();
};

TEST_F(Wrappers, AttributionStartsOnceWithThePackagesOwnToken) {
    Simulated::RecordCalls();
    // No settings exist yet, so this Init only reports an error. The event after it is lost, not
    // kept: the exact list of calls below has no "early".
    AdjustAnalytics::Init(true, "", "huawei");
    AdjustAnalytics::TraceEvent("early");
    EXPECT_THAT(Errors(), Contains(HasSubstr("Adjust stays off")));

    // The config listed under the application's own identifier wins over the default one, which is
    // why Init records the token "own".
    Testing::WriteSettings<KVNConfig::AdjustSettings>(
        R"({"defaultConfig": "AdjustConfig.asset", "configs": {"m_values": ["Own.asset"], "m_keys": [")" +
        Engine::Application::Identifier() + R"("]}})");
    AdjustAnalytics::Init(true, "fb", "huawei");
    // A repeated Init changes nothing: no second Init is recorded, the first one's sandbox stays,
    // and readOaid is called once.
    AdjustAnalytics::Init(false, "", "huawei");
    AdjustAnalytics::TraceEvent("ret", "prediction", 0.5);
    AdjustAnalytics::TracePurchase("pur", 4.5F);
    EXPECT_THAT(m_Adjust.Calls(),
                ElementsAre("Init sandbox own fb", "TrackEvent ret prediction=0.5", "TrackEvent pur 4.5 USD"));
    EXPECT_EQ(Simulated::Calls({}, "readOaid").size(), 1U);
    LetDeviceAnswer();
    EXPECT_EQ(AdjustAnalytics::GetADID(), Simulated::Adjust::Adid);
}

TEST_F(Wrappers, AttributionChangesAreMergedIntoTheStoredLines) {
    const std::string path = Engine::Application::PersistentDataPath() + "/adjustattributioninfo.info";
    // Each attribution field has its own line, so a value's position is its meaning. The text has
    // no final newline, while a rewritten file ends with one.
    const std::string stored = "id\nnet\ngroup\ncampaign\ncreative\nlabel\nname\ntoken";
    Base::File::WriteAtomic(path, stored);
    Testing::WriteSettings<KVNConfig::AdjustSettings>(R"({"defaultConfig": "AdjustConfig.asset"})");
    StartModules();
    AdjustAnalytics::Init(false, "", "store");

    // The network equals the stored one, so nothing is written. The missing final newline in the
    // comparison would betray a rewrite.
    m_Adjust.ChangeAttribution({.Network = "net"});
    LetDeviceAnswer();
    EXPECT_EQ(Base::File::ReadText(path), stored);
    // Only the campaign is given, and the other seven lines keep their stored values. The carriage
    // return and the newline each become a space, since a line break inside a value would shift
    // all lines after it.
    m_Adjust.ChangeAttribution({.Campaign = "two\r\nlines"});
    LetDeviceAnswer();
    EXPECT_EQ(Base::File::ReadText(path), "id\nnet\ngroup\ntwo  lines\ncreative\nlabel\nname\ntoken\n");
}

TEST_F(Wrappers, OneFirebaseCheckAnswersAllWhoWaitEvenAfterOneThrows) {
    // The test holds the check open, so that several callers gather on it before it fails: a
    // callback that throws, a null callback and the analytics Init.
    const Base::CompletionSource<Vendors::DependencyStatus> check;
    m_Firebase.ScriptedCheck.Set(check.GetTask());
    FirebaseGlobal::CheckDependenciesAsync([](const auto&) { throw Base::Exception("careless"); });
    FirebaseGlobal::CheckDependenciesAsync(nullptr);
    StartModules();
    FirebaseAnalytics::Init(false);
    check.TrySetException(Base::Exception("no services"));
    Step(2);
    const auto unresolved = HasSubstr("Could not resolve all Firebase dependencies");
    // The same matcher stands twice because two separate errors must match it; a single report
    // would not satisfy the superset.
    EXPECT_THAT(Errors(), testing::IsSupersetOf({HasSubstr("careless"), unresolved, unresolved}));
    FirebaseAnalytics::TraceEvent("dropped");
    EXPECT_THAT(m_Firebase.Calls(), ElementsAre("CheckDependencies"));

    // A failed check is not final for analytics: a new Init asks again and succeeds. The crash
    // reporter does not recover with it and stays uninitialized.
    m_Firebase.ScriptedCheck.Set(std::nullopt);
    FirebaseAnalytics::Init(false);
    LetDeviceAnswer();
    EXPECT_TRUE(FirebaseAnalytics::FirebaseApp());
    EXPECT_FALSE(m_Crashes->Initialized());
}

TEST_F(Wrappers, CrashReportsAreTaggedAtOnceButKeysWaitForFirebase) {
    auto& crashlytics = *Simulated::Crashlytics::Instance();
    StartModules();
    // Firebase has not answered yet, so this key is dropped. The exact list below holds only the
    // tags set at the start.
    m_Crashes->SetCustomKey("hotfix", "early");
    EXPECT_THAT(crashlytics.Calls(), ElementsAre("SetUserId device-1", "SetCustomKey quality MediumQuality",
                                                 "SetCustomKey player_id 77", "SetCustomKey server_id 1"));
    LetDeviceAnswer();
    m_Crashes->SetCustomKey("hotfix", "3");
    EXPECT_EQ(crashlytics.Calls().back(), "SetCustomKey hotfix 3");
    EXPECT_THROW(m_Crashes->SetCustomKey("", "3"), Base::ArgumentException);
    EXPECT_THROW(m_Crashes->SetCustomKey("hotfix", std::nullopt), Base::ArgumentNullException);
}

TEST_F(Wrappers, FirebaseHearsOnlyTheFirstConsentWhileTheInstanceIdShowsTheLatest) {
    // Consent given before Init is kept and handed over when Firebase starts.
    FirebaseAnalytics::SetConsent(ADPermissionType::ADStorage | ADPermissionType::ADUserData);
    StartModules();
    FirebaseAnalytics::Init(false);
    LetDeviceAnswer();
    FirebaseAnalytics::SetConsent(ADPermissionType::ADPersonalization);
    EXPECT_THAT(m_Firebase.Calls(), Contains(HasSubstr("SetConsent")).Times(1));
    EXPECT_THAT(m_Firebase.Calls(), Contains("SetConsent 1010"));
    // The four flags after the id follow the latest consent. Only ADPersonalization is granted
    // now, so the last is 1 and the others are 0, although Firebase itself was not told.
    EXPECT_EQ(Await(FirebaseAnalytics::GetFirebaseInstanceID()),
              std::string(Simulated::Firebase::InstanceId) + "##0##0##0##1");

    // This task never completes, so the request must end by its own time limit: still open after
    // 1.9 seconds, done after 2.1. The result then has an empty id but keeps the flags.
    const Base::CompletionSource<std::string> silent;
    m_Firebase.ScriptedInstanceId.Set(silent.GetTask());
    const auto request = FirebaseAnalytics::GetFirebaseInstanceID();
    StepFor(1.9);
    EXPECT_FALSE(request.IsCompleted());
    StepFor(0.2);
    EXPECT_EQ(request.Result(), "##0##0##0##1");
    m_Firebase.ScriptedInstanceId.Set(std::nullopt);
}

TEST_F(Wrappers, ThePlatformSdkGetsItsInstanceIdFromFirebase) {
    // The id arrives some frames after the start, so the test steps until it matches instead of
    // comparing once.
    EXPECT_TRUE(StepUntil([] { return NYX::Foundation::FireBaseInstanceID() == Simulated::Firebase::InstanceId; }));
}

TEST_F(Wrappers, FacebookStartsTheManifestsAppOnceAndRefusesOtherIndices) {
    auto& facebook = *Simulated::Facebook::Instance();
    FacebookAnalytics::LogEvent("early");
    EXPECT_THAT(FacebookAnalytics::AppID(), IsEmpty());
    // The index from the manifest picks the entry of AppIds, here the third. It must be set before
    // Init reads it.
    Simulated::SetMetaData("facebookAppIndex", 2);
    FacebookAnalytics::Init(false);
    Step();
    // A second Init activates the app again but does not initialize it again.
    FacebookAnalytics::Init(false);
    EXPECT_THAT(facebook.Calls(), ElementsAre("Init " + facebook.AppIds[2], "ActivateApp", "ActivateApp"));

    // The range is half open, so with three apps -1 and 3 lie just outside either end. Both fall
    // back to index 2, the one chosen above.
    SDK::FacebookUtility::TrySetSelectedAppIndex(-1);
    SDK::FacebookUtility::TrySetSelectedAppIndex(3);
    EXPECT_THAT(Errors(), Contains(HasSubstr("it should be [0, 3), now use the default value: 2")).Times(2));
}

TEST_F(Wrappers, APurchaseReachesEachServiceInItsOwnForm) {
    // The key is set before the service is registered and started, as its PreInit already carries
    // it.
    Simulated::SetMetaData("solar_engine_app_key", "key");
    KVN::SDKManager::Register<KVN::SolarEngineAnalytics>();
    StartModules();
    FirebaseAnalytics::Init(false);
    FacebookAnalytics::Init(false);
    LetDeviceAnswer();

    FirebaseAnalytics::TraceEvent("purchase", Gems());
    FacebookAnalytics::TracePurchase(Gems());
    KVN::SDKManager::Get<KVN::SolarEngineAnalytics>()->LogPurchase(Gems());
    // Firebase gets only the price, the currency and an affiliation. Facebook also gets the item
    // count, as a string, with the type and id, while SolarEngine gets the order too and turns the
    // provider "weixin" into "weixinpay".
    EXPECT_EQ(m_Firebase.Calls().back(), R"(LogEvent purchase {"affiliation":"gplay","currency":"EUR","value":4.5})");
    EXPECT_EQ(Simulated::Facebook::Instance()->Calls().back(),
              R"(LogPurchase 4.5 EUR {"fb_num_items":"2","fb_content_type":"pack","fb_content_id":"gems_1"})");
    EXPECT_THAT(
        Simulated::SolarEngine::Instance()->Calls(),
        ElementsAre("PreInit key", "Init key False False", "TrackPurchase Gems gems_1 2 EUR order weixinpay 4.5"));
}

using FrontEndWrappers = Testing::HubTest;

TEST_F(FrontEndWrappers, AttributionHearsTheDeviceAndEachEventByItsToken) {
    auto& adjust = *Simulated::Adjust::Instance();
    StartHub();
    EXPECT_THAT(adjust.Calls(), ElementsAre("Init production k7vq3mxr9wpz " + FacebookAnalytics::AppID(),
                                            "AddGlobalCallbackParameter open_udid device-1"));
    // Start-up calls are dropped, so that the list below holds only what the statistics and the
    // pause cause.
    adjust.ClearCalls();
    const auto statistics = KVN::SDKHandler::Statistics();
    statistics->TraceDNU();
    // The user id is set as a global parameter before the login event is tracked, so that the
    // event can already carry it.
    statistics->TraceLogin("u7");
    statistics->TracePurchase(Gems(), 1);
    statistics->TraceRetainPrediction(0.25);
    Engine::Application::NotifyPause(true);
    EXPECT_THAT(adjust.Calls(),
                ElementsAre("TrackEvent dnu001", "AddGlobalCallbackParameter user_id u7", "TrackEvent lgn001",
                            "TrackEvent pur001 4.5 USD", "TrackEvent ret001 prediction=0.25", "OnPause"));
}

} // namespace
