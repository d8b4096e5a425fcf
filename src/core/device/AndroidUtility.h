#pragma once

#include "platform/java/Object.h"

#include <optional>
#include <string>
#include <string_view>

namespace KVN::Android {

/// The framework's own Java class.
class AndroidUtility {
public:
    /// Both log a failure, and answer the empty text or false.
    [[nodiscard]] static std::string GetBaseBandVersion();
    [[nodiscard]] static bool IsEmulator();

    /// These three let a failure reach the caller.
    [[nodiscard]] static Java::Object GetCurrentActivity();
    /// An entry of the application's manifest; nothing, or 0, when there is none.
    [[nodiscard]] static std::optional<std::string> GetStringFromMetaData(std::string_view key);
    [[nodiscard]] static int GetIntFromMetaData(std::string_view key);

    /// Says whether strict mode is now on. With `log`, its violations are collected.
    static bool OpenStrictMode(bool log);
    /// The next violation; the empty text when none is pending, and nothing when the call fails.
    [[nodiscard]] static std::optional<std::string> PollStrictExceptionLog();
};

} // namespace KVN::Android
