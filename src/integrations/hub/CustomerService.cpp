/*
 * Passes customer service calls on to the platform SDK's SDKAicsManager and brings its unread
 * counts back. Init sends the configuration first, then registers OnUnreadCount, which keeps the
 * last count and raises it to listeners. UpdateConfig takes the log file limits from Entrance, so
 * what it sends depends on the switches accepted by then.
 */
#include "integrations/hub/CustomerService.h"

#include "app/logging/LogDispatcher.h"
#include "config/localization/LocalizationMgr.h"
#include "integrations/hub/Entrance.h"
#include "integrations/hub/Providers.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/support/SDKAicsManager.h"

namespace KVN {

using NYX::SDKAicsManager;

bool AICustomerService::Shown() const {
    return SDKAicsManager::Instance().IsAicsShowing();
}

void AICustomerService::Init(const ISDKInfoProvider& provider) {
    UpdateConfig(provider);
    SDKAicsManager::Instance().SetUnreadMessageListener(
        Base::Delegate<void(int)>(this, &AICustomerService::OnUnreadCount));
}

void AICustomerService::UpdateConfig(const ISDKInfoProvider& provider) {
    // Until a record with this switch is accepted the limit is one day and one file, so a limit
    // that arrives later reaches the SDK only through another UpdateConfig.
    const auto constraint = Entrance::GetLogFileUploadConstraint();
    const std::shared_ptr<NYX::AicsParamConfig> config = NYX::AicsParamConfig::Current();
    config->Udid = provider.UDID();
    config->GameVersion = provider.GameVersion();
    config->GameLanguage = Localization::LocalizationMgr::CurrentLanguage();
    config->LogFilePath = LogDispatcher::LogFilePath();
    config->LogFilePaths = LogDispatcher::GetLogFiles(constraint.Days, constraint.Count);
    SDKAicsManager::Instance().UpdateConfig(config);
}

void AICustomerService::ShowFaqs(float /*payTotal*/) {
    SDKAicsManager::Instance().ShowAllFaqSections();
}

void AICustomerService::OpenQuestionnaire(const std::string& id, const std::string& sendID) {
    SDKAicsManager::Instance().OpenQuestionnairePage(id, sendID);
}

void AICustomerService::OnUnreadCount(int count) {
    // Stored before the event, so a listener that asks UnreadMsgCount gets the count it was raised
    // with.
    m_UnreadMsgCount = count;
    m_MessageReceived.Raise(count);
}

ICustomerService& CustomerServices::Instance() {
    static NYX::RunState<AICustomerService> s_Instance;
    return *s_Instance;
}

} // namespace KVN
