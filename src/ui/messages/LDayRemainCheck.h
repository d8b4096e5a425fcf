#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Logic {

/// The choices by which a player silences message boxes, kept in the preferences.
class LDayRemainCheck {
public:
    /// Silences the key until the local date changes, on every server.
    static void SetRemindKey(std::string_view remainKey, bool flag);
    static void RemoveRemindKey(std::string_view key);
    /// Always true for an empty key.
    [[nodiscard]] static bool CheckShowByRemainKey(std::string_view remainKey);

    /// Silences the key for good, on this server.
    static void SetOnceRemainKey(std::string_view remainKey, bool flag);
    [[nodiscard]] static bool CheckShowByOnceRemainKey(std::string_view remainKey);

    /// The keys of the preferences.
    [[nodiscard]] static std::string FormatRemindKey(std::string_view key);
    [[nodiscard]] static std::string FormatOnceRemindKey(std::string_view key);

    /// 0 until the game code says who is playing.
    [[nodiscard]] static int64_t PlayerID();
    [[nodiscard]] static int32_t ServerID();
};

} // namespace Logic
