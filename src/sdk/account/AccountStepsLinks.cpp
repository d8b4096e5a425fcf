#include "sdk/account/AccountStepsLinks.h"

#include "sdk/account/AccountSteps.h"
#include "sdk/account/AccountSyncHookImpl.h"
#include "sdk/account/AntiAddictionManager.h"
#include "sdk/device/channel/QuolbaRealNameManager.h"

namespace NYX {

void ConnectAccountSteps() {
    AccountSteps::CheckAuthedAntiAddiction = [](OnNyxFinish<Base::Value> callBack) {
        AntiAddictionManager::Instance().CheckAuthedAntiAddiction(
            [callBack](bool requestSucceed, int code, const std::string& msg, const std::string& data) {
                if (callBack) {
                    callBack(requestSucceed, code, msg, data.empty() ? Base::Value() : Base::Value(data));
                }
            });
    };
    AccountSteps::StopCheckTimer = [] { return AntiAddictionManager::Instance().StopCheckTimer(); };
    AccountSteps::AntiAddictionExitCallBack = [] { return AntiAddictionManager::Instance().ExitCallBack; };

    AccountSteps::OnAuthSuccess = &AccountSyncHookImpl::OnAuthSuccess;
    AccountSteps::OnAnonymousLoginEntered = &AccountSyncHookImpl::OnAnonymousLoginEntered;
    AccountSteps::OnLogout = &AccountSyncHookImpl::OnLogout;

    AccountSteps::QuolbaRealNameIsEnabled = [] { return QuolbaRealNameManager::Instance().IsEnabled(); };
    AccountSteps::QuolbaRealNameCheckAndEnforce = [](std::function<void(bool verified)> done) {
        QuolbaRealNameManager::Instance().CheckAndEnforce(std::move(done));
    };
}

} // namespace NYX
