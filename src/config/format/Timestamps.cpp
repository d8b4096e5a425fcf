/*
 * Turns date-times into counts since the Unix epoch and back, and picks texts for elapsed times.
 * The conversions at most relabel the kind of a result, so a caller must know which clock a count
 * was taken from. The two offline helpers take seconds and find their unit or limit by binary
 * search, which needs their arrays in ascending order.
 */
#include "config/format/Timestamps.h"

#include "base/Numeric.h"
#include "base/text/Parse.h"
#include "config/localization/LocalizationMgr.h"

namespace KVN::Common {
namespace {

using Base::DateTime;

constexpr int64_t Minute = 60;
constexpr int64_t Hour = 60 * Minute;
constexpr int64_t Day = 24 * Hour;

} // namespace

DateTime UTC_1970() {
    return DateTime(UTC_1970_TICK);
}

int64_t GetUtcTime() {
    return ToUTCTimestamp(DateTime::UtcNow());
}

int64_t GetUtcTimestamp() {
    return TicksToUTCTimestamp(DateTime::UtcNow().Ticks());
}

int64_t GetLocalTimestamp() {
    return TicksToUTCTimestamp(DateTime::Now().Ticks());
}

int64_t ToUTCTimestamp(DateTime dateTime) {
    return static_cast<int64_t>((dateTime - UTC_1970()).TotalMilliseconds());
}

int64_t TicksToUTCTimestamp(int64_t ticks) noexcept {
    // The division drops any part of a millisecond, towards zero.
    return Base::WrappingSub(ticks, UTC_1970_TICK) / Base::TimeSpan::TicksPerMillisecond;
}

int64_t TotalSeconds(DateTime dateTime) {
    return static_cast<int64_t>((dateTime - UTC_1970()).TotalSeconds());
}

std::string GetFormatUTCTime() {
    return DateTime::UtcNow().ToString("yyyy-MM-dd HH:mm:ss.ffffff");
}

DateTime ConvertUnixTimeStampToDateTime(std::string_view strTimestamp) {
    return DateTime::FromUnixMilliseconds(Base::Parse<int64_t>(strTimestamp)).WithKind(Base::DateTimeKind::Local);
}

DateTime ConvertUtcTimeStampToDateTime(int64_t timestamp) {
    return DateTime::FromUnixSeconds(timestamp).WithKind(Base::DateTimeKind::Unspecified);
}

DateTime UnixTimestampToDateTime(int64_t timestamp) {
    return DateTime::FromUnixSeconds(timestamp);
}

std::string FormatOfflineTime(int64_t time, const std::vector<std::string>& localKey) {
    constexpr std::array<int64_t, 6> Units{1, Minute, Hour, Day, 30 * Day, 360 * Day};
    // For 7200 seconds the first unit above is Day at index 3, so the key is 3 and the number 7200
    // / 3600 = 2. Searching for at least 1 keeps the key above 0, so Units[key - 1] exists for
    // zero and negative times too.
    const auto key = static_cast<size_t>(std::ranges::upper_bound(Units, std::max<int64_t>(time, 1)) - Units.begin());
    if (key >= localKey.size()) {
        throw Base::IndexOutOfRangeException("There is no key for that unit of time.");
    }
    return Localization::LocalizationMgr::Format(localKey[key], time / Units[key - 1]);
}

int DisplayKeyFromOfflineTime(int64_t time) noexcept {
    constexpr int FirstKey = 15110353;
    constexpr std::array<int64_t, 3> Limits{Day, 3 * Day, 7 * Day};
    // A time equal to a limit belongs to the next group: exactly one day gives 15110354, and seven
    // days or more give 15110356.
    return FirstKey + static_cast<int>(std::ranges::upper_bound(Limits, time) - Limits.begin());
}

} // namespace KVN::Common
