/*
 * Joins the account's delegates to the classes that answer them, adapting the signature where the
 * two sides differ.
 */
#include "sdk/account/AccountStepsLinks.h"

#include "sdk/account/AccountSteps.h"
#include "sdk/account/AccountSyncHookImpl.h"
#include "sdk/account/AntiAddictionManager.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/core/Hooks.h"

namespace NYX {

void ConnectAccountSteps() {
    AccountSteps::CheckAuthedAntiAddiction = [](OnNyxFinish<Base::Value> callBack) {
        // The manager answers with a string and the step expects a `Base::Value`; empty data
        // becomes a default value, not one that holds an empty string.
        AntiAddictionManager::Instance().CheckAuthedAntiAddiction(
            [callBack](bool requestSucceed, int code, const std::string& msg, const std::string& data) {
                if (callBack) {
                    callBack(requestSucceed, code, msg, data.empty() ? Base::Value() : Base::Value(data));
                }
            });
    };
    AccountSteps::StopCheckTimer = [] { return AntiAddictionManager::Instance().StopCheckTimer(); };
    AccountSteps::OnAuthSuccess = &AccountSyncHookImpl::OnAuthSuccess;
}

void ConnectSessionHooks() {
    Hooks::SendCharacterHeartBeat = &SDKGateway::SendHeartBeatLog;
    // Looks the parameters up at each call, so a later login's are seen.
    Hooks::CurrentLoginParameter = [] {
        return SDKAuthImplement::Instance().GetSDKAuthInitialedParameter(Login::Platform::Unknown);
    };
}

} // namespace NYX
