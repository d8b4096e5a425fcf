// Where the SDK calls what a later layer answers, or a subsystem beside the caller that it must run without.
// Each hook is a `inline Base::Delegate` or `Base::Event` that is empty until its owner fills it, and is listed in
// docs/architecture.md.
#pragma once

#include "base/Event.h"
#include "sdk/core/ResultCallbacks.h"

#include <memory>
#include <string>

namespace NYX {
struct SDKAuthInitparameter;
}

namespace NYX::Hooks {

/// Filled by the integrations' Firebase gate. It calls back once, on any thread, with the identifier as the data.
inline Base::Delegate<void(OnNyxFinish<std::string> callback)> RequestFirebaseInstanceId;

/// Enters the chat room of one of the character's mail groups, so that the group's mail notices arrive. The chat fills
/// it; until then the mail engine only keeps the group list.
inline Base::Delegate<void(const std::string& roomId)> EnterMailRoom;

/// Sends one character heartbeat with the country code that the heartbeat timer took when it started
/// (`CommonUtil::InitLogHeartBeat`). The gateway fills it; until then a tick sends nothing.
inline Base::Delegate<void(const std::string& countryCode)> SendCharacterHeartBeat;

/// Starts the push registration of the character that has just logged in, which the account engine asks for once the
/// character is authorised and the message service is open. The push fills it; until then no registration starts.
inline Base::Delegate<void()> StartPushRegistration;

/// The parameters of the current login channel, whose Udid the session snapshot publishes; null while there are none.
/// The account engine fills it; until then the snapshot's Udid is empty.
inline Base::Delegate<std::shared_ptr<SDKAuthInitparameter>()> CurrentLoginParameter;

/// Verifies a purchase that a store's Java side reports as the payment manager does (SDKPayV3::HandleVerifyOrder):
/// `orderJson` is the order, `provider` the channel's provider text, and the callback hears the pay service's answer
/// once. The payment manager fills it; until then the global channel takes no purchase to verify.
inline Base::Delegate<void(const std::string& orderJson, const std::string& provider,
                           OnNyxFinish<std::string> callback)>
    VerifyPurchaseOrder;

} // namespace NYX::Hooks
