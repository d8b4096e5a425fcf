#include "sdk/core/TargetStrings.h"

#include "base/crypto/Digest.h"

#include <array>
#include <cstdint>

namespace NYX::CommonUtil {
namespace {

/// Files and the chat domain are named with these letters, so nothing here may ever change.
std::string DeriveLetters(size_t firstByte, size_t count, char firstLetter) {
    constexpr std::array<uint8_t, 5> Seed{0x4B, 0x1D, 0x72, 0xC6, 0x39};
    constexpr int Letters = 26;
    const Base::Bytes digest = Base::Sha256(Seed);
    std::string text;
    for (size_t i = firstByte; i < firstByte + count; ++i) {
        text += static_cast<char>(firstLetter + (digest[i] ^ digest[digest.size() - 1 - i]) % Letters);
    }
    return text;
}

} // namespace

std::string GenerateTargetString() {
    return DeriveLetters(0, 3, 'A');
}

std::string GenerateLowTargetString() {
    return DeriveLetters(3, 3, 'a');
}

std::string GenerateFullTargetString() {
    return DeriveLetters(6, 7, 'A');
}

} // namespace NYX::CommonUtil
