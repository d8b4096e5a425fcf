/*
 * Turns millisecond durations and moments into the texts that the interface shows. Durations are
 * split by Parts and put together from padded or plain amounts with localized unit names,
 * optionally wrapped in size tags. Moments pass through GetTime, and through Moment where local
 * time may be wanted, before their date and clock are written. Weekday names from both sets of
 * localization keys share one Monday-first index.
 */
#include "ui/helpers/TimeTexts.h"

#include "base/text/Format.h"
#include "config/format/Durations.h"
#include "config/localization/LocalizationMgr.h"
#include "ui/widgets/text/KVNText.h"

#include <array>
#include <cmath>
#include <optional>

namespace KVN::UI::UIHelper {
namespace {

using Base::DateTime;
using Base::Format;
using Localization::LocalizationMgr;

constexpr std::string_view Day = "LC_MENU_time_day";
constexpr std::string_view Hour = "LC_MENU_time_hour";
constexpr std::string_view Minute = "LC_MENU_time_minute";
constexpr std::string_view Second = "LC_MENU_time_second";
constexpr std::string_view DayBeforeClock = "LC_MENU_unit_time_day";

constexpr int64_t MillisecondsPerSecond = 1000;
constexpr int64_t MillisecondsPerMinute = 60 * MillisecondsPerSecond;
constexpr int64_t MillisecondsPerHour = 60 * MillisecondsPerMinute;
constexpr int64_t MillisecondsPerDay = 24 * MillisecondsPerHour;

constexpr float UnitNameSize = 20;
constexpr double UnitNameScale = 0.8;
// Above this many days FormatMiningTime stops rounding up and shows the two largest units; exactly
// 100 days are still rounded.
constexpr int64_t MaxRoundedDays = 100;

/// Each with the sign of the duration.
struct Parts {
    // Division drops what is left below a second. 93,784,000 ms becomes 1 day, 2 hours, 3 minutes
    // and 4 seconds. For negative durations no part is positive, so the "> 0" tests below leave
    // those units out.
    explicit Parts(int64_t duration) noexcept
        : Days(duration / MillisecondsPerDay), Hours(duration / MillisecondsPerHour % 24),
          Minutes(duration / MillisecondsPerMinute % 60), Seconds(duration / MillisecondsPerSecond % 60) {}

