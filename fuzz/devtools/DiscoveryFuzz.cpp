// Both ends of discovery: the answer a host sends kvn-eval, and the request a client's listener reads. An answer that
// kvn-eval takes names an address that prints as it stands and a port it can connect to; a requester's address that
// the listener reads prints as an address that reads back the same.
#include "../Fuzz.h"
#include "base/text/Utf.h"
#include "devtools/remote/EvaluationService.h"
#include "eval/DiscoveryAnswer.h"
#include "eval/Printing.h"
#include "net/socket/IPAddress.h"

using Fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto answer = Eval::ReadDiscoveryAnswer(text)) {
        Require(answer->Port >= 1 && answer->Port <= 65535);
        Require(Eval::Escaped(answer->Address) == answer->Address);
        Require(answer->Name.size() + answer->Address.size() + 2 <= text.size());
    }
    // As the listener reads a datagram: made valid UTF-8, then the requester's address.
    if (const auto requester = Vexar::EvaluationService::RequesterOf(Base::SanitizeUtf8(text))) {
        if (const auto address = Net::IPAddress::TryParse(*requester)) {
            Require(Net::IPAddress::TryParse(address->ToString()) == address);
        }
    }
    return 0;
}
