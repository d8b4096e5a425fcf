#pragma once

#include <string_view>

namespace KVN::Core {

inline constexpr std::string_view ModuleName = "KVN.Core";

/// Registers the reflected types of this library and of those below it. Calling it again does nothing.
void RegisterTypes();

} // namespace KVN::Core
