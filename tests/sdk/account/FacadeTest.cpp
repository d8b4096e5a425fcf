/*
 * Drives the account facade and the login channels over a simulated device. The first test scripts
 * the channel's name and the cached login type on the Java side and checks which platform the
 * facade makes of them. The second goes through the class and operation names by which reflection
 * reaches the channels, and needs each BootstrapInit and the one-click device in place before its
 * table runs. What those calls leave behind is then checked through the simulated device and the
 * facade.
 */
#include "sdk/account/SDKAuth.h"

#include "base/reflect/Type.h"
#include "host/simulated/studio/OneClick.h"
#include "sdk/core/util/ReflectionUtils.h"
#include "sdk/login/AndroidGlobalLogin.h"
#include "sdk/login/AndroidLoginProxy.h"
#include "sdk/login/MailboxLoginProxy.h"
#include "sdk/login/OneClickLogin.h"
#include "sdk/login/PhoneLoginProxy.h"

#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/studio/InternalChannel.h"
#include "support/sdk/SdkTest.h"

namespace {

using namespace NYX;
using namespace Simulated;
using Login::Platform;

using AccountFacade = Testing::SdkTest;

TEST_F(AccountFacade, TheMainlandChannelNamesItsLastLoginPlatform) {
    // Columns are channel, cached type and expected platform. For "internal" the cached type
    // decides and has to match exactly, so "phone" and "999" both give Unknown. Huawei gives
    // HuaweiHms although "Phone" is cached, while vivo with the same cache gives Unknown.
    const std::tuple<const char*, const char*, Platform> cases[] = {
        {"internal", "Phone", Platform::Phone},
        {"internal", "OneClickLogin", Platform::OneClickLogin},
        {"internal", "", Platform::Unknown},
        {"internal", "phone", Platform::Unknown},
        {"internal", "no such login", Platform::Unknown},
        {"internal", "999", Platform::Unknown},
        {"huawei", "Phone", Platform::HuaweiHms},
        {"mi", "", Platform::XiaoMi},
        {"oppo", "", Platform::Oppo},
        {"jiuyou", "", Platform::NineGame},
        {"vivo", "Phone", Platform::Unknown},
    };
    // Both answers are scripted anew for each row, so no row leans on the one before.
    for (const auto& [channel, cached, platform] : cases) {
        ScriptResult(ChannelSdkClass, "getCcn", channel);
        ScriptResult(InternalPreferencesClass, "getLastAccountInfo", cached);
        EXPECT_EQ(SDKAuth::GetChannelLoginPlatform(), platform) << channel << " " << cached;
    }

    // The cached type cannot be read: nothing names the platform.
    ScriptResult(ChannelSdkClass, "getCcn", "internal");
    ScriptFailure(InternalPreferencesClass, "getLastAccountInfo", "no preferences");
    EXPECT_EQ(SDKAuth::GetChannelLoginPlatform(), Platform::Unknown);
}

// The account engine reaches these channels by class and operation name, so that a build may lack them; a name that
// drifts would silently read as "no such channel".
TEST_F(AccountFacade, EveryChannelOperationTheEngineCallsByNameAnswersUnderThatName) {
    AndroidGlobalLogin::BootstrapInit();
    AndroidLoginProxy::BootstrapInit();
    PhoneLoginProxy::BootstrapInit();
    MailboxLoginProxy::BootstrapInit();
    OneClickLogin::BootstrapInit();
    SetOneClickDevice({.SimCard = true, .Carrier = "China Unicom", .CellularData = true, .Network = "5G"});
    // The class, the platform whose proxy it is (Default for one reached without a proxy), the operation, and
    // whether it answers a value.
    const std::tuple<const char*, Platform, const char*, bool> calls[] = {
        {"NYX.AndroidGlobalLogin", Platform::AndroidGlobal, "GetLastLoginPlatform", true},
        {"NYX.AndroidGlobalLogin", Platform::AndroidGlobal, "GetLastBindPlatform", true},
        {"NYX.AndroidGlobalLogin", Platform::AndroidGlobal, "SwitchBindCacheToLogin", false},
        {"NYX.OtherChannelLogin", Platform::Default, "GetLastLoginPlatform", true},
        {"NYX.OtherChannelLogin", Platform::Default, "GetLastBindPlatform", true},
        {"NYX.AndroidLoginProxy", Platform::Android, "IsNeedCertification", true},
        {"NYX.AndroidLoginProxy", Platform::Android, "IsNeedCheckPhone", true},
        {"NYX.AndroidLoginProxy", Platform::Android, "NotifyNineGameAuthorizeSucceed", false},
        {"NYX.PhoneLoginProxy", Platform::Phone, "CheckPassWordIsSaved", true},
        {"NYX.MailboxLoginProxy", Platform::Email, "IsMailboxPasswordSaved", true},
        {"NYX.OneClickLogin", Platform::OneClickLogin, "HideLoginLoading", false},
        {"NYX.OneClickLogin", Platform::OneClickLogin, "IsInsertedSimCard", true},
        {"NYX.OneClickLogin", Platform::OneClickLogin, "GetCurrentCarrierName", true},
        {"NYX.OneClickLogin", Platform::OneClickLogin, "IsDeviceCellularDataEnable", true},
        {"NYX.OneClickLogin", Platform::OneClickLogin, "GetCurrentMobileNetworkName", true},
    };
    for (const auto& [name, platform, operation, answers] : calls) {
        SCOPED_TRACE(std::string(name) + "." + operation);
        const Reflect::Type* type = Reflect::Find(name);
        ASSERT_NE(type, nullptr);
        // None means that the name drifted; two would mean that an overload shares it, which a
        // name alone cannot tell apart.
        EXPECT_THAT(type->FindMethods(operation), testing::SizeIs(1));
        const Base::Value answer =
            ReflectionUtils::Instance().ExecuteReflection(Login::Proxy::Proxies(), platform, name, operation);
        // Null is expected exactly where the row says that no value comes back, so for those rows
        // this check alone does not prove that the operation ran.
        EXPECT_EQ(answer.IsNull(), !answers);
    }
    // The table calls HideLoginLoading once, and this count shows that the call reached the
    // device, which its null answer could not.
    EXPECT_EQ(OneClickLoadingHidden(), 1);
    EXPECT_EQ(SDKAuth::GetCurrentCarrierName(), "China Unicom");
    EXPECT_TRUE(SDKAuth::IsDeviceCellularDataEnable());
}

} // namespace
