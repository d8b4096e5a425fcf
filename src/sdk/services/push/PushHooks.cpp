/*
 * Points the push-registration hook at SDKPush::PushAutoInit, so callers need no SDKPush header.
 */
#include "sdk/services/push/PushHooks.h"

#include "sdk/core/Hooks.h"
#include "sdk/services/push/SDKPush.h"

namespace NYX {

void ConnectPushHooks() {
    Hooks::StartPushRegistration = &SDKPush::PushAutoInit;
}

} // namespace NYX
