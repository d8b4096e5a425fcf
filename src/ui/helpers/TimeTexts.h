// Times as timers, calendars and mail show them. Durations and moments are in milliseconds, moments since 1970 in UTC;
// one outside the years 1 to 9999 throws ArgumentOutOfRangeException. The examples take the units to be d, h, m and s.
#pragma once

#include "base/time/DateTime.h"

#include <cstdint>
#include <string>

namespace KVN::UI {
class KVNText;
}

namespace KVN::UI::UIHelper {

// Durations.

/// "01h02m": the two largest units, their names in size tags.
[[nodiscard]] std::string GetFormatTime(int64_t timestamp);
/// The same without the tags, and as "1h2m".
[[nodiscard]] std::string GetFormatTimeWithoutUnitTxtScale(int64_t timestamp);
[[nodiscard]] std::string GetFormatTimeWithoutZeroAndUnitTxtScale(int64_t timestamp);
[[nodiscard]] int64_t GetFormatDay(int64_t timeStamp) noexcept;

/// "1d02:03".
[[nodiscard]] std::string GetFormatTimeWithoutSeconds(int64_t timestamp);
/// "1d02h". With `isCeil` a begun hour counts, up to "24h".
[[nodiscard]] std::string GetFormatTimeWithoutMin(int64_t time, bool isCeil = true);
/// "26:03:04".
[[nodiscard]] std::string GetFormatTimeWithoutDays(int64_t timestamp);
/// "1d02h03m".
[[nodiscard]] std::string GetNewFormatTimeWithoutSeconds(int64_t timestamp);
/// "1d02h03m" with smaller unit names, or below a day "02:03:04".
[[nodiscard]] std::string GetFormatTimeAdaptByDay(int64_t timestamp, int fontSize);
/// "1d02h", "02h03m", "03m04s" or "04s"; plain, or with the unit names sized for a text or as given.
[[nodiscard]] std::string GetFormatTimeAdaptByDayShort(int64_t timestamp);
[[nodiscard]] std::string GetFormatTimeAdaptByDayShort(int64_t timestamp, const KVNText* text);
[[nodiscard]] std::string GetFormatTimeAdaptByDayShort(int64_t timestamp, int timeFontSize);
[[nodiscard]] std::string GetFormatTimeAdaptByDayShortWithOutSeconds(int64_t timestamp, int timeFontSize);
/// "1d 02:03:04". Without `showDay` whole days are dropped.
[[nodiscard]] std::string GetFullFormatTime(int64_t timestamp, bool showDay = true);
/// A time left, short and rounded up: "1h31m", "6m", "20s".
[[nodiscard]] std::string FormatMiningTime(int64_t time);

// Moments, in UTC unless said otherwise.

[[nodiscard]] Base::DateTime GetTime(int64_t ts);
/// "3.7", and the month and day as the language writes them.
[[nodiscard]] std::string GetFormatPointTimeWithoutYear(int64_t ts);
[[nodiscard]] std::string GetFormatPointTimeWithoutYearWithLc(int64_t ts);
/// The language's date and "09:14". The first two are local time.
[[nodiscard]] std::string FormatDateTime(int64_t ts);
[[nodiscard]] std::string FormatLocalTime(int64_t ts);
[[nodiscard]] std::string FormatUTCTime(int64_t ts);
[[nodiscard]] std::string FormatUTCTimeWithSecond(int64_t ts);
/// The language's date. The last two are local time.
[[nodiscard]] std::string GetDateTime(int64_t time);
[[nodiscard]] std::string GetLocalDateTime(int64_t time);
[[nodiscard]] std::string FormatLocalDate(int64_t ts);
/// "2024/3/7". Takes seconds, and is UTC in spite of its name.
[[nodiscard]] std::string FormatLocalDateWithLine(int64_t seconds);
[[nodiscard]] int GetMonthDay(int64_t time);
[[nodiscard]] Base::DayOfWeek GetWeekDay(int64_t time);
/// As the event calendar names the day.
[[nodiscard]] std::string FormatWeekDay(int64_t time);
/// Names the end's day only when it is another.
[[nodiscard]] std::string FormatTimeRangeWithLc(int64_t startTs, int64_t endTs, bool isUTC = false);
/// "03.07 09:00-10:30    Thursday"; never names the end's day.
[[nodiscard]] std::string FormatTimeRange(int64_t startTs, int64_t endTs, bool isUTC = false, bool showWeekDay = true);

/// Rounded to the nearest day, halves to the even one.
[[nodiscard]] int64_t GetDeltaDays(Base::DateTime date1, Base::DateTime date2);
[[nodiscard]] int64_t GetDaysFromUTC(Base::DateTime date);
[[nodiscard]] std::string ParseWeekDayEnumToString(Base::DayOfWeek day);
[[nodiscard]] std::string ParseWeekDayEnumToStringEvent(Base::DayOfWeek day);

} // namespace KVN::UI::UIHelper
