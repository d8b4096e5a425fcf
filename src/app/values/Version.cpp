/*
 * Reads a dotted version text and folds its parts into one number, which serves for ordering and
 * hashing, while Equals compares the parts themselves.
 */
#include "app/values/Version.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"

#include <vector>

namespace KVN {

Version::Version(std::string_view text) {
    const std::vector<std::string> pieces = Base::Split(text, '.');
    std::vector<int32_t> parts;
    for (const std::string& piece : pieces) {
        if (const std::optional<int32_t> part = Base::TryParse<int32_t>(piece)) {
            parts.push_back(*part);
        }
    }
    // A piece that is no number was skipped above, so unequal counts reveal it: "1.x.3" leaves two
    // parts from three pieces and throws.
    if (parts.size() < 2 || parts.size() != pieces.size()) {
        throw Base::FormatException("Illegal version string.");
    }
    high = parts[0];
    middle = parts[1];
    low = parts.size() > 2 ? parts[2] : 0;
}

// Unsigned arithmetic lets large parts wrap, where signed overflow would be undefined. 1.2.3 gives
// 10203.
int32_t Version::GetVersionValue() const noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(high) * 10000 + static_cast<uint32_t>(middle) * 100 +
                                static_cast<uint32_t>(low));
}

std::string Version::ToString() const {
    return Base::Format("{0}.{1}.{2}", high, middle, low);
}

bool Version::Equals(const Version& other) const noexcept {
    return high == other.high && middle == other.middle && low == other.low;
}

bool Version::Equals(const Base::Value& other) const {
    const auto* version = other.ObjectAs<Version>();
    return version && Equals(*version);
}

// Versions with equal parts hash alike. 1.0.100 and 1.1.0 also share 10100, though Equals tells
// them apart.
size_t Version::GetHashCode() const noexcept {
    return static_cast<size_t>(GetVersionValue());
}

} // namespace KVN
