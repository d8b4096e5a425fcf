#pragma once

#include "base/async/Task.h"

#include <string>

namespace Sample {

/// Logs the device's anonymous account in, creating its first character when it has none, and authorises the first
/// character. A later launch renews the stored session instead of logging in again. Ends with the character's name;
/// throws Base::Exception when the login fails.
Base::Task<std::string> LogInWithCharacter();

/// The character that is playing, as expressions of the developer tools read it: `Sample.Character.Name`.
struct Character {
    /// Empty before the login.
    [[nodiscard]] static std::string Name();
    [[nodiscard]] static std::string Id();
};

} // namespace Sample
