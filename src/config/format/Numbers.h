// Numbers as the current language shows them. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KVN::Common {

/// "2,345,678", with full stops in Spanish.
[[nodiscard]] std::string FormatNumberThousands(int64_t num);
/// Groups each run of digits in the text, except decimals and runs beyond 64 bits.
[[nodiscard]] std::string FormatNumberThousandsWithTxt(std::string_view txt);

/// "1.2K" or "3.4万", cut off unless `roundUp` asks for rounding; only grouped below the language's first unit.
[[nodiscard]] std::string FormatNumber(int64_t num, int precision = 1, bool roundUp = false);
[[nodiscard]] inline std::string FormatNumber(int num, int precision = 1) {
    return FormatNumber(int64_t{num}, precision, false);
}
/// Grouped up to the threshold, and above it "234.56 K" to "1 AA" and so on. Throws when no unit fits the number.
[[nodiscard]] std::string FormatNumber(double num, double threshold = 100000.0);
/// Grouped up to `sepNum`, shortened above it.
[[nodiscard]] std::string FormatNumberWithSep(int64_t num, int64_t sepNum = 1000000);

/// A count of bytes, as "1.5 KB".
[[nodiscard]] std::string ToSizeSuffix(int64_t v, int decimalPlaces = 1);
/// "st", "nd", "rd" or "th"; empty below 1.
[[nodiscard]] std::string GetPositionSuffix(int rank);

} // namespace KVN::Common
