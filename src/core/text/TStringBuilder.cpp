/*
 * Builds text as UTF-8 bytes while keeping its size and capacity in UTF-16 units, so the two
 * counts must be updated along with the buffer. Numbers, single units and substrings are first
 * turned into UTF-8 and then pass through Append(std::string_view), which does the counting and
 * growing. Range checks also work in UTF-16 units, and run before the text is touched.
 */
#include "core/text/TStringBuilder.h"

#include "base/Numeric.h"
#include "base/text/Utf.h"
#include "core/log/D.h"
#include "core/text/StringBuilderCache.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace KVN {
namespace {

void Require(bool condition, std::string_view parameter, std::string_view key) {
    if (!condition) {
        throw Base::ArgumentOutOfRangeException(Base::Format("{0}\nParameter name: {1}", key, parameter));
    }
}

int UnitCount(std::string_view text) {
    return Base::CheckedCast<int>(Base::Utf16Length(text));
}

void CheckRange(std::string_view value, int startIndex, int length) {
    Require(length >= 0, "length", "ArgumentOutOfRange_MustBeNonNegNum");
    Require(startIndex >= 0, "startIndex", "ArgumentOutOfRange_StartIndex");
    // Subtracting avoids the overflow that startIndex + length could cause. For "abcd", start 3
    // and length 2 fail because 3 > 2, while start 4 with length 0 passes.
    Require(startIndex <= UnitCount(value) - length, "length", "ArgumentOutOfRange_IndexLength");
}

/// 0 for a negative exponent.
int64_t PowerOfTen(int exponent) {
    int64_t power = exponent < 0 ? 0 : 1;
    while (exponent-- > 0) {
        power *= 10;
    }
    return power;
}

int DigitCount(int64_t value) {
    return static_cast<int>(fmt::format_int(value).size());
}

template <class Real>
TStringBuilder& AppendReal(TStringBuilder& builder, Real value, unsigned precision, bool trimZero, int maxDigits) {
    const Real magnitude = std::abs(value);
    const std::optional<int64_t> whole = Base::TryCast<int64_t>(magnitude);
    if (!whole) {
        return builder.Append(Base::ToText(value));
    }
    // The whole part uses up digits first, so this can be negative: 12345678 as a float leaves -1
    // places, the scale becomes 0 and the text is "12345678.0". The digit limit also keeps the
    // scaled value well within 64 bits.
    const auto places = static_cast<int>(std::min<int64_t>(precision, maxDigits - DigitCount(*whole)));
    const int64_t scale = PowerOfTen(places);
    int64_t fraction = static_cast<int64_t>(magnitude * static_cast<Real>(scale)) - *whole * scale;
    // Counted before trimming. For 1.25 with three places the fraction is 250, so no zeros are
    // needed; counted after trimming to 25, one zero would give "1.025". For 2.0625 the fraction
    // is 62, and one zero gives "2.062".
    const int zeros = std::max(places - DigitCount(fraction), 0);
    // Without the test for zero this loop would never end, as 0 % 10 is 0.
    while (trimZero && fraction != 0 && fraction % 10 == 0) {
        fraction /= 10;
    }
    fmt::memory_buffer text;
    // The sign is written separately because the whole part of -0.5 is 0, which carries none.
    fmt::format_to(std::back_inserter(text), "{}{}.{:0<{}}{}", value < 0 ? "-" : "", *whole, "", zeros, fraction);
    return builder.Append(std::string_view(text.data(), text.size()));
}

} // namespace

TStringBuilder::TStringBuilder(std::string_view value, int capacity)
    : TStringBuilder(value, 0, UnitCount(value), capacity) {}

TStringBuilder::TStringBuilder(std::string_view value, int startIndex, int length, int capacity) {
    Require(capacity >= 0, "capacity", "ArgumentOutOfRange_MustBePositive");
    CheckRange(value, startIndex, length);
    m_Capacity = std::max({capacity, DefaultCapacity, length});
    m_Buffer.reserve(m_Capacity);
    Append(value, startIndex, length);
}

