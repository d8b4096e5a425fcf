// The reply of the device's HTTP library, handed over the bridge as JSON text: success, status, message, headers and
// the body in Base64. Any text is a reply or none, never a throw; what is read is read the same way twice, and its
// headers and body can be asked for in every form a caller does.
#include "../SdkFuzz.h"
#include "sdk/core/http/NyxHttpManager.h"
#include "sdk/core/http/NyxHttpResponse.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using NYX::NyxHttpManager;
    Fuzz::SetUpSdk();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<NYX::NyxHttpResponse> reply = NyxHttpManager::ParseResponse(text);
    if (!reply) {
        return 0;
    }
    const std::optional<NYX::NyxHttpResponse> again = NyxHttpManager::ParseResponse(text);
    Fuzz::Require(again && again->ToString() == reply->ToString() && again->Data == reply->Data);
    if (const std::optional<NYX::HeaderLists> headers = reply->GetHeadersList()) {
        Fuzz::Require(reply->GetHeaders() && headers->size() <= reply->GetHeaders()->size());
    }
    (void)reply->GetDataAsText();
    return 0;
}
