#pragma once

#include "base/Value.h"

#include <limits>
#include <string>
#include <string_view>

namespace KVN {

/// Shows any value as one line of text; a registered class by its public fields and properties. An object met a
/// second time, round a cycle or by another way, is shown as its type and the path at which it was shown first:
/// `<Transform>@gameObject.transform`, or `<Light>@$` for the dumped object itself.
class Dumper {
public:
    /// Never throws: a failure, such as a graph nested too deep or a text grown past `limit` bytes, ends the text
    /// with "Dump Failed: " and why. The walk stops there, so a text cut at the limit is longer than it.
    [[nodiscard]] static std::string DumpAsString(const Base::Value& obj, std::string_view hint = {},
                                                  size_t limit = std::numeric_limits<size_t>::max());
};

} // namespace KVN
