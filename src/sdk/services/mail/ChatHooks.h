#pragma once

namespace NYX::Chat {

/// Lets the mail engine enter its rooms through the chat and read the mail notices that the chat raises as events.
void ConnectMailHooks();

} // namespace NYX::Chat
