/*
 * Writes numbers for display: grouped in thousands, shortened with a unit, as byte sizes or as
 * ranks. Integers are shortened through Decimal in pure integer arithmetic, so large values lose
 * no digits to floating point; the overload for doubles works with powers of one thousand instead.
 * Grouping and the integer units follow the current language.
 */
#include "config/format/Numbers.h"

#include "base/Numeric.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "config/format/UnitTable.h"
#include "config/localization/LocalizationMgr.h"
#include "core/log/D.h"

#include <fmt/format.h>

namespace KVN::Common {
namespace {

using Localization::LocalizationMgr;

// Each row holds its language codes, the digits per step and the unit names in rising order. The
// first row must stay first, since FormatNumber falls back to it for an unlisted language.
constexpr UnitTable IntUnitMaping[]{
    {"en de ru", 3, {"K", "M", "B", "T"}}, {"cn", 4, {"万", "亿", "兆"}}, {"zh", 4, {"萬", "億", "兆"}},
    {"jp", 4, {"万", "億", "兆"}},         {"kr", 4, {"만", "억", "조"}}, {"fr sp po vi tr", 3, {"K", "M", "Md", "B"}}};
constexpr std::array<std::string_view, 7> SizeSuffixes{"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
constexpr std::string_view Digits = "0123456789";

/// A quotient in decimals, worked out without floating point.
struct Decimal {
    uint64_t Whole;
    std::string Fraction;

    /// Cut off after `decimals` digits, or with `round` rounded half up. The divisor is at most 2^60.
    Decimal(uint64_t dividend, uint64_t divisor, int decimals, bool round) : Whole(dividend / divisor) {
        // Long division, one digit per pass. 1,999 / 1,000 to one decimal gives 1.9 with 990 left;
        // twice that reaches the divisor, so rounding makes it 2.0. The limit on the divisor keeps
        // rest * 10 within 64 bits.
        uint64_t rest = dividend % divisor;
        for (int place = 0; place < decimals; ++place) {
            Fraction += Digits[static_cast<size_t>(rest * 10 / divisor)];
            rest = rest * 10 % divisor;
        }
        if (round && rest * 2 >= divisor) {
            AddOneInLastPlace();
        }
    }

    // Carries leftwards through the nines, and into Whole if every digit was a nine or there are
    // none.
    void AddOneInLastPlace() {
        for (auto digit = Fraction.rbegin(); digit != Fraction.rend(); ++digit) {
            if (*digit != '9') {
                ++*digit;
                return;
            }
            *digit = '0';
        }
        ++Whole;
    }

    [[nodiscard]] std::string Grouped() const {
        return Base::ToText(Whole, "N0") + (Fraction.empty() ? "" : ".") + Fraction;
    }
};

uint64_t Magnitude(int64_t number) {
    const auto bits = static_cast<uint64_t>(number);
    // Subtracting as unsigned also works for the lowest int64_t, whose negation would overflow.
    return number < 0 ? 0 - bits : bits;
}

std::string_view Sign(int64_t number) {
    return number < 0 ? "-" : "";
}

/// The unit of a power of one thousand: K, M, B and T, then AA to EZ.
std::string LetterUnit(double power) {
    constexpr std::array<std::string_view, 5> Named{"", "K", "M", "B", "T"};
    constexpr size_t Letters = 26;
    const std::optional<size_t> index = Base::TryCast<size_t>(power);
    if (!index) {
        throw Base::IndexOutOfRangeException("No unit fits the number.");
    }
    if (*index < Named.size()) {
        return std::string(Named[*index]);
    }
    // Power 5 gives AA, 30 gives AB's row successor BA. The largest double has power 102, which
    // gives DT.
    const size_t pair = *index - Named.size();
    return {static_cast<char>('A' + pair / Letters), static_cast<char>('A' + pair % Letters)};
}

} // namespace

std::string FormatNumberThousands(int64_t num) {
    std::string text = Base::ToText(num, "N0");
    if (LocalizationMgr::CurrentLanguage() == "sp") {
        // "N0" groups with commas; here 1,234,567 becomes 1.234.567.
        std::ranges::replace(text, ',', '.');
    }
    return text;
}

std::string FormatNumberThousandsWithTxt(std::string_view txt) {
    std::string result;
    size_t done = 0;
    for (size_t start; (start = txt.find_first_of(Digits, done)) != std::string_view::npos;) {
        const std::string_view run = txt.substr(start, txt.find_first_not_of(Digits, start) - start);
        // Digits after a decimal point stay ungrouped: "12345.6789" becomes "12,345.6789". In
        // "v.2024" no digit precedes the point, so 2024 is grouped.
        const bool isFraction = start >= 2 && txt[start - 1] == '.' && Base::IsAsciiDigit(txt[start - 2]);
        // A run too long for int64_t fails to parse and is copied unchanged.
        const std::optional<int64_t> number = isFraction ? std::nullopt : Base::TryParse<int64_t>(run);
        result += txt.substr(done, start - done);
        result += number ? FormatNumberThousands(*number) : std::string(run);
        done = start + run.size();
    }
    return result += txt.substr(done);
}

std::string FormatNumber(int64_t num, int precision, bool roundUp) {
    const UnitTable* table = UnitTable::Find(IntUnitMaping, LocalizationMgr::CurrentLanguage());
    if (!table) {
        KVN_WARNING("本地化中没有设置对应语言，将默认映射到en");
        table = &IntUnitMaping[0];
    }
    const uint64_t magnitude = Magnitude(num);
    // The unit is chosen by the count of digits, taken from the magnitude so that a minus sign
    // doesn't count.
    const auto unit = table->UnitFor(static_cast<int>(std::to_string(magnitude).size()));
    if (!unit) {
        return FormatNumberThousands(num);
    }
    const uint64_t units = magnitude / unit->Size;
    // With a unit of 10,000 and precision 1, 1,234,567 gives 123.4, or 123.5 rounded. From 1,000
    // units on, decimals and grouping are both left out: 12,345,678 gives 1234.
    const std::string number =
        units >= 1000 ? std::to_string(units) : Decimal(magnitude, unit->Size, precision, roundUp).Grouped();
    return fmt::format("{}{}{}", Sign(num), number, unit->Name);
}

std::string FormatNumber(double num, double threshold) {
    if (num <= threshold) {
        return FormatNumberThousands(Base::CheckedCast<int64_t>(num));
    }
    const double power = std::floor(std::log10(num) / 3);
    const std::string unit = LetterUnit(power);
    const double size = std::pow(1000.0, power);
    // Multiplies first, unless that would overflow to infinity. 1,234,567 has power 2 and 123.45
    // hundredths, which are cut to 123 and shown as "1.23 M".
    const double hundredths = std::isfinite(num * 100) ? num * 100 / size : num / size * 100;
    return Base::Format("{0} {1}", std::trunc(hundredths) / 100, unit);
}

std::string FormatNumberWithSep(int64_t num, int64_t sepNum) {
    // A number equal to sepNum is still written in full; above it, one decimal is kept and the
    // rest cut off.
    return num > sepNum ? FormatNumber(num, 1, false) : FormatNumberThousands(num);
}

std::string ToSizeSuffix(int64_t v, int decimalPlaces) {
    // 64 bits end at 16 EB, so the last suffix always fits.
    for (size_t index = 0;; ++index) {
        const Decimal size(Magnitude(v), uint64_t{1} << (10 * index), decimalPlaces, true);
        // Tests the rounded value against 1000, not 1024, so 1,000 bytes at two decimals already
        // read "0.98 KB".
        if (size.Whole < 1000) {
            return fmt::format("{}{} {}", Sign(v), size.Grouped(), SizeSuffixes[index]);
        }
    }
}

std::string GetPositionSuffix(int rank) {
    constexpr std::array<const char*, 4> Suffixes{"th", "st", "nd", "rd"};
    if (rank < 1) {
        return {};
    }
    const auto last = static_cast<size_t>(rank % 10);
    // 11 to 13 take "th", as do 111 to 113, whereas 21 takes "st".
    const bool isTeen = rank % 100 / 10 == 1;
    return Suffixes[isTeen || last >= Suffixes.size() ? 0 : last];
}

} // namespace KVN::Common
