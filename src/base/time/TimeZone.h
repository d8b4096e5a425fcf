#pragma once

#include <string>

namespace Base {

/// The name of the system's time zone, such as "Europe/Paris"; empty when it has none.
[[nodiscard]] std::string LocalTimeZoneId();

} // namespace Base
