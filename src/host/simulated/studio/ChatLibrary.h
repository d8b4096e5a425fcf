#pragma once

#include <string>

namespace Simulated {

inline constexpr const char* ChatManagerClass = "com.nyx.sdk.chat.ChatManager";

/// The studio's chat library: it opens the TLS WebSocket to the chat proxy on a thread of its own and hands every
/// text frame to its listener's "onMessage", in order, on the device's UI thread. The login's outcome comes only in
/// the server's "login" frame.
void InstallChatLibrary();
/// Certificates the device trusts beside the system's, as a user can install them: a PEM file, or empty for none.
void TrustCertificates(std::string pemFile);

} // namespace Simulated
