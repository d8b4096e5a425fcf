/*
 * Turns bundle versions into text and back, and derives one from content by keeping the first 16
 * of the 32 bytes of its SHA-256.
 */
#include "platform/engine/assets/Hash128.h"

#include "base/codec/Encoding.h"
#include "base/crypto/Digest.h"

#include <algorithm>
#include <charconv>

namespace Engine {

Hash128 Hash128::Parse(std::string_view text) noexcept {
    Hash128 hash;
    if (text.size() != hash.Value.size() * 2) {
        return {};
    }
    for (const char* digits = text.data(); uint8_t& byte : hash.Value) {
        // Both characters must be used up: "4g" stops after one and gives no hash, as does "0x".
        if (std::from_chars(digits, digits + 2, byte, 16).ptr != digits + 2) {
            return {};
        }
        digits += 2;
    }
    return hash;
}

Hash128 Hash128::Compute(Base::ByteView content) {
    Hash128 hash;
    std::copy_n(Base::Sha256(content).begin(), hash.Value.size(), hash.Value.begin());
    return hash;
}

std::string Hash128::ToString() const {
    return Base::ToHex(Value);
}

} // namespace Engine
