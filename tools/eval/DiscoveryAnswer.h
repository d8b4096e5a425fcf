// What a host answering kvn-eval's discovery says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Eval {

/// "name|address|port", where the name may itself hold bars; an empty address stands for the answer's sender.
struct DiscoveryAnswer {
    std::string Name;
    std::string Address;
    int Port = 0;
};

/// Nothing for an answer that cannot be used: no two bars, a port that is no number from 1 to 65535, or an address
/// with a character that Escaped would change (no host name holds a control character, and one that did would be
/// printed in every message about it).
[[nodiscard]] std::optional<DiscoveryAnswer> ReadDiscoveryAnswer(std::string_view text);

} // namespace Eval
