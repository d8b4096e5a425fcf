#pragma once

#include <string_view>

namespace Base {

/// The order of an en-US dictionary, whatever the process locale: "_" < "a" < "A" < "b". Different texts never tie.
[[nodiscard]] bool CollatesBefore(std::string_view a, std::string_view b);

} // namespace Base
