/*
 * Keeps two clocks, each as the reported seconds together with the steady counter's value on
 * arrival, and works out the present time by adding how far the counter has moved since. Text
 * reports pass through ReadSeconds to the integer overloads, which store them through Accept. The
 * getters copy the stored report and fall back to the device's UTC time when At cannot use it. A
 * report to one clock leaves the other unchanged.
 */
#include "sdk/core/NyxGameTime.h"

#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/Guarded.h"
#include "platform/engine/Time.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/RunState.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace NYX {
namespace {

using Base::DateTime;
using Base::TimeSpan;

// How the log lines name the two clocks.
constexpr std::string_view ServerName = "game time";
constexpr std::string_view AntiName = "game ANTI time";

/// A reported time, and the counter when it came.
struct Report {
    int64_t Seconds = 0;
    int64_t Uptime = 0;

    // Empty before the first report, when Seconds is 0, and when the counter reads lower than it
    // did at the report; the getters then use the device's clock.
    [[nodiscard]] std::optional<int64_t> At(int64_t uptime) const {
        if (Seconds <= 0 || uptime < Uptime) {
            return std::nullopt;
        }
        // Milliseconds are cut to whole seconds: a report of 1000 taken at counter 5000 and read
        // at 7999 gives 1000 + 2999 / 1000 = 1002. The min limits the advance to the room left
        // below the int64_t maximum, so a huge report stops there instead of overflowing.
        return Seconds + std::min((uptime - Uptime) / 1000, std::numeric_limits<int64_t>::max() - Seconds);
    }
};

// A pointer to member, &Clocks::Server or &Clocks::Anti, picks the clock, which lets Accept serve
// both.
struct Clocks {
    Report Server;
    Report Anti;
};

Engine::Guarded<Clocks>& Reports() {
    static RunState<Engine::Guarded<Clocks>> s_Reports;
    return *s_Reports;
}

std::optional<int64_t> ReadSeconds(std::string_view text, std::string_view clockName) {
    try {
        // Blank text counts as 0 and is refused like a negative number, without reaching Parse.
        // Text that makes Parse throw ends in the catch; either way the stored report stays as it
        // was.
        if (const int64_t seconds = Base::IsBlank(text) ? 0 : Base::Parse<int64_t>(text); seconds > 0) {
            return seconds;
        }
        NYX_LOG("Fail update {0} while sec text invalid. {1}", clockName, text);
    } catch (const Base::Exception& error) {
        NYX_LOG("Exception update {0}.e={1} {2}", clockName, Base::Describe(error), text);
    }
    return std::nullopt;
}

std::optional<Report> Accept(Report Clocks::* clock, std::string_view clockName, int64_t seconds) {
    // Checked here too, because the integer overloads can be called directly, without ReadSeconds.
    if (seconds <= 0) {
        NYX_LOG("Fail update {0} while sec invalid. {1}", clockName, seconds);
        return std::nullopt;
    }
    // Seconds and counter are stored as one value, since a new time paired with an old counter
    // would run ahead.
    const Report report{seconds, NyxGameTime::GetSystemUptime()};
    Reports().Set(clock, report);
    return report;
}

} // namespace

int64_t NyxGameTime::Time() {
    const Report report = Reports().Read(&Clocks::Server);
    // Read after the report was copied. In the other order a report could arrive in between with a
    // higher counter, and At would refuse it and drop to the device's clock.
    const int64_t uptime = GetSystemUptime();
    if (const auto time = report.At(uptime)) {
        NYX_LOG("Return nyx game time with calculate.uptime={0} updateUpTimeMillSec={1} serverTimestampSec={2}", uptime,
                report.Uptime, report.Seconds);
        return *time;
    }
    const int64_t local = GetUtcTimestamp();
    NYX_LOG("Return nyx game time with local time.uptime={0} updateUpTimeMillSec={1} serverTimestampSec={2} "
            "localTime={3}",
            uptime, report.Uptime, report.Seconds, local);
    return local;
}

int64_t NyxGameTime::AntiTime() {
    const Report report = Reports().Read(&Clocks::Anti);
    const int64_t uptime = GetSystemUptime();
    if (const auto time = report.At(uptime)) {
        return *time;
    }
    const int64_t local = GetUtcTimestamp();
    NYX_LOG("Return nyx game ANTI time with local time.uptime={0} antiUpdateUpTimeMillSec={1} "
            "antiServerTimeStampSec={2} localTime={3}",
            uptime, report.Uptime, report.Seconds, local);
    return local;
}

void NyxGameTime::UpdateTime(std::string_view text) {
    if (const auto seconds = ReadSeconds(text, ServerName)) {
        UpdateTime(*seconds);
    }
}

void NyxGameTime::UpdateTime(int64_t seconds) {
    if (const auto report = Accept(&Clocks::Server, ServerName, seconds)) {
        NYX_LOG("Update game time: {0} serverTimestampSec={1} updateUpTimeMillSec={2}", GetUtcTimestamp(), seconds,
                report->Uptime);
        // Fired once the report is stored, so a listener that calls Time gets the new clock; a
        // refused report fires nothing.
        SDKContext::Instance().FireEvent(SDKContext::V3EventType::NyxGameTimeUpdated, {seconds});
    }
}

void NyxGameTime::UpdateAntiTime(std::string_view text) {
    if (const auto seconds = ReadSeconds(text, AntiName)) {
        UpdateAntiTime(*seconds);
    }
}

void NyxGameTime::UpdateAntiTime(int64_t seconds) {
    if (const auto report = Accept(&Clocks::Anti, AntiName, seconds)) {
        NYX_LOG("Update game ANTI time: {0} serverAntiTimestampSec={1} antiUpdateUpTimeMillSec={2}", GetUtcTimestamp(),
                seconds, report->Uptime);
    }
}

int64_t NyxGameTime::GetUtcTimestamp() {
    return TicksToUtcTimestamp(DateTime::UtcNow());
}

int64_t NyxGameTime::GetSystemUptime() {
    return Engine::Time::RealMilliseconds();
}

int64_t NyxGameTime::TicksToUtcTimestamp(DateTime dateTime) {
    // The division drops the fraction: 1.9 seconds after the epoch gives 1.
    return (dateTime.ToUniversalTime().Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
}

int64_t NyxGameTime::TicksToUtcTimestampMilliseconds(DateTime dateTime) {
    // The ticks are taken as they stand: a local time two hours ahead of UTC gives a result
    // 7,200,000 above that of its UTC instant.
    return (dateTime.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
}

DateTime NyxGameTime::UnixTimestampToDateTime(int64_t seconds) {
    return DateTime::FromUnixSeconds(seconds);
}

DateTime NyxGameTime::UnixTimestampMillisecondsToDateTime(int64_t milliseconds) {
    return DateTime::FromUnixMilliseconds(milliseconds);
}

} // namespace NYX
