#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace KVN {

/// A text builder that hands out its own buffer and appends numbers without allocating. The text is UTF-8; sizes,
/// capacities and indices count UTF-16 units. Bad ones throw ArgumentOutOfRangeException.
class TStringBuilder {
public:
    static constexpr int DefaultCapacity = 16;
    /// Default numbers of fraction digits.
    static constexpr unsigned FloatAccuracy = 3;
    static constexpr unsigned DoubleAccuracy = 9;
    /// Most digits written, on both sides of the point together.
    static constexpr int FloatMaxAccuracy = 7;
    static constexpr int DoubleMaxAccuracy = 15;
    /// Growing to this capacity or more is logged as an error.
    static constexpr int WarningCapacity = 8096;

    explicit TStringBuilder(int capacity) : TStringBuilder({}, 0, 0, capacity) {}
    explicit TStringBuilder(std::string_view value, int capacity = DefaultCapacity);
    TStringBuilder(std::string_view value, int startIndex, int length, int capacity);

    [[nodiscard]] int Size() const noexcept { return m_Size; }
    [[nodiscard]] int Capacity() const noexcept { return m_Capacity; }
    /// The buffer itself: it changes with the builder's next use, so copy what you keep.
    [[nodiscard]] const std::string& ToString() const noexcept { return m_Buffer; }

    void Clear() noexcept;
    void EnsureCapacity(int capacity);
    /// Gives the builder back to TStringBuilderCache, if it was lent from there.
    void Dispose();

    TStringBuilder& Append(char value) { return Append(std::string_view(&value, 1)); }
    TStringBuilder& Append(char16_t value);
    TStringBuilder& Append(std::string_view value);
    TStringBuilder& Append(const char* value) { return value ? Append(std::string_view(value)) : *this; }
    TStringBuilder& Append(std::string_view value, int startIndex, int length);
    TStringBuilder& Append(bool value) { return Append(value ? "true" : "false"); }

    template <std::integral T>
    TStringBuilder& Append(T value) {
        const auto bits = static_cast<uint64_t>(value);
        return AppendInteger(value < 0 ? 0 - bits : bits, value < 0, !std::same_as<T, uint8_t>);
    }

    /// Fixed-point, truncated and never rounded. `trimZero` drops the trailing zeros of a fraction that is not zero:
    /// 1.5 gives "1.5" but 2 gives "2.000". What has no 64-bit integer part is written as Base::ToText does.
    TStringBuilder& Append(float value, unsigned precision = FloatAccuracy, bool trimZero = true);
    TStringBuilder& Append(double value, unsigned precision = DoubleAccuracy, bool trimZero = true);

private:
    TStringBuilder& AppendInteger(uint64_t magnitude, bool negative, bool roomForSign);

    std::string m_Buffer;
    int m_Capacity = 0;
    int m_Size = 0;
};

} // namespace KVN
