#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Base {
class Value;
}

namespace KVN {

/// A three-part version. The operators compare GetVersionValue, as the servers do, so 1.0.100 == 1.1.0.
struct Version {
    int32_t high = 0;
    int32_t middle = 0;
    int32_t low = 0;

    Version() noexcept = default;
    /// Two or more numbers joined by dots; those after the third are dropped. Throws FormatException.
    explicit Version(std::string_view text);

    /// high * 10000 + middle * 100 + low, wrapping at 32 bits.
    [[nodiscard]] int32_t GetVersionValue() const noexcept;
    [[nodiscard]] std::string ToString() const;
    /// Part by part.
    [[nodiscard]] bool Equals(const Version& other) const noexcept;
    [[nodiscard]] bool Equals(const Base::Value& other) const;
    [[nodiscard]] size_t GetHashCode() const noexcept;

    bool operator==(const Version& other) const noexcept { return GetVersionValue() == other.GetVersionValue(); }
    auto operator<=>(const Version& other) const noexcept { return GetVersionValue() <=> other.GetVersionValue(); }
    auto operator<=>(std::string_view text) const { return *this <=> Version(text); }
};

} // namespace KVN
