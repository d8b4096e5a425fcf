#include "sdk/account/AccountStepsLinks.h"

#include "sdk/account/AccountSteps.h"
#include "sdk/account/AccountSyncHookImpl.h"
#include "sdk/account/AntiAddictionManager.h"
#include "sdk/account/SDKAuthImplement.h"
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

    AccountSteps::CheckCertificationStatus = [](Login::Platform platform, std::function<void(bool allowed)> answer) {
        SDKAuthImplement::Instance().CheckCertificationStatus(platform, std::move(answer));
    };
    AccountSteps::GetRealNameInfo =
        [](std::function<void(bool success, const std::string& message, const Base::Value& data)> answer) {
            SDKAuthImplement::Instance().GetRealNameInfo(std::move(answer));
        };

    AccountSteps::QuolbaRealNameIsEnabled = [] { return QuolbaRealNameManager::Instance().IsEnabled(); };
    AccountSteps::QuolbaRealNameCheckAndEnforce = [](std::function<void(bool verified)> done) {
        QuolbaRealNameManager::Instance().CheckAndEnforce(std::move(done));
    };
}

} // namespace NYX
