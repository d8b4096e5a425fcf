// Where the SDK calls what a later layer answers, or a subsystem beside the caller that it must run without.
// Each hook is a `inline Base::Delegate` or `Base::Event` that is empty until its owner fills it, and is listed in
// docs/architecture.md.
#pragma once

#include "base/Event.h"
#include "sdk/core/ResultCallbacks.h"

#include <string>

namespace NYX::Hooks {

/// Filled by the integrations' Firebase gate. It calls back once, on any thread, with the identifier as the data.
inline Base::Delegate<void(OnNyxFinish<std::string> callback)> RequestFirebaseInstanceId;

/// Enters the chat room of one of the character's mail groups, so that the group's mail notices arrive. The chat fills
/// it; until then the mail engine only keeps the group list.
inline Base::Delegate<void(const std::string& roomId)> EnterMailRoom;

} // namespace NYX::Hooks
