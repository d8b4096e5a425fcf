// Counts since 1970-01-01, in milliseconds unless noted. No function here shifts a time between zones.
#pragma once

#include "base/time/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::Common {

inline constexpr int64_t UTC_1970_TICK = Base::DateTime::UnixEpochTicks;
[[nodiscard]] Base::DateTime UTC_1970();

[[nodiscard]] int64_t GetUtcTime();
[[nodiscard]] int64_t GetUtcTimestamp();
/// The wall clock, counted as if it were UTC. Stored reminders depend on that.
[[nodiscard]] int64_t GetLocalTimestamp();
[[nodiscard]] int64_t ToUTCTimestamp(Base::DateTime dateTime);
[[nodiscard]] int64_t TicksToUTCTimestamp(int64_t ticks) noexcept;
/// In seconds.
[[nodiscard]] int64_t TotalSeconds(Base::DateTime dateTime);
/// "2026-12-18 09:14:05.250781".
[[nodiscard]] std::string GetFormatUTCTime();

/// Reads back a GetLocalTimestamp. Throws for a text that is no integer.
[[nodiscard]] Base::DateTime ConvertUnixTimeStampToDateTime(std::string_view strTimestamp);
/// Both take seconds; the first answers a time of no kind, the second one of UTC.
[[nodiscard]] Base::DateTime ConvertUtcTimeStampToDateTime(int64_t timestamp);
[[nodiscard]] Base::DateTime UnixTimestampToDateTime(int64_t timestamp);

/// Elapsed seconds in the largest unit that fits. Keys 1 to 6 are the texts for seconds, minutes, hours, days, months
/// and years.
[[nodiscard]] std::string FormatOfflineTime(int64_t time, const std::vector<std::string>& localKey);
/// The number of the text for less than a day, than three days, than a week, or more.
[[nodiscard]] int DisplayKeyFromOfflineTime(int64_t time) noexcept;

} // namespace KVN::Common
