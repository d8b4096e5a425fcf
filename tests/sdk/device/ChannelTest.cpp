#include "host/simulated/studio/Channel.h"

#include "base/text/Format.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "sdk/device/channel/GlobalSDK.h"
#include "sdk/device/channel/NativeCallbacks.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "support/sdk/SdkTest.h"

#include <thread>

namespace {

using namespace NYX;
using namespace Simulated;
using Login::Platform;
using testing::ElementsAre;
using testing::IsEmpty;
using Parameters = SDKAuthParameterTool;
using ParameterTable = Testing::SdkTest;

class ChannelBridge : public Testing::SdkTest {
protected:
    ChannelBridge() {
        StartPump();
        EnableLogs();
        RecordCalls();
    }

    /// A callback that notes its arguments and its thread.
    auto Note(std::string name) {
        return [this, name](const auto&... values) {
            std::string line = name;
            ((line += " " + Base::ToText(values)), ...);
            m_Heard.push_back(line + (Base::MainThread::IsCurrent() ? " @main" : " @java"));
        };
    }
    void Exit() {
        NyxSdk::ExitGame(
            [note = Note("exit")](bool success, const std::string& text, const auto&) { note(success, text); });
        Settle();
    }

    std::vector<std::string> m_Heard;
};

TEST_F(ChannelBridge, StartsSubmitsAndExits) {
    NyxSdk::Init();
    NyxSdk::SubmitRoleInfo(2, "id", "name", 12, 0, "7", "zone");
    Exit();
    EXPECT_TRUE(Logged("Android channel sdk init success."));
    EXPECT_EQ(Calls(RoleInfoClass, "setRoleLevel").at(0).Arguments.at(0), Base::Value("12"));
    EXPECT_EQ(Calls(ChannelSdkClass, "submitRoleInfo").at(0).Argument<int>(2), 2);
    EXPECT_EQ(Calls(ChannelSdkClass, "getInstance").size(), 1U);

    Script(ChannelSdkClass, "Exit",
           [](const Java::Object&, const Java::Object& listener) { Notify(listener, "onFailed", "stay"); });
    Exit();
    EXPECT_THAT(m_Heard, ElementsAre("exit True exit game success @java", "exit False exit game fail, msg=stay @java"));
}

TEST_F(ChannelBridge, IsSilentWithoutJavaAndLooksAgainLater) {
    ScriptFailure(ChannelSdkClass, "getInstance", "not loaded");
    NyxSdk::Init();
    NyxSdk::Call(NyxSdk::Action::PayConsume, "order");
    NyxSdk::SetUserInfoUid("uid");
    Exit();
    EXPECT_THAT(m_Heard, IsEmpty());
    EXPECT_FALSE(NyxSdk::HasChannelExitDialog() || NyxSdk::IsDomesticChannel());
    EXPECT_EQ(NyxSdk::GetCustomParams("key"), std::nullopt);
    EXPECT_EQ(NyxSdk::GetPlatformFromCcn(Platform::Android), Platform::Android);

    Unscript(ChannelSdkClass, "getInstance");
    EXPECT_EQ(NyxSdk::GetChannelClassName(), "global");
    ScriptFailure(ChannelSdkClass, "PayConsume", "refused");
    EXPECT_THROW(NyxSdk::Call(NyxSdk::Action::PayConsume, "order"), Java::JavaException);
    EXPECT_EQ(Calls(ChannelSdkClass, "PayConsume").at(0).Argument<std::string>(1), "order");
}

TEST_F(ChannelBridge, MapsTheChannelToALoginPlatformAndAProvider) {
    ScriptResult(GlobalChannelClass, "getPayProvider", "googleplay");
    const std::tuple<const char*, const char*, Platform, const char*> cases[] = {
        {"GLOBAL", "", Platform::Android, "googleplay"},
        {" ", "", Platform::Android, "googleplay"},
        {"Huawei", "", Platform::Android, ""},
        {"jiuyou", "", Platform::NineGame, "ninegame"},
        {"internal", R"({"login_type":"Phone","pay_type":"alipayv2"})", Platform::Phone, "alipayv2"},
        {"internal", R"({"login_type":9})", Platform::Email, ""},
        {"internal", R"({"login_type":6})", Platform::Unknown, ""},
        {"internal", R"({"login_type":"phone"})", Platform::Unknown, ""},
        {"internal", "[1]", Platform::Unknown, "internal"},
    };
    for (const auto& [name, extra, platform, provider] : cases) {
        ScriptResult(ChannelSdkClass, "getCcn", name);
        ScriptResult(ChannelSdkClass, "getLoginExtraInfo", extra);
        ScriptResult(ChannelSdkClass, "getPayExtraInfo", extra);
        EXPECT_EQ(NyxSdk::GetPlatformFromCcn(Platform::Android), platform) << name << extra;
        EXPECT_EQ(NyxSdk::GetProviderFromCcn(), provider) << name << extra;
    }
}

TEST_F(ChannelBridge, PassesNoticesOnTheirThreads) {
    const auto leave = [note = Note("leave")](Login::ResultCode code, const std::string&) {
        note(static_cast<int>(code));
    };
    NyxSdk::SetAntiAddictionListener(leave);
    NyxSdk::SetMustUpdateListener(leave);
    NyxSdk::SetRejectPrivacyListener(leave);
    NyxSdk::SetOnLogoutRequestedCallback(Note("logout"));
    using enum ChannelNotice;
    for (const ChannelNotice notice : {AntiAddiction, MustUpdate, RejectPrivacy, LogoutRequested}) {
        RaiseChannelNotice(notice);
    }
    Settle();
    EXPECT_THAT(m_Heard, ElementsAre("leave 3 @java", "leave 5 @java", "leave 4 @java", "logout @main"));
}

TEST_F(ChannelBridge, QueuedProxiesOutliveTheirOwnerAndUseTheLatestCallback) {
    auto queued = std::make_shared<AndroidNativeSDKCallback>(Note("old"));
    Notify(queued, "onSdkFinish", 2001, "no", "a");
    Notify(std::make_shared<AndroidNativeCallback>()->SetCallback(Note("native")), "OnAndroidNativeCallback", 2000,
           "ok", "b");
    Notify(std::make_shared<OnAndroidNativeSDKFinish>(Note("finish")), "onSdkFinish", 2003, "stop", "c");
    Notify(std::make_shared<OnAndroidNativeChange>(Note("change")), "onSdkChanged", "d");
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    std::exchange(queued, nullptr)->SetCallback(Note("new"));
    Settle();
    EXPECT_THAT(m_Heard, ElementsAre("finish True 2003 stop c @java", "change d @java", "new True 2001 no a @main",
                                     "native True 2000 ok b @main"));
}

TEST_F(ParameterTable, LoadsOverWhatIsThereAndLogsNoValue) {
    EnableLogs();
    Parameters::SetValue(AuthParameterKey::VKAppId, "hidden-0");
    for (const char* config : {R"({"check_real_name":"no","support_platform":"hidden-1","pay_provider":"x"})",
                               R"({"check_real_name":true,"broken":null,"after":"x"})", R"(["hidden-2"])"}) {
        SetGlobalConfig(config);
        std::jthread javaReader([] { EXPECT_EQ(Parameters::GetValueWithKey("VKAppId"), "hidden-0"); });
        Parameters::Instance().LoadNyxConfig();
    }
    EXPECT_EQ(Parameters::GetValue(AuthParameterKey::CheckRealName), "True");
    EXPECT_EQ(Parameters::GetValue(AuthParameterKey::SupportPlatform), "hidden-1");
    EXPECT_EQ(Parameters::GetValue(AuthParameterKey::PayProvider), "");
    EXPECT_EQ(Parameters::GetValueWithKey("after"), "");
    Parameters::SetValue("after", std::nullopt);
    EXPECT_EQ(Parameters::GetValueWithKey("after"), std::nullopt);
    EXPECT_EQ(ToParameterString(static_cast<AuthParameterKey>(99)), "99");
    EXPECT_TRUE(Logged("LoadNyxConfig failed"));
    EXPECT_FALSE(Logged("hidden"));
}

TEST_F(ParameterTable, ReachesTheGlobalChannel) {
    Java::Registry::Remove(GlobalChannelClass);
    EXPECT_EQ(Parameters::GetCustomParams("AutoBinding"), std::nullopt);
    InstallGlobalChannel();
    SetGlobalCustomParam("AutoBinding", "tRUE");
    SetGlobalCustomParam("check_real_name", "1");
    EXPECT_TRUE(Parameters::GetCustomParamsBool(AuthParameterKey::AutoBinding));
    EXPECT_FALSE(Parameters::GetCustomParamsBool(AuthParameterKey::CheckRealName));

    Parameters::SetValue(AuthParameterKey::UserDefinedLanguage, "fr");
    Parameters::SetValue(AuthParameterKey::UrlScheme, "kvn");
    EXPECT_EQ(GlobalSDK::Instance().GetLatestUiLanguage("en"), "fr");
    Parameters::SetValue(AuthParameterKey::UserDefinedLanguage, " ");
    EXPECT_EQ(GlobalSDK::Instance().GetLatestUiLanguage("en"), "en");

    ScriptFailure(GlobalChannelClass, "getCustomParams", "refused");
    EXPECT_EQ(Parameters::GetCustomParams("broken"), "");
}

TEST_F(ChannelBridge, ServesTheGlobalLoginAndPaymentStart) {
    GlobalSDK& global = GlobalSDK::Instance();
    EXPECT_TRUE(global.InitialForAuth(Note("auth"), std::nullopt, false));
    EXPECT_TRUE(global.InitialForPay(Note("pay")));
    EXPECT_TRUE(global.SelectLoginPlatform(R"({"platforms":["Facebook","Anonymous"]})", Note("sheet")));
    EXPECT_THAT(LoginPlatformSheets(), ElementsAre(R"({"platforms":["Facebook","Anonymous"]})"));
    ASSERT_TRUE(AnswerLoginPlatformSheet(2000, "Anonymous"));
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    Settle();
    EXPECT_THAT(m_Heard, ElementsAre("auth True 2000 Global sdk initial for auth success.  @main",
                                     "pay True 2000 Global channel ready.  @main", "sheet True 2000  Anonymous @main"));

    // The configured provider wins over the channel's choice.
    EXPECT_EQ(global.GetGlobalPayProvider(), GlobalPayProvider);
    SetGlobalCustomParam("PayProvider", "catappult");
    EXPECT_EQ(global.GetGlobalPayProvider(), "catappult");
    EXPECT_THAT(Calls(GlobalChannelClass, "getPayProvider"), testing::SizeIs(1));
    EXPECT_TRUE(global.SetPayVerifyDedupEnabled(true));
    EXPECT_TRUE(Calls(GlobalChannelClass, "setPayVerifyDedupEnabled").at(0).Argument<bool>(0));
}

TEST_F(ChannelBridge, PricesAndSellsThroughTheGlobalStore) {
    SetGlobalStoreProducts(R"([{"productId":"gem.1","type":"inapp",
                                "oneTimePurchaseOfferDetails":{"formattedPrice":"$0.99","priceCurrencyCode":"USD"}},
                               {"productId":"vip.month","type":"subs"},{"productId":"other","type":"inapp"}])");
    GlobalSDK& global = GlobalSDK::Instance();
    std::vector<std::optional<Base::ValueList>> lists;
    const auto noteList = [&](SDKPayV3ErrorCode code, const std::string& message,
                              const std::optional<Base::ValueList>& list) {
        Note("query")(static_cast<int>(code), message, list ? static_cast<int64_t>(list->size()) : -1);
        lists.push_back(list);
    };
    EXPECT_TRUE(global.QueryProductDetailsAsync(std::vector<std::string>{"gem.1"}, std::nullopt, noteList));
    // An absent subscription list goes to Java as an empty array, never as null.
    ASSERT_EQ(Calls(GlobalChannelClass, "nyxQueryProductDetailsAsync").at(0).Arguments.at(1), Base::ValueList());
    EXPECT_TRUE(global.QueryProductDetailsAsync(std::vector<std::string>{"gem.1"},
                                                std::vector<std::string>{"vip.month"}, noteList));
    Script(GlobalChannelClass, "nyxQueryProductDetailsAsync",
           [](const Base::Value&, const Base::Value&, const Java::Object& listener) {
               Notify(listener, "onSdkFinish", 2001, std::string("Store down."), std::string("not a list"));
               return true;
           });
    EXPECT_TRUE(global.QueryProductDetailsAsync(std::nullopt, std::nullopt, noteList));
    Unscript(GlobalChannelClass, "nyxQueryProductDetailsAsync");

    std::optional<ProductDetail> purchase;
    const auto notePurchase = [&](bool success, int code, const std::string& message,
                                  const std::optional<ProductDetail>& record) {
        Note("buy")(success, code, message, record ? record->GetProductId("none") : "none");
        purchase = record;
    };
    EXPECT_TRUE(global.LaunchBillingFlow("gem.1", "1|2|3", std::nullopt, notePurchase));
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    Settle();
    SetGlobalBillingResult(2003);
    EXPECT_TRUE(global.LaunchBillingFlow("gem.1", "1|2|3", "order-9", notePurchase));
    // A Java failure gives false and no answer.
    ScriptFailure(GlobalChannelClass, "nyxLaunchBillingFlow", "refused");
    EXPECT_FALSE(global.LaunchBillingFlow("gem.1", "1|2|3", "order-9", notePurchase));
    ASSERT_TRUE(DeviceThreads::WaitUntilIdle());
    Settle();

    EXPECT_THAT(m_Heard, ElementsAre("query 0 Query succeed. 1 @main", "query 0 Query succeed. 2 @main",
                                     "query -1 Store down. -1 @main", "buy True 2000 Purchased. gem.1 @main",
                                     "buy True 2003 Not purchased. none @main"));
    EXPECT_EQ(Calls(GlobalChannelClass, "nyxLaunchBillingFlow").at(0).Argument<std::string>(2), "");

    // The store's objects read as product records, the nested offer included.
    ASSERT_TRUE(lists.at(0).has_value());
    const ProductDetail gem(lists.at(0)->at(0).AsMap());
    EXPECT_EQ(gem.GetProductType(), "inapp");
    EXPECT_EQ(gem.GetTitle("untitled"), "untitled");
    const std::optional<OneTimePurchaseOfferDetail> offer = gem.GetOneTimePurchaseOfferDetail();
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->GetFormattedPrice(), "$0.99");
    EXPECT_EQ(offer->GetPriceCurrencyCode(), "USD");
    EXPECT_EQ(offer->GetPriceAmountMicros(), -1);
    EXPECT_EQ(offer->GetOfferId(), std::nullopt);
    EXPECT_FALSE(ProductDetail(lists.at(1)->at(1).AsMap()).GetOneTimePurchaseOfferDetail().has_value());
    EXPECT_EQ(purchase, std::nullopt);
}

