#pragma once

#include "base/time/TimeSpan.h"

#include <string>

namespace KVN {

/// The units that a countdown text shows, as flags.
enum class TimeSpanComparer { None = 0, Day = 4, Hour = 8, Minute = 16, Second = 32, All = 60 };

[[nodiscard]] constexpr bool HasFlag(TimeSpanComparer units, TimeSpanComparer unit) noexcept {
    return (static_cast<int>(units) & static_cast<int>(unit)) != 0;
}

/// One cached countdown text.
struct TimeFormat {
    /// Seconds that a text is kept without being read.
    static constexpr float LiveTime = 3;

    Base::TimeSpan timeSpan;
    std::string format;
    TimeSpanComparer comparer = TimeSpanComparer::None;
    bool showHtml = false;
    float size = 0;
    float accessTime = 0;

    /// The largest `segmentCount` units that are above zero; the seconds when there is none.
    [[nodiscard]] static TimeSpanComparer GetTimeSpanComparer(Base::TimeSpan timeSpan, int segmentCount) noexcept;
    /// Units that the text does not show may differ.
    [[nodiscard]] bool IsMatch(Base::TimeSpan span, TimeSpanComparer units, bool html, float unitSize) const noexcept;
    const std::string& Access();
    [[nodiscard]] bool Expired() const;
};

/// Keeps the texts of countdowns, which are asked for every frame but change once a second at most. Main thread only.
class TimeFormatCachePool {
public:
    /// The first call of a frame also drops the expired texts among those it looks through.
    static bool TryGet(Base::TimeSpan timeSpan, std::string& timeFormat, int segmentCount, bool showHtml, float size);
    static std::string Add(Base::TimeSpan timeSpan, int segmentCount, bool showHtml, float size);
    static void Clear();
};

} // namespace KVN
