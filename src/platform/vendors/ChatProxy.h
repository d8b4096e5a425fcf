#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where the chat proxy takes a player's WebSocket: the address that the SDK's own chat transport and the device's chat
// library both open.

namespace Vendors::ChatProxy {

/// The path and query. The proxy may read its query as it stands, so each value goes in as it is but for what could
/// end it or start another parameter ('&', '#', '%', '+', '?', '=', blanks, controls and bytes past ASCII), which is
/// escaped; a client id such as "q9:1.2.3" keeps its ':'.
[[nodiscard]] std::string SocketTarget(std::string_view bundleId, std::string_view clientId,
                                       std::string_view characterId);
/// "wss://", the host and the port before SocketTarget.
[[nodiscard]] std::string SocketUrl(std::string_view host, int32_t port, std::string_view bundleId,
                                    std::string_view clientId, std::string_view characterId);

} // namespace Vendors::ChatProxy
