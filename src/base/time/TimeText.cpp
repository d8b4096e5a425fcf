// Writing and reading DateTime and TimeSpan as text.
#include "base/Exception.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

namespace Base {
namespace {

constexpr size_t FractionDigits = 7;
constexpr std::string_view MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

constexpr std::pair<std::string_view, std::string_view> StandardPatterns[] = {
    {"d", "M/d/yyyy"},
    {"D", "dddd, MMMM d, yyyy"},
    {"f", "dddd, MMMM d, yyyy h:mm tt"},
    {"F", "dddd, MMMM d, yyyy h:mm:ss tt"},
    {"g", "M/d/yyyy h:mm tt"},
    {"G", "M/d/yyyy h:mm:ss tt"},
    {"mM", "MMMM d"},
    {"oO", "yyyy-MM-ddTHH:mm:ss.fffffffK"},
    {"rR", "ddd, dd MMM yyyy HH:mm:ss 'GMT'"},
    {"s", "yyyy-MM-ddTHH:mm:ss"},
    {"t", "h:mm tt"},
    {"T", "h:mm:ss tt"},
    {"u", "yyyy-MM-dd HH:mm:ssZ"},
    {"yY", "MMMM yyyy"},
};

[[noreturn]] void ThrowBadPattern() {
    throw FormatException("Input string was not in a correct format.");
}

std::string_view CustomForm(std::string_view pattern) {
    if (pattern.size() > 1) {
        return pattern;
    }
    for (const auto& [letters, custom] : StandardPatterns) {
        if (Contains(letters, pattern.empty() ? "G" : pattern)) {
            return custom;
        }
    }
    ThrowBadPattern();
}

std::string Number(int64_t value, size_t digits) {
    return fmt::format("{:0{}}", std::abs(value), digits);
}

std::string Name(std::string_view name, size_t count) {
    return std::string(count == 3 ? name.substr(0, 3) : name);
}

std::string Zone(TimeSpan offset, size_t count) {
    const std::string hours = (offset < TimeSpan() ? "-" : "+") + Number(offset.Hours(), std::min<size_t>(count, 2));
    return count < 3 ? hours : hours + ":" + Number(offset.Minutes(), 2);
}

/// The fields that spans and times of day share; any other letter stands for itself.
std::string ClockField(TimeSpan time, char letter, size_t count) {
    switch (letter) {
    case 'h':
    case 'H':
        return Number(time.Hours(), std::min<size_t>(count, 2));
    case 'm':
        return Number(time.Minutes(), std::min<size_t>(count, 2));
    case 's':
        return Number(time.Seconds(), std::min<size_t>(count, 2));
    case 'f':
        if (count > FractionDigits) {
            ThrowBadPattern();
        }
        return Number(time.Ticks() % TimeSpan::TicksPerSecond, FractionDigits).substr(0, count);
    case 'F':
        return std::string(TrimEnd(ClockField(time, 'f', count), "0"));
    default:
        return std::string(count, letter);
    }
}

std::string DateField(DateTime time, char letter, size_t count) {
    switch (letter) {
    case 'y':
        return Number(count <= 2 ? time.Year() % 100 : time.Year(), count);
    case 'M':
        return count <= 2 ? Number(time.Month(), count) : Name(MonthNames[time.Month() - 1], count);
    case 'd':
        return count <= 2 ? Number(time.Day(), count) : Name(DayNames[static_cast<int>(time.DayOfWeek())], count);
    case 'h':
        return Number((time.Hour() + 11) % 12 + 1, std::min<size_t>(count, 2));
    case 't':
        return std::string(time.Hour() < 12 ? "AM" : "PM").substr(0, count);
    case 'z':
        return Zone(time.Kind() == DateTimeKind::Utc ? TimeSpan() : time.LocalOffset(), count);
    case 'K':
        if (time.Kind() == DateTimeKind::Local) {
            return Zone(time.LocalOffset(), 3);
        }
        return time.Kind() == DateTimeKind::Utc ? "Z" : "";
    default:
        return ClockField(time.TimeOfDay(), letter, count);
    }
}

/// Copies quoted and escaped text, and asks `field(letter, count)` for each run of one character.
template <class Field>
std::string Expand(std::string_view pattern, Field field) {
    std::string text;
    while (!pattern.empty()) {
        const char letter = pattern[0];
        size_t count = 1;
        if (letter == '\'' || letter == '"' || letter == '\\') {
            const size_t last = letter == '\\' ? 1 : pattern.find(letter, 1);
            if (last >= pattern.size()) {
                ThrowBadPattern();
            }
            text += pattern.substr(1, letter == '\\' ? 1 : last - 1);
            count = last + 1;
        } else if (letter != '%') {
            count = std::min(pattern.find_first_not_of(letter), pattern.size());
            const std::string value = field(letter, count);
            if (letter == 'F' && value.empty() && text.ends_with('.')) {
                text.pop_back();
            }
            text += value;
        }
        pattern.remove_prefix(count);
    }
    return text;
}

/// Throws FormatException or ArgumentOutOfRangeException at the first thing that does not fit.
class DateReader {
public:
    explicit DateReader(std::string_view text) : m_Rest(Trim(text)) {}