    // FormatMiningTime unpacks these by position, so their order matters.
    int64_t Days, Hours, Minutes, Seconds;
};

/// The font size of unit names; none leaves them without a tag.
using UnitSize = std::optional<double>;

std::string UnitName(std::string_view unit, UnitSize size) {
    const std::string name = LocalizationMgr::Get(unit);
    // Zero is still a size and produces a tag; only an empty one gives the bare name.
    return size ? Format("<size={0:G15}>{1}</size>", *size, name) : name;
}

std::string Amount(int64_t number, std::string_view unit, UnitSize size = {}) {
    return Format("{0}{1}", number, UnitName(unit, size));
}

std::string PaddedAmount(int64_t number, std::string_view unit, UnitSize size = {}) {
    // Two digits are a minimum, so larger numbers are shown whole.
    return Format("{0:D2}{1}", number, UnitName(unit, size));
}

std::string DaysIfAny(const Parts& parts, std::string_view unit) {
    return parts.Days > 0 ? Amount(parts.Days, unit) : "";
}

std::string Clock(int64_t hours, int64_t minutes) {
    return Format("{0:D2}:{1:D2}", hours, minutes);
}

std::string Clock(int64_t hours, int64_t minutes, int64_t seconds) {
    return Format("{0:D2}:{1:D2}:{2:D2}", hours, minutes, seconds);
}

std::string Clock(DateTime time) {
    return Clock(time.Hour(), time.Minute());
}

// Picks the largest unit above zero and adds the next one down only if that is above zero too, so
// 1 day and 5 minutes gives "1d". The smallest unit is always written: a zero duration gives
// "00s", or "00m" without seconds.
std::string TwoLargestUnits(int64_t duration, UnitSize size, bool showSeconds = true) {
    const Parts parts(duration);
    if (parts.Days > 0) {
        return Amount(parts.Days, Day, size) + (parts.Hours > 0 ? PaddedAmount(parts.Hours, Hour, size) : "");
    }
    const std::string minutes = parts.Minutes > 0 ? PaddedAmount(parts.Minutes, Minute, size) : "";
    if (parts.Hours > 0) {
        return PaddedAmount(parts.Hours, Hour, size) + minutes;
    }
    return showSeconds ? minutes + PaddedAmount(parts.Seconds, Second, size)
                       : PaddedAmount(parts.Minutes, Minute, size);
}

DateTime Moment(int64_t timestamp, bool isUtc) {
    // This relies on ToLocalTime reading the unspecified kind that GetTime sets as UTC.
    return isUtc ? GetTime(timestamp) : GetTime(timestamp).ToLocalTime();
}

DateTime LocalMoment(int64_t timestamp) {
    return Moment(timestamp, false);
}

std::string DateText(DateTime time) {
    return LocalizationMgr::Format("LC_MENU_time_date_format", time.Year(), time.Month(), time.Day());
}

std::string MonthAndDay(DateTime time) {
    return LocalizationMgr::Format("LC_MAIL_send_time_month_day", time.Month(), time.Day());
}

std::string DateAndClock(DateTime time) {
    return DateText(time) + " " + Clock(time);
}

// From Monday; whatever is no day counts as Sunday.
size_t PlaceInWeek(Base::DayOfWeek day) {
    // Monday to Saturday map to 0 to 5 and everything else to 6, so the result is a valid index
    // into a list of seven even for a value outside the enumeration.
    const bool isWeekday = day >= Base::DayOfWeek::Monday && day <= Base::DayOfWeek::Saturday;
    return isWeekday ? static_cast<size_t>(day) - 1 : 6;
}

} // namespace

std::string GetFormatTime(int64_t timestamp) {
    // SCommon's formatters are given whole seconds, so the milliseconds are divided away first.
    return SCommon::FormatTimeString(timestamp / MillisecondsPerSecond, true, UnitNameSize);
}

std::string GetFormatTimeWithoutUnitTxtScale(int64_t timestamp) {
    return SCommon::FormatTimeString(timestamp / MillisecondsPerSecond, false, UnitNameSize);
}

std::string GetFormatTimeWithoutZeroAndUnitTxtScale(int64_t timestamp) {
    // The integer division comes before the cast, so the float carries no fraction of a second.
    return SCommon::FormatTimeD1String(static_cast<float>(timestamp / MillisecondsPerSecond), false, UnitNameSize);
}

int64_t GetFormatDay(int64_t timeStamp) noexcept {
    return Parts(timeStamp).Days;
}

std::string GetFormatTimeWithoutSeconds(int64_t timestamp) {
    const Parts parts(timestamp);
    return DaysIfAny(parts, DayBeforeClock) + Clock(parts.Hours, parts.Minutes);
}

std::string GetFormatTimeWithoutMin(int64_t time, bool isCeil) {
    const Parts parts(time);
    // A single millisecond past the hour is enough. The extra hour is not carried into the days:
    // 23 hours 30 minutes gives "24h", and a day more gives "1d24h".
    const bool roundsUp = isCeil && time % MillisecondsPerHour > 0;
    return DaysIfAny(parts, DayBeforeClock) + PaddedAmount(parts.Hours + (roundsUp ? 1 : 0), Hour);
}

std::string GetFormatTimeWithoutDays(int64_t timestamp) {
    const Parts parts(timestamp);
    // The hours come from the whole duration instead of Parts, whose hours start again after each
    // day.
    return Clock(timestamp / MillisecondsPerHour, parts.Minutes, parts.Seconds);
}

std::string GetNewFormatTimeWithoutSeconds(int64_t timestamp) {
    const Parts parts(timestamp);
    return DaysIfAny(parts, Day) + PaddedAmount(parts.Hours, Hour) + PaddedAmount(parts.Minutes, Minute);
}

std::string GetFormatTimeAdaptByDay(int64_t timestamp, int fontSize) {
    const Parts parts(timestamp);
    // Below a day the result is a bare clock without size tags, and fontSize has no effect.
    if (parts.Days <= 0) {
        return Clock(parts.Hours, parts.Minutes, parts.Seconds);
    }
    const double size = fontSize * UnitNameScale;
    return Amount(parts.Days, Day, size) + PaddedAmount(parts.Hours, Hour, size) +
           PaddedAmount(parts.Minutes, Minute, size);
}

std::string GetFormatTimeAdaptByDayShort(int64_t timestamp) {
    return TwoLargestUnits(timestamp, {});
}

std::string GetFormatTimeAdaptByDayShort(int64_t timestamp, const KVNText* text) {
    // Without rich text the size tags would not be interpreted, so the plain form is used.
    if (!text || !text->SupportRichText()) {
        return GetFormatTimeAdaptByDayShort(timestamp);
    }
    // The scale is applied twice, first as a float and then as a double, so the unit names get
    // 0.64 of the font size: 20 becomes 16 and then 12.8.
    const float scaledOnce = static_cast<float>(text->FontSize()) * static_cast<float>(UnitNameScale);
    return TwoLargestUnits(timestamp, scaledOnce * UnitNameScale);
}

std::string GetFormatTimeAdaptByDayShort(int64_t timestamp, int timeFontSize) {
    // Unlike the overload for a text, this one takes the size for the unit names as given, without
    // scaling it.
    return TwoLargestUnits(timestamp, timeFontSize);
}

std::string GetFormatTimeAdaptByDayShortWithOutSeconds(int64_t timestamp, int timeFontSize) {
    return TwoLargestUnits(timestamp, timeFontSize, false);
}

std::string GetFullFormatTime(int64_t timestamp, bool showDay) {
    const Parts parts(timestamp);
    const std::string clock = Clock(parts.Hours, parts.Minutes, parts.Seconds);
    return showDay && parts.Days > 0 ? Amount(parts.Days, Day) + " " + clock : clock;
}

// The cases run from the largest unit down, and each catches the carry that the next would
// produce, so the rounding never shows "24h" or "60m". Reordering them would break that.
std::string FormatMiningTime(int64_t time) {
    const auto [days, hours, minutes, seconds] = Parts(time);
    if (days > MaxRoundedDays) {
        return GetFormatTimeAdaptByDayShort(time);
    }
    // 1 day 23 hours becomes "2d", and 23 hours 59 minutes becomes "1d". 23 hours 58 minutes
    // passes on and ends as "23h59m".
    if (hours >= 23 && (days > 0 || minutes >= 59)) {
        return Amount(days + 1, Day);
    }
    if (days > 0) {
        return Amount(days, Day) + (hours > 0 ? Amount(hours + 1, Hour) : "");
    }
    // The minute that would round to 60 becomes an hour: 59 minutes gives "1h", and 1 hour 59
    // minutes gives "2h".
    if (minutes >= 59) {
        return Amount(hours + 1, Hour);
    }
    if (hours > 0) {
        return Amount(hours, Hour) + (minutes > 0 ? Amount(minutes + 1, Minute) : "");
    }
    // From 51 seconds on a full minute is shown. Minutes always gain one here, so even exactly 5
    // minutes gives "6m".
    if (minutes > 0 || seconds > 50) {
        return Amount(minutes + 1, Minute);
    }
    // Adding 9 before the division rounds up to the next ten: 6 gives 10, 11 gives 20 and 50 stays
    // 50. Five or less gives "5s", as do zero and negative durations.
    return Amount(seconds <= 5 ? 5 : (seconds + 9) / 10 * 10, Second);
}

DateTime GetTime(int64_t ts) {
    return DateTime::FromUnixMilliseconds(ts).WithKind(Base::DateTimeKind::Unspecified);
}

std::string GetFormatPointTimeWithoutYear(int64_t ts) {
    const DateTime time = GetTime(ts);
    return Format("{0}.{1}", time.Month(), time.Day());
}

std::string GetFormatPointTimeWithoutYearWithLc(int64_t ts) {
    return MonthAndDay(GetTime(ts));
}

std::string FormatDateTime(int64_t ts) {
    return DateAndClock(LocalMoment(ts));
}

std::string FormatLocalTime(int64_t ts) {
    return FormatDateTime(ts);
}

std::string FormatUTCTime(int64_t ts) {
    return DateAndClock(GetTime(ts));
}

std::string FormatUTCTimeWithSecond(int64_t ts) {
    // Appends to the finished "09:14", so the seconds stay outside the language's date format.
    return Format("{0}:{1:D2}", FormatUTCTime(ts), GetTime(ts).Second());
}

std::string GetDateTime(int64_t time) {
    return DateText(GetTime(time));
}

std::string GetLocalDateTime(int64_t time) {
    return DateText(LocalMoment(time));
}

std::string FormatLocalDate(int64_t ts) {
    return GetLocalDateTime(ts);
}

std::string FormatLocalDateWithLine(int64_t seconds) {
    const DateTime time = DateTime::FromUnixSeconds(seconds);
    return Format("{0}/{1}/{2}", time.Year(), time.Month(), time.Day());
}

int GetMonthDay(int64_t time) {
    return GetTime(time).Day();
}

Base::DayOfWeek GetWeekDay(int64_t time) {
    return GetTime(time).DayOfWeek();
}

std::string FormatWeekDay(int64_t time) {
    return ParseWeekDayEnumToStringEvent(GetWeekDay(time));
}

std::string FormatTimeRangeWithLc(int64_t startTs, int64_t endTs, bool isUTC) {
    const DateTime start = Moment(startTs, isUTC);
    const DateTime end = Moment(endTs, isUTC);
    // The days are compared after conversion to the chosen zone, so the same two moments can share
    // a day in UTC and not in local time. The trailing space belongs to the end's day and
    // disappears with it.
    const std::string endDay = start.Date() == end.Date() ? "" : MonthAndDay(end) + " ";
    return Format("{0} {1} - {2}{3}", MonthAndDay(start), Clock(start), endDay, Clock(end));
}

std::string FormatTimeRange(int64_t startTs, int64_t endTs, bool isUTC, bool showWeekDay) {
    const DateTime start = Moment(startTs, isUTC);
    const std::string range =
        Format("{0:D2}.{1:D2} {2}-{3}", start.Month(), start.Day(), Clock(start), Clock(Moment(endTs, isUTC)));
    // The weekday is that of the start, in the same zone as the printed times.
    return showWeekDay ? range + "    " + ParseWeekDayEnumToString(start.DayOfWeek()) : range;
}

int64_t GetDeltaDays(DateTime date1, DateTime date2) {
    // Positive when date2 is the later one. Differences of 12, 36 and 60 hours give 0, 2 and 2 in
    // the default rounding mode.
    return std::llrint((date2 - date1).TotalDays());
}

int64_t GetDaysFromUTC(DateTime date) {
    return GetDeltaDays(DateTime::UnixEpoch(), date);
}

std::string ParseWeekDayEnumToString(Base::DayOfWeek day) {
    // The keys must stay in PlaceInWeek's order, Monday first and Sunday last.
    static constexpr std::array Keys{"LC_MENU_monday", "LC_MENU_tuesday",  "LC_MENU_wednesday", "LC_MENU_thursday",
                                     "LC_MENU_friday", "LC_MENU_saturday", "LC_MENU_sunday"};
    return LocalizationMgr::Get(Keys[PlaceInWeek(day)]);
}

std::string ParseWeekDayEnumToStringEvent(Base::DayOfWeek day) {
    constexpr size_t MondaysNumber = 9;
    // The event keys are numbered in a row from Monday, so Monday is 9 and Sunday 15.
    return LocalizationMgr::Get(Format("LC_EVENT_event_activity_calendar_{0}", MondaysNumber + PlaceInWeek(day)));
}

} // namespace KVN::UI::UIHelper
