#include "sdk/account/SDKAuth.h"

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
    const std::tuple<const char*, const char*, Platform> cases[] = {
        {"internal", "Phone", Platform::Phone},
        {"internal", "OneClickLogin", Platform::OneClickLogin},
        {"internal", "", Platform::Unknown},
        {"internal", "phone", Platform::Unknown},
        {"internal", "no such login", Platform::Unknown},
        {"huawei", "Phone", Platform::HuaweiHms},
        {"mi", "", Platform::XiaoMi},
        {"oppo", "", Platform::Oppo},
        {"jiuyou", "", Platform::NineGame},
        {"vivo", "Phone", Platform::Unknown},
    };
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

} // namespace
