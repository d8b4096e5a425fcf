/*
 * Splits durations into days, hours, minutes and seconds and joins the counts with localized unit
 * names. The countdown styles go through Fragments, which picks the units to show and can wrap
 * their names in a size tag; the shorter styles are put together from Compact. FormatTimeString
 * alone goes through the cache pool, while the others build their text on each call.
 */
#include "config/format/Durations.h"

#include "config/format/Numbers.h"
#include "config/format/TimeUnits.h"
#include "config/localization/LocalizationMgr.h"

namespace KVN::SCommon {
namespace {

using Base::TimeSpan;
using Localization::LocalizationMgr;

// These names rely on the order of TimeUnits, largest unit first, and so does the order of the
// text in Fragments.
constexpr const TimeUnit& Days = TimeUnits[0];
constexpr const TimeUnit& Hours = TimeUnits[1];
constexpr const TimeUnit& Minutes = TimeUnits[2];
constexpr const TimeUnit& Seconds = TimeUnits[3];
constexpr int CountdownFragments = 2;

// The defaults suit a countdown: "D2" pads 1 to "01", and hours take the usual name. A caller
// overrides only what differs.
struct FragmentStyle {
    bool ShowHtml;
    float Size;
    std::string_view NumberPattern = "D2";
    std::string_view HourKey = Hours.FragmentKey;
};

// For 1 h 2 min 5 s and a count of 2, the hour and minute flags are set, which gives "01h02m".
std::string Fragments(TimeSpan time, int count, const FragmentStyle& style) {
    const TimeSpanComparer shown = TimeFormat::GetTimeSpanComparer(time, count);
    std::string text;
    for (const TimeUnit& unit : TimeUnits) {
        if (HasFlag(shown, unit.Flag)) {
            const std::string name = LocalizationMgr::Get(unit.Flag == Hours.Flag ? style.HourKey : unit.FragmentKey);
            text += Base::ToText(unit.In(time), style.NumberPattern);
            text += style.ShowHtml ? Base::Format("<size= {0}>{1}</size>", style.Size, name) : name;
        }
    }
    return text;
}

std::string Compact(TimeSpan time, const TimeUnit& unit) {
    return std::to_string(unit.In(time)) + LocalizationMgr::Get(unit.CompactKey);
}

// A count of zero or below gives an empty string.
std::string CompactUnlessZero(TimeSpan time, const TimeUnit& unit) {
    return unit.In(time) > 0 ? Compact(time, unit) : std::string();
}

} // namespace

std::string FormatTimeString(Duration time, bool showHtml, float size) {
    std::string text;
    // Tag and size are passed along with the time, so texts of different styles are kept apart.
    if (!TimeFormatCachePool::TryGet(time, text, CountdownFragments, showHtml, size)) {
        text = TimeFormatCachePool::Add(time, CountdownFragments, showHtml, size);
    }
    return text;
}

std::string FormatTimeStringWithFragmentCount(Duration time, int showFragmentCount, bool showHtml, float size) {
    return Fragments(time, showFragmentCount, {.ShowHtml = showHtml, .Size = size});
}

std::string FormatTimeD1String(Duration time, bool showHtml, float size) {
    return Fragments(time, CountdownFragments, {.ShowHtml = showHtml, .Size = size, .NumberPattern = "D1"});
}

std::string FormatTimeStringForProgress(Duration time, bool showHtml) {
    // Covers negative times and fractions of a second as well as zero.
    if (time.TotalSeconds() < 1) {
        return {};
    }
    return Fragments(time, CountdownFragments, {.ShowHtml = showHtml, .Size = 24, .HourKey = "LC_MENU_time_hour_1"});
}

std::string Seconds2HMS(Duration seconds) {
    // Hours are those left after whole days, so 25 hours show as "01:00:00".
    return Base::Format("{0:00}:{1:00}:{2:00}", seconds.Hours(), seconds.Minutes(), seconds.Seconds());
}

std::string Seconds2MS(Duration time) {
    return Base::Format("{0:00}:{1:00}", time.Minutes(), time.Seconds());
}

std::string SecondsToDHMSWithColon(Duration seconds) {
    return CompactUnlessZero(seconds, Days) + Seconds2HMS(seconds);
}

std::string Seconds2DH(Duration seconds) {
    // Two neighbouring units are shown even when one is zero: "3d 0h" with days, "0h 5m" without.
    const bool hasDays = seconds.Days() > 0;
    return Compact(seconds, hasDays ? Days : Hours) + ' ' + Compact(seconds, hasDays ? Hours : Minutes);
}

std::string SecondsToDHMS(Duration seconds) {
    // Only the days can drop out; five seconds read "0h 0m 5s".
    const std::string days = seconds.Days() > 0 ? Compact(seconds, Days) + ' ' : std::string();
    return days + Compact(seconds, Hours) + ' ' + Compact(seconds, Minutes) + ' ' + Compact(seconds, Seconds);
}

std::string Seconds2DHMNoSpace(Duration seconds) {
    return Seconds2DHM(seconds) + CompactUnlessZero(seconds, Seconds);
}

std::string Seconds2DHM(Duration seconds) {
    // A zero in the middle is skipped too, so 3 days and 2 minutes read "3d2m". A zero duration
    // gives an empty string.
    return CompactUnlessZero(seconds, Days) + CompactUnlessZero(seconds, Hours) + CompactUnlessZero(seconds, Minutes);
}

std::string Seconds2HForActv(Duration seconds) {
    constexpr double MostMinutes = 100000;
    // Exactly 100,000 minutes still count as minutes. 100,020 of them become 1,667 hours, and the
    // division drops any remainder.
    const bool inHours = seconds.TotalMinutes() > MostMinutes;
    const int64_t count = seconds.Ticks() / (inHours ? TimeSpan::TicksPerHour : TimeSpan::TicksPerMinute);
    return Common::FormatNumberThousands(count) + LocalizationMgr::Get((inHours ? Hours : Minutes).CompactKey);
}

std::string Milliseconds2HForActv(int64_t milliseconds) {
    // Integer division drops the part of a second: 1,999 ms count as 1 s.
    return Seconds2HForActv(milliseconds / 1000);
}

std::string FormatTimeStringHMFromTimestamp(int64_t timestamp, bool isUtc) {
    const auto moment = Base::DateTime::FromUnixMilliseconds(timestamp);
    return (isUtc ? moment : moment.ToLocalTime()).ToString("HH:mm");
}

std::string FormatApproximateLastTime(Duration time) {
    constexpr int MostDays = 29;
    // From 30 full days on, the text carries no number.
    if (time.Days() > MostDays) {
        return LocalizationMgr::Get("LC_SOCIAL_friend_outline_4");
    }
    if (time.Days() >= 1) {
        return LocalizationMgr::Format("LC_SOCIAL_friend_outline_3", time.Days());
    }
    if (time.Hours() < 1) {
        // At least 1, so 20 seconds ago reads as one minute. The hours below need no days added,
        // as a day or more has returned above.
        return LocalizationMgr::Format("LC_SOCIAL_friend_outline_1", std::max(time.Minutes(), 1));
    }
    return LocalizationMgr::Format("LC_SOCIAL_friend_outline_2", time.Hours());
}

bool SecondsIsOverDay(Duration seconds) noexcept {
    // Looks only at what is left below a day: 172,800 seconds pass, 90,000 do not. Zero passes
    // too, and a rest of less than a second is ignored.
    return seconds.Hours() == 0 && seconds.Minutes() == 0 && seconds.Seconds() == 0;
}

int GetTimeSpanDays(Duration time) noexcept {
    return time.Days();
}

} // namespace KVN::SCommon
