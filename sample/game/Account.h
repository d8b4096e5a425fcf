#pragma once

#include "base/async/Task.h"

#include <string>

namespace Sample {

/// Logs the device's anonymous account in, creating its first character when it has none, and authorises the first
/// character. A later launch renews the stored session instead of logging in again. Ends with the character's name;
/// throws Base::Exception when the login fails.
Base::Task<std::string> LogInWithCharacter();

} // namespace Sample
