#include "eval/DiscoveryAnswer.h"

#include "base/text/Parse.h"
#include "eval/Printing.h"

namespace Eval {

std::optional<DiscoveryAnswer> ReadDiscoveryAnswer(std::string_view text) {
    // The last two fields are the address and the port.
    const size_t portBar = text.rfind('|');
    if (portBar == std::string_view::npos || portBar == 0) {
        return std::nullopt;
    }
    const size_t addressBar = text.rfind('|', portBar - 1);
    if (addressBar == std::string_view::npos) {
        return std::nullopt;
    }
    const auto port = Base::TryParse<int>(text.substr(portBar + 1));
    const std::string_view address = text.substr(addressBar + 1, portBar - addressBar - 1);
    if (!port || *port < 1 || *port > 65535 || Escaped(address) != address) {
        return std::nullopt;
    }
    return DiscoveryAnswer{std::string(text.substr(0, addressBar)), std::string(address), *port};
}

} // namespace Eval