TEST_F(ChannelBridge, AnswersWithoutTheGlobalChannel) {
    Java::Registry::Remove(GlobalChannelClass);
    GlobalSDK& global = GlobalSDK::Instance();
    EXPECT_FALSE(global.InitialForPay(Note("pay")));
    EXPECT_FALSE(global.ConsumePurchaseProduct("{}", Note("consume")));
    EXPECT_FALSE(global.SelectLoginPlatform("{}", Note("sheet")));
    EXPECT_FALSE(global.Toast(GlobalSDK::TOAST_LOGIN_FAILED, "no"));
    EXPECT_FALSE(
        global.QueryProductDetailsAsync(std::nullopt, std::nullopt,
                                        [note = Note("query")](SDKPayV3ErrorCode code, const std::string& message,
                                                               const std::optional<Base::ValueList>& list) {
                                            note(static_cast<int>(code), message, list.has_value());
                                        }));
    EXPECT_FALSE(global.LaunchBillingFlow("gem.1", std::nullopt, std::nullopt,
                                          [note = Note("buy")](bool success, int code, const std::string& message,
                                                               const std::optional<ProductDetail>& record) {
                                              note(success, code, message, record.has_value());
                                          }));
    EXPECT_EQ(global.GetGlobalPayProvider(), "");
    EXPECT_EQ(global.GetXmlConfigString(), std::nullopt);
    Settle();
    EXPECT_THAT(m_Heard, ElementsAre("pay False 2005 AndroidJavaObject null.  @main",
                                     "consume False 2005 Android javaObject NULL.  @main",
                                     "query 6 Android javaObject NULL. False @main",
                                     "buy False 2005 Error invalid. False @main"));
}

} // namespace
