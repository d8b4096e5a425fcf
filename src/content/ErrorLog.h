#pragma once

#include "base/ErrorText.h"
#include "core/log/D.h"

#include <string_view>

namespace KVN::ResourceManagement {

/// Inside a handler: logs `prefix`, the message of the error being handled, `separator` and its stack text.
inline void LogCaught(std::string_view prefix, std::string_view separator) {
    const Base::ErrorText text = Base::TextOf(std::current_exception());
    D::Error(std::string(prefix).append(text.Message).append(separator).append(text.StackTrace));
}

} // namespace KVN::ResourceManagement
