#include "sdk/device/features/LiveActivityManager.h"

#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"

namespace NYX::LiveActivity {

Base::ValueMap LiveActivityTemplateParam::ToDictionary() const {
    Base::ValueMap args{{"templateId", TemplateId}, {"liveActivityName", LiveActivityName}};
    Append(args);
    return args;
}

const LiveActivityManager& LiveActivityManager::Instance() {
    static constexpr LiveActivityManager Manager;
    return Manager;
}

void LiveActivityManager::UploadPushToken(const std::string& pushToken, const std::string& liveActivityName) const {
    NYX_LOG("LiveActivityManager upload pushToken");
    const auto logOutcome = [liveActivityName](bool success, const std::string& message,
                                               const std::optional<std::string>& data) {
        if (success) {
            NYX_LOG("LiveActivityManager UploadPushToken Success. pushToken {0} liveActivityName {1}", SecretMask,
                    liveActivityName);
        } else {
            NYX_LOG("LiveActivityManager UploadPushToken Failed. error is {0},data is {1}", message, data.value_or(""));
        }
    };
    SDKCore::NYXCharacterRequest(Names::ServerName::Message, "/liveactivity/register", HttpMethod::Post,
                                 {{"push_token", pushToken},
                                  {"name", liveActivityName},
                                  {"bundle_id", CommonUtil::GetBundleId()},
                                  {"endpoint_type", "apns"}},
                                 logOutcome);
}

} // namespace NYX::LiveActivity
