// A link that opens the application is any text another application sends. Both readers take it, the client's
// arguments and the SDK's debug switch, and the masking of its log line, without a throw; every argument read can be
// taken once.
#include "../Fuzz.h"
#include "base/text/Strings.h"
#include "boot/application/DeepLinkManager.h"
#include "platform/engine/Log.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/util/DeepLinkManager.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::Log::SetConsoleEnabled(false);
    const std::string url(reinterpret_cast<const char*>(data), size);
    DeepLinkManager::Init(url);
    (void)NYX::DeepLinkManager::ParseDebugModeFromUrl(url);
    NYX::DeepLinkManager::OnDeepLinkActivated(url);
    (void)NYX::MaskSecrets(url);
    const size_t query = url.find('?');
    if (query == std::string::npos) {
        return 0;
    }
    for (const std::string_view piece : Base::Split(std::string_view(url).substr(query + 1), '&')) {
        const std::string key(piece.substr(0, piece.find('=')));
        if (!DeepLinkManager::ContainsKey(key)) {
            continue;
        }
        std::string value;
        Fuzz::Require(DeepLinkManager::TryGet(key, value, true));
        Fuzz::Require(!DeepLinkManager::ContainsKey(key) && DeepLinkManager::GetString(key).empty());
    }
    return 0;
}
