#pragma once

#include "base/text/Strings.h"
#include "base/text/Utf.h"

#include <string>
#include <string_view>

namespace KVN::StringExtentions {

/// Replaces the first occurrence only.
[[nodiscard]] inline std::string ReplaceIgnoreCase(std::string_view str, std::string_view oldValue,
                                                   std::string_view newValue) {
    // A change of case keeps the count of UTF-16 units, though not that of bytes.
    const std::u16string wanted = Base::ToUtf16(Base::ToUpper(oldValue));
    const size_t at = Base::ToUtf16(Base::ToUpper(str)).find(wanted);
    if (str.empty() || at == std::u16string::npos) {
        return std::string(str);
    }
    return Base::ToUtf8(Base::ToUtf16(str).replace(at, wanted.size(), Base::ToUtf16(newValue)));
}

} // namespace KVN::StringExtentions
