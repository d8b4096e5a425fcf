#pragma once

#include "base/Value.h"

#include <string>
#include <string_view>

namespace KVN {

/// Shows any value as one line of text; a registered class by its public fields and properties.
class Dumper {
public:
    /// Never throws: a failure, such as a graph that refers to itself, ends the text with "Dump Failed: " and why.
    [[nodiscard]] static std::string DumpAsString(const Base::Value& obj, std::string_view hint = {});
};

} // namespace KVN