void TStringBuilder::Clear() noexcept {
    m_Buffer.clear();
    m_Size = 0;
}

void TStringBuilder::EnsureCapacity(int capacity) {
    if (m_Capacity >= capacity) {
        return;
    }
    // At least doubles, so repeated short appends rarely grow: 16 becomes 32 when 17 is needed,
    // but 100 when 100 is needed. Saturation keeps the doubling from overflowing.
    const int grown = std::max(Base::SaturatingCast<int>(int64_t{m_Capacity} * 2), capacity);
    if (grown >= WarningCapacity) {
        D::Error("TStringBuilder ensureCapacity value = {0}", grown);
    }
    m_Buffer.reserve(grown);
    m_Capacity = grown;
}

// The release must stay strict: a lax one would adopt an unknown builder through a pointer that
// does not keep it alive.
void TStringBuilder::Dispose() {
    // A strict release goes by identity alone, so a pointer that owns nothing will do.
    TStringBuilderCache::Release({std::shared_ptr<void>(), this}, true);
}

TStringBuilder& TStringBuilder::Append(char16_t value) {
    constexpr size_t SurrogateBytes = 3;
    std::u16string units(1, value);
    // The second half of a pair joins the first, which was appended on its own.
    if (Base::IsLowSurrogate(value) && m_Buffer.size() >= SurrogateBytes) {
        // A lone surrogate takes three bytes. For D83D followed by DE00, the first is read back
        // and removed, and the size drops by one; the pair is then appended as one four-byte
        // character counting two units.
        const size_t start = m_Buffer.size() - SurrogateBytes;
        size_t position = start;
        if (const char32_t last = Base::NextCodePoint(m_Buffer, position); Base::IsHighSurrogate(last)) {
            units.insert(units.begin(), static_cast<char16_t>(last));
            m_Buffer.resize(start);
            --m_Size;
        }
    }
    return Append(Base::ToUtf8(units));
}

TStringBuilder& TStringBuilder::Append(std::string_view value) {
    // Worked out in 64 bits and before the buffer changes, so a failing cast leaves text and size
    // in step.
    const int size = Base::CheckedCast<int>(int64_t{m_Size} + UnitCount(value));
    // Before any growth, because the text may be a part of this very buffer.
    m_Buffer.append(value);
    m_Size = size;
    EnsureCapacity(size);
    return *this;
}

TStringBuilder& TStringBuilder::Append(std::string_view value, int startIndex, int length) {
    CheckRange(value, startIndex, length);
    // The lengths agree only for pure ASCII, where unit indices are byte offsets. In "éa", index 1
    // is the "a", but byte 1 lies inside the "é".
    if (Base::Utf16Length(value) == value.size()) {
        return Append(value.substr(startIndex, length));
    }
    return Append(Base::ToUtf8(Base::ToUtf16(value).substr(startIndex, length)));
}

TStringBuilder& TStringBuilder::Append(float value, unsigned precision, bool trimZero) {
    return AppendReal(*this, value, precision, trimZero, FloatMaxAccuracy);
}

TStringBuilder& TStringBuilder::Append(double value, unsigned precision, bool trimZero) {
    return AppendReal(*this, value, precision, trimZero, DoubleMaxAccuracy);
}

TStringBuilder& TStringBuilder::AppendInteger(uint64_t magnitude, bool negative, bool roomForSign) {
    const fmt::format_int digits(magnitude);
    // Grows once for sign and digits together. The sign's place is reserved for positive numbers
    // too: at size 14, appending 42 asks for 17.
    EnsureCapacity(m_Size + static_cast<int>(digits.size()) + roomForSign);
    if (negative) {
        Append('-');
    }
    return Append(std::string_view(digits.data(), digits.size()));
}

} // namespace KVN
