// Durations with the unit names of the current language; the examples take them to be d, h, m and s. With `showHtml`
// each unit name is set in a size tag. Main thread only.
#pragma once

#include "base/Numeric.h"
#include "base/time/TimeSpan.h"

#include <concepts>
#include <cstdint>
#include <string>

namespace KVN::SCommon {

/// A duration given as a time span or in seconds, of which a fraction is dropped.
struct Duration : Base::TimeSpan {
    Duration(Base::TimeSpan span) noexcept : TimeSpan(span) {}
    Duration(std::integral auto seconds) : TimeSpan(FromSeconds(static_cast<double>(seconds))) {}
    Duration(std::floating_point auto seconds) : Duration(Base::SaturatingCast<int64_t>(seconds)) {}
};

/// "01h02m": the two largest units that are not zero. Cached, so a countdown may ask every frame.
[[nodiscard]] std::string FormatTimeString(Duration time, bool showHtml, float size);
[[nodiscard]] std::string FormatTimeStringWithFragmentCount(Duration time, int showFragmentCount, bool showHtml,
                                                            float size);
/// "1h2m".
[[nodiscard]] std::string FormatTimeD1String(Duration time, bool showHtml, float size);
/// "01h02m" with the progress bars' own hour name, and nothing at all for zero.
[[nodiscard]] std::string FormatTimeStringForProgress(Duration time, bool showHtml);

/// "01:02:05" and "02:05"; larger units are left out.
[[nodiscard]] std::string Seconds2HMS(Duration seconds);
[[nodiscard]] std::string Seconds2MS(Duration time);
/// "3d01:02:05".
[[nodiscard]] std::string SecondsToDHMSWithColon(Duration seconds);
/// "3d 1h", or without days "1h 2m".
[[nodiscard]] std::string Seconds2DH(Duration seconds);
/// "3d 1h 2m 5s".
[[nodiscard]] std::string SecondsToDHMS(Duration seconds);
/// "3d1h2m5s" and "3d1h2m", without the units that are zero.
[[nodiscard]] std::string Seconds2DHMNoSpace(Duration seconds);
[[nodiscard]] std::string Seconds2DHM(Duration seconds);
/// All in minutes, or beyond 100,000 of them in hours.
[[nodiscard]] std::string Seconds2HForActv(Duration seconds);
[[nodiscard]] std::string Milliseconds2HForActv(int64_t milliseconds);

/// "09:14" for a moment in Unix milliseconds.
[[nodiscard]] std::string FormatTimeStringHMFromTimestamp(int64_t timestamp, bool isUtc);
/// How long ago a friend was last seen.
[[nodiscard]] std::string FormatApproximateLastTime(Duration time);

/// Whether it is a whole number of days.
[[nodiscard]] bool SecondsIsOverDay(Duration seconds) noexcept;
[[nodiscard]] int GetTimeSpanDays(Duration time) noexcept;

} // namespace KVN::SCommon
