/*
 * Serves countdown texts from a cache whose entries are grouped by the units they show. TryGet and
 * Add both work out those units first, then search that one group for an entry that agrees in the
 * shown units, the HTML flag and the size. After a miss, Add formats the text and stores it.
 * Entries do not record their language, so Clear has to follow a switch of language.
 */
#include "config/format/TimeFormatCachePool.h"

#include "base/Immortal.h"
#include "config/format/Durations.h"
#include "config/format/TimeUnits.h"
#include "platform/engine/Math.h"
#include "platform/engine/Time.h"

#include <unordered_map>
#include <vector>

namespace KVN {
namespace {

struct Cache {
    int LastCleanFrameIndex = 0;
    std::unordered_map<TimeSpanComparer, std::vector<TimeFormat>> TimeFormats;
};

Cache& GetCache() {
    static Base::Immortal<Cache> s_Cache;
    return *s_Cache;
}

bool ReadMatch(Base::TimeSpan span, TimeSpanComparer units, bool showHtml, float size, std::string& text) {
    for (TimeFormat& entry : GetCache().TimeFormats[units]) {
        if (entry.IsMatch(span, units, showHtml, size)) {
            text = entry.Access();
            return true;
        }
    }
    return false;
}

} // namespace

TimeSpanComparer TimeFormat::GetTimeSpanComparer(Base::TimeSpan timeSpan, int segmentCount) noexcept {
    int flags = 0;
    for (const TimeUnit& unit : TimeUnits) {
        // With two segments, 1 day 0 hours 5 minutes 3 seconds sets Day and Minute, 4 | 16 = 20: a
        // unit at zero uses up no segment.
        if (segmentCount > 0 && unit.In(timeSpan) > 0) {
            flags |= static_cast<int>(unit.Flag);
            --segmentCount;
        }
    }
    return flags != 0 ? static_cast<TimeSpanComparer>(flags) : TimeSpanComparer::Second;
}

bool TimeFormat::IsMatch(Base::TimeSpan span, TimeSpanComparer units, bool html, float unitSize) const noexcept {
    return units == comparer && html == showHtml && Engine::Math::Approximately(unitSize, size) &&
           std::ranges::all_of(TimeUnits, [&](const TimeUnit& unit) {
               // With days and hours shown, 1 day 2 hours 3 minutes matches an entry made for 1
               // day 2 hours 9 minutes.
               return !HasFlag(units, unit.Flag) || unit.In(span) == unit.In(timeSpan);
           });
}

const std::string& TimeFormat::Access() {
    accessTime = Engine::Time::GameTime();
    return format;
}

bool TimeFormat::Expired() const {
    return Engine::Time::GameTime() - accessTime > LiveTime;
}

bool TimeFormatCachePool::TryGet(Base::TimeSpan timeSpan, std::string& timeFormat, int segmentCount, bool showHtml,
                                 float size) {
    timeFormat.clear();
    const TimeSpanComparer units = TimeFormat::GetTimeSpanComparer(timeSpan, segmentCount);
    // Runs before the cleanup, so a matching entry gets a fresh access time and survives it,
    // however old it was.
    const bool found = ReadMatch(timeSpan, units, showHtml, size, timeFormat);
    const int frame = Engine::Time::FrameCount();
    if (std::exchange(GetCache().LastCleanFrameIndex, frame) != frame) {
        std::erase_if(GetCache().TimeFormats[units], [](const TimeFormat& entry) { return entry.Expired(); });
    }
    return found;
}

std::string TimeFormatCachePool::Add(Base::TimeSpan timeSpan, int segmentCount, bool showHtml, float size) {
    const TimeSpanComparer units = TimeFormat::GetTimeSpanComparer(timeSpan, segmentCount);
    std::string text;
    // Searched again, so that Add stores no duplicate when a matching text is already there.
    if (!ReadMatch(timeSpan, units, showHtml, size, text)) {
        text = SCommon::FormatTimeStringWithFragmentCount(timeSpan, segmentCount, showHtml, size);
        GetCache().TimeFormats[units].push_back({timeSpan, text, units, showHtml, size, Engine::Time::GameTime()});
    }
    return text;
}

void TimeFormatCachePool::Clear() {
    GetCache().TimeFormats.clear();
}

} // namespace KVN
