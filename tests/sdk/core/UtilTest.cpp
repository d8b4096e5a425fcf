#include "base/io/File.h"
#include "base/reflect/Class.h"
#include "devserver/Server.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/SdkCore.h"
#include "platform/engine/Application.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/RateGuard.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/TargetStrings.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/foundation/HostAddress.h"
#include "sdk/core/json/DictionaryExtension.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/native/AndroidObject.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/native/GoogleAdvertisingId.h"
#include "sdk/core/native/PlayServices.h"
#include "sdk/core/pay/PriceNumber.h"
#include "sdk/core/records/PlatformName.h"
#include "sdk/core/storage/ObjectFile.h"
#include "sdk/core/util/DeepLinkManager.h"
#include "sdk/core/util/ReflectionUtils.h"
#include "sdk/core/util/TextCodecs.h"
#include "sdk/core/util/Tools.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkTest.h"

#include <functional>

namespace NYX {
namespace {

using namespace testing;
using Base::ValueList;
using Base::ValueMap;

struct Wallet {
    std::string Owner;
    int Coins = 0;

    int Add(int coins) { return Coins += coins; }
};

struct Bank {
    std::vector<Wallet> Wallets;
};

class SdkUtil : public Testing::SdkTest {
protected:
    SdkUtil() {
        LogUtil::SetInternalLogEnable(true);
        Reflect::Class<Wallet>("Test.Wallet")
            .Field("Owner", &Wallet::Owner)
            .Field("Coins", &Wallet::Coins)
            .Method("Add", &Wallet::Add);
        Reflect::Class<Bank>("Test.Bank").Field("Wallets", &Bank::Wallets);
    }
};

TEST_F(SdkUtil, RateGuardCountsFromTheLastAcceptedCall) {
    const std::pair<double, bool> calls[] = {{0, false}, {0.3, true}, {0.001, false}, {0.1, true}};
    for (const auto& [wait, refused] : calls) {
        AdvanceClock(wait);
        EXPECT_EQ(CommonUtil::IsApiInvokedTooQuick("login", 300), refused) << wait;
    }
    SetUtcNow(std::chrono::system_clock::time_point(std::chrono::hours(1)));
    EXPECT_FALSE(CommonUtil::IsApiInvokedTooQuick("login", 300));
    EXPECT_TRUE(CommonUtil::IsApiInvokedTooQuick("login", 300));
}

TEST_F(SdkUtil, ConvertsTextsAndCollections) {
    EXPECT_EQ(CommonUtil::UrlEncode("a b~\té"), "a%20b~%09%c3%a9");
    EXPECT_EQ(CommonUtil::UrlEncode("  "), "");
    EXPECT_EQ(CommonUtil::UrlEncode("g:1&a=b", ":"), "g:1%26a%3db");
    EXPECT_EQ(CommonUtil::DecodeBase64("%%", "def"), "def");
    EXPECT_EQ(CommonUtil::ParsePriceNumber("US$4.99 net"), "4.99 net");
    EXPECT_EQ(CommonUtil::ParsePriceNumber("Free"), "Free");
    EXPECT_EQ(CommonUtil::GetPlatformFromType("discord"), Login::Platform::Discord);
    EXPECT_EQ(CommonUtil::GetPlatformFromType("1"), Login::Platform::Unknown);

    const ValueMap def{{"def", 1}};
    EXPECT_EQ(CommonUtil::String2dict(" ", def), def);
    EXPECT_EQ(CommonUtil::String2dict("[1]", def), std::nullopt);
    EXPECT_EQ(CommonUtil::String2dict("{bad", def), std::nullopt);
    EXPECT_EQ(CommonUtil::Object2dict({}, def), def);
    EXPECT_EQ(CommonUtil::Object2dict(42, def), std::nullopt);
    EXPECT_EQ(CommonUtil::String2List("", ValueList{1}), std::nullopt);
    const ValueMap mixed{{"a", nullptr}, {"b", true}};
    EXPECT_EQ(CommonUtil::DictObj2Str(&mixed), (TextMap{{"a", ""}, {"b", "True"}}));
    EXPECT_EQ(ToDictionary(*ToConcurrentDictionary(mixed)), mixed);
    EXPECT_THAT(MailTool::GetArrayNewValue({3, 1, 3, 2}, {1}), ElementsAre(3, 3, 2));

    EXPECT_EQ(CommonUtil::Convert2Object<Wallet>(R"({"coins":4,"unknown":1})").value().Coins, 4);
    const auto bank = CommonUtil::Convert2Object<Bank>(R"({"wallets":[{"coins":4,"owner":null,"unknown":1}]})");
    EXPECT_EQ(bank.value().Wallets.at(0).Coins, 4);
    EXPECT_FALSE(CommonUtil::Convert2Object<Wallet>(ValueMap{{"Coins", "many"}}));
}

TEST_F(SdkUtil, NamesOfStoredFilesNeverChange) {
    EXPECT_THAT(GlobalUtil::sPayOrderListPath(), EndsWith("/persistent/MJI_NYX_ORDER_LIST"));
    EXPECT_EQ(CommonUtil::GenerateLowTargetString(), "fpu");
    EXPECT_EQ(CommonUtil::GenerateFullTargetString(), "WJNLPXQ");
}

TEST_F(SdkUtil, OtherThreadsGetTheSigningKeyOnceThePumpRuns) {
    StartPump();
    std::jthread([] { EXPECT_EQ(GlobalUtil::sLogSecretKey(), LogSecretKey); }).join();
}

TEST_F(SdkUtil, SessionSnapshotIsReplacedOnlyWhenTheSessionChanged) {
    const auto first = SessionSnapshot::Current();
    EXPECT_EQ(SessionSnapshot::Current(), first);
    struct Field {
        std::function<std::string()> Get;
        std::function<void(std::string)> Set;
    };
    const Field fields[] = {
        {[] { return GlobalUtil::sDeviceInfo; }, [](std::string value) { GlobalUtil::sDeviceInfo = std::move(value); }},
        {&GlobalUtil::CharacterJwtToken, &GlobalUtil::SetCharacterJwtToken},
        {[] { return V3SDKManager::Instance().AuthResultInfo().jwt; },
         [](std::string value) { V3SDKManager::Instance().AuthResultInfo().jwt = std::move(value); }},
    };
    for (const auto& [get, set] : fields) {
        const auto before = SessionSnapshot::Current();
        const std::string kept = get();
        set(kept + std::string(40, 'x'));
        EXPECT_NE(SessionSnapshot::Current(), before);
        set(kept);
    }
}

TEST_F(SdkUtil, SerializedObjectsReplaceTheFileAndSurviveDamage) {
    const std::string path = Engine::Application::PersistentDataPath() + "/graph";
    const Base::Value tree = ValueMap{{"list", ValueList{1, 2.5, true, nullptr, Base::Bytes(200, 7)}}, {"t", "é"}};
    ASSERT_TRUE(CommonUtil::SerializeObject(tree, path));
    EXPECT_EQ(CommonUtil::DeserializeObject(path).value(), tree);
    EXPECT_FALSE(CommonUtil::DeserializeObject<Wallet>(path));

    ASSERT_TRUE(CommonUtil::SerializeObject(std::make_shared<Wallet>("Ann", 3), path));
    EXPECT_LT(Base::File::Size(path), 200);
    EXPECT_FALSE(CommonUtil::SerializeObject(std::make_shared<std::mutex>(), path));
    EXPECT_EQ(CommonUtil::DeserializeObject<Wallet>(path).value().Owner, "Ann");

    for (int64_t size = Base::File::Size(path) - 1; size >= 0; --size) {
        std::filesystem::resize_file(path, size);
        EXPECT_FALSE(CommonUtil::DeserializeObject<Wallet>(path));
    }
}

TEST_F(SdkUtil, PublicAddressMustBeAnIpLiteral) {
    DevServer::Server server;
    SDKSettings::Instance()->IpEchoUrl = server.Url("/ip");
    const std::pair<const char*, const char*> pages[] = {{"<h2> 203.0.113.9 </h2><h2>x</h2>", "203.0.113.9"},
                                                         {"<h2>2001:db8::1</h2>", "2001:db8::1"},
                                                         {"<h2>1.2.3.4&admin=1</h2>", ""},
                                                         {"nothing", ""},
                                                         {"<h2>1.2.3.4", ""}};
    for (const auto& [page, address] : pages) {
        server.Serve("/ip", DevServer::Response::Text(page));
        EXPECT_EQ(Await(CommonUtil::GetCommunalIP()), address);
    }
    // Only the head of the page is read: a heading further on is none.
    server.Serve("/ip", DevServer::Response::Text(std::string(8192, ' ') + "<h2>203.0.113.9</h2>"));
    EXPECT_EQ(Await(CommonUtil::GetCommunalIP()), "");
    server.Stop();
    EXPECT_EQ(Await(CommonUtil::GetCommunalIP()), "");
}

TEST_F(SdkUtil, OnlyAResolvablePlayServicesProblemBlocks) {
    GlobalUtil::sGooglePlayServiceCheck = true;
    Simulated::RecordCalls();
    for (const auto& [code, available] : {std::pair{0, true}, {9, true}, {2, false}}) {
        Simulated::ScriptResult(Simulated::GoogleApiAvailabilityClass, "isGooglePlayServicesAvailable", code);
        EXPECT_EQ(CommonUtil::isGooglePlayServicesAvailable(CommonUtil::GetAndroidCurrentActivity()), available);
    }
    EXPECT_THAT(Simulated::Calls({}, "show"), SizeIs(1));
}

TEST_F(SdkUtil, CallsByNameNeverThrow) {
    const auto& reflection = ReflectionUtils::Instance();
    const Base::OrderedMap<Login::Platform, std::shared_ptr<Wallet>> proxies{
        {Login::Platform::VK, std::make_shared<Wallet>("Ann", 3)}};
    EXPECT_EQ(reflection.ExecuteReflection(proxies, Login::Platform::VK, "Test.Wallet", "Add", {4}), Base::Value(7));
    EXPECT_TRUE(reflection.ExecuteReflection(proxies, Login::Platform::VK, "Test.Wallet", "Spend").IsNull());
    EXPECT_FALSE(Logged("ReflectionInvoke"));
    EXPECT_TRUE(reflection.ExecuteReflection(proxies, Login::Platform::VK, "Test.Wallet", "Add").IsNull());
    EXPECT_TRUE(reflection.ExecuteReflection(proxies, Login::Platform::Line, "Test.Wallet", "Add", {4}).IsNull());
    EXPECT_TRUE(Logged("ReflectionInvoke cause exception, e = "));

    const AndroidObject list("java.util.ArrayList");
    EXPECT_TRUE(AndroidObject::CallSafe(list, "add", "first"));
    EXPECT_FALSE(AndroidObject::CallSafe(nullptr, "add", "first"));
    EXPECT_EQ(list.CallSafe<int>("size"), 1);
    EXPECT_EQ(AndroidObject::CallSafeWithDef(list, "missing", 5), 5);
    EXPECT_TRUE(Logged(" methodName=missing def=5"));
}

TEST_F(SdkUtil, EachDeepLinkSetsTheDebugMode) {
    DeepLinkManager::Initialize();
    const std::pair<const char*, bool> links[] = {{"app://x?a=1& VORBELQUINZ=TRUE", true},
                                                  {"app://x?vorbelquinz", false},
                                                  {"app://x?vorbelquinz=false&vorbelquinz=true", true},
                                                  {"vorbelquinz=true", false}};
    for (const auto& [url, debug] : links) {
        ClearLog();
        Engine::Application::NotifyDeepLink(url);
        EXPECT_EQ(GlobalUtil::sIsDebugMode.load(), debug) << url;
        // The log says which debug mode that is, as a debug run of the client logs it too.
        EXPECT_TRUE(Logged(Engine::LogType::Log, debug ? "DebugMode is the SDK's own debug mode, on"
                                                       : "DebugMode is the SDK's own debug mode, off"))
            << url;
    }
}

TEST_F(SdkUtil, AdvertisingIdArrivesThroughThePumpOrFailsAtOnce) {
    StartPump();
    std::vector<std::string> ids;
    const auto collect = [&](const std::string& id) { ids.push_back(id); };
    GoogleAdvertisingId::LoadAdvertisingId(collect);
    Simulated::DeviceThreads::WaitUntilIdle();
    Simulated::ScriptFailure(Simulated::AdvertisingIdClass, "loadAdvertisingId", "no services");
    GoogleAdvertisingId::LoadAdvertisingId(collect);
    Settle();
    EXPECT_THAT(ids, ElementsAre("", Simulated::AdvertisingId));
}

} // namespace
} // namespace NYX
