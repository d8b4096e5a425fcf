/*
 * Builds the chat proxy's WebSocket address, with SocketUrl putting scheme, host and port before
 * the target. Only the three ids are escaped; the host goes in as given.
 */
#include "platform/vendors/ChatProxy.h"

#include "base/codec/Url.h"

namespace Vendors::ChatProxy {

std::string SocketTarget(std::string_view bundleId, std::string_view clientId, std::string_view characterId) {
    // Escapes each value by itself, so the separators between parameters survive: "a=b" becomes
    // "a%3db".
    const auto value = [](std::string_view text) {
        return Base::Url::Escape(text, {.Kept = Base::Url::QueryValueKept, .LowerCaseHex = true});
    };
    // "protocl" is the key's spelling on the proxy.
    return "/nyx/cproxy/ws?bundle_id=" + value(bundleId) + "&client_id=" + value(clientId) +
           "&protocl=json&character_id=" + value(characterId);
}

std::string SocketUrl(std::string_view host, int32_t port, std::string_view bundleId, std::string_view clientId,
                      std::string_view characterId) {
    return "wss://" + std::string(host) + ":" + std::to_string(port) + SocketTarget(bundleId, clientId, characterId);
}

} // namespace Vendors::ChatProxy