    DateTime Read() {
        DateTime time = ReadDate();
        if (Take("T") || (Take(" ") && !m_Rest.empty())) {
            time += ReadTime();
        }
        if (const std::optional<TimeSpan> offset = ReadZone()) {
            time = (time - *offset).ToLocalTime();
        }
        Require(m_Rest.empty());
        return time;
    }

private:
    static void Require(bool condition) {
        if (!condition) {
            throw FormatException("String was not recognized as a valid DateTime.");
        }
    }

    bool Take(std::string_view word) {
        const bool found = EqualsIgnoreCase(m_Rest.substr(0, word.size()), word);
        m_Rest.remove_prefix(found ? word.size() : 0);
        return found;
    }

    void Skip(std::string_view characters) { m_Rest = TrimStart(m_Rest, characters); }

    std::string_view TakeDigits(size_t most) {
        const std::string_view digits = m_Rest.substr(0, std::min(m_Rest.find_first_not_of("0123456789"), most));
        Require(!digits.empty());
        m_Rest.remove_prefix(digits.size());
        return digits;
    }

    int TakeNumber(size_t most) { return Parse<int>(TakeDigits(most)); }

    /// The position of the name, counted from 1, or 0.
    int TakeName(std::span<const std::string_view> names) {
        const auto found =
            std::ranges::find_if(names, [&](auto name) { return Take(name) || Take(name.substr(0, 3)); });
        return found == names.end() ? 0 : static_cast<int>(found - names.begin()) + 1;
    }

    DateTime ReadDate() {
        constexpr std::string_view Separators = " ,-/.";
        TakeName(DayNames);
        Skip(Separators);
        int namedMonth = TakeName(MonthNames);
        Skip(Separators);
        const std::string_view firstDigits = TakeDigits(4);
        const int first = Parse<int>(firstDigits);
        Require(!m_Rest.empty() && !IsAsciiDigit(m_Rest[0]));
        Skip(Separators);
        namedMonth = namedMonth != 0 ? namedMonth : TakeName(MonthNames);
        const int second = namedMonth != 0 ? namedMonth : TakeNumber(2);
        Skip(Separators);
        const int third = TakeNumber(4);
        if (firstDigits.size() > 2) {
            return DateTime(first, second, third);
        }
        return namedMonth != 0 ? DateTime(third, namedMonth, first) : DateTime(third, first, second);
    }

    TimeSpan ReadTime() {
        Skip(" ");
        int hour = TakeNumber(2);
        Require(Take(":"));
        const int minute = TakeNumber(2);
        const int second = Take(":") ? TakeNumber(2) : 0;
        std::string fraction(Take(".") ? TakeDigits(m_Rest.size()) : "");
        fraction.resize(FractionDigits, '0');
        Skip(" ");
        if (const bool afternoon = Take("PM"); afternoon || Take("AM")) {
            Require(hour <= 12);
            hour = hour % 12 + (afternoon ? 12 : 0);
        }
        return DateTime(1, 1, 1, hour, minute, second).TimeOfDay() + TimeSpan(Parse<int>(fraction));
    }

    std::optional<TimeSpan> ReadZone() {
        Skip(" ");
        if (Take("Z") || Take("GMT") || Take("UTC")) {
            return TimeSpan();
        }
        const bool behind = Take("-");
        if (!behind && !Take("+")) {
            return std::nullopt;
        }
        const int hours = TakeNumber(2);
        const int minutes = Take(":") || !m_Rest.empty() ? TakeNumber(2) : 0;
        Require(hours <= 14 && minutes < 60);
        const TimeSpan offset(hours, minutes, 0);
        return behind ? -offset : offset;
    }

    std::string_view m_Rest;
};

} // namespace

std::string TimeSpan::ToString(std::string_view pattern) const {
    if (pattern.empty() || pattern == "c") {
        return (m_Ticks < 0 ? "-" : "") + ToString(Days() != 0 ? "d.hh:mm:ss" : "hh:mm:ss") +
               (m_Ticks % TicksPerSecond != 0 ? ToString(".fffffff") : "");
    }
    return Expand(pattern, [this](char letter, size_t count) {
        return letter == 'd' ? Number(Days(), count) : ClockField(*this, letter, count);
    });
}

std::string DateTime::ToString(std::string_view pattern) const {
    return Expand(CustomForm(pattern), [this](char letter, size_t count) { return DateField(*this, letter, count); });
}

DateTime DateTime::Parse(std::string_view text) {
    try {
        return DateReader(text).Read();
    } catch (const ArgumentOutOfRangeException&) {
        throw FormatException("The DateTime represented by the string is not supported in the calendar.");
    }
}

std::optional<DateTime> DateTime::TryParse(std::string_view text) {
    try {
        return Parse(text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

} // namespace Base
