#pragma once

#include "base/Value.h"

#include <string>
#include <string_view>

namespace KVN {

/// Shows any value as one line of text; a registered class by its public fields and properties. An object met a
/// second time, round a cycle or by another way, is shown as its type and the path at which it was shown first:
/// `<Transform>@gameObject.transform`, or `<Light>@$` for the dumped object itself.
class Dumper {
public:
    /// Never throws: a failure, such as a graph nested too deep or a text past the thread's TextBudget, ends the text
    /// with "Dump Failed: " and why.
    [[nodiscard]] static std::string DumpAsString(const Base::Value& obj, std::string_view hint = {});
};

} // namespace KVN
