#pragma once

#include "base/time/DateTime.h"

#include <cstdint>
#include <string_view>

namespace NYX {

/// The server's time, carried on from its last report by a steady counter so that the device's date cannot move it.
/// Until a report arrives it is the device's UTC time. Times are Unix seconds. Any thread.
class NyxGameTime {
public:
    [[nodiscard]] static int64_t Time();
    /// The separate clock of the minor-protection rules.
    [[nodiscard]] static int64_t AntiTime();

    /// A report that is no positive integer is logged and ignored. UpdateTime raises NyxGameTimeUpdated.
    static void UpdateTime(std::string_view text);
    static void UpdateTime(int64_t seconds);
    static void UpdateAntiTime(std::string_view text);
    static void UpdateAntiTime(int64_t seconds);

    [[nodiscard]] static int64_t LocalTime() { return GetLocalTimestamp(); }
    [[nodiscard]] static int64_t GetLocalTimestamp() { return GetUtcTimestamp(); }
    [[nodiscard]] static int64_t GetUtcTimestamp();
    /// The steady counter, in milliseconds.
    [[nodiscard]] static int64_t GetSystemUptime();

    [[nodiscard]] static int64_t TicksToUtcTimestamp(Base::DateTime dateTime);
    /// Unlike the above, it does not convert a local time to UTC.
    [[nodiscard]] static int64_t TicksToUtcTimestampMilliseconds(Base::DateTime dateTime);
    /// Both throw ArgumentOutOfRangeException beyond the year 9999.
    [[nodiscard]] static Base::DateTime UnixTimestampToDateTime(int64_t seconds);
    [[nodiscard]] static Base::DateTime UnixTimestampMillisecondsToDateTime(int64_t milliseconds);
};

} // namespace NYX
