/*
 * Turns bytes into hexadecimal or Base64 text and back; the decoders check their input and throw
 * FormatException rather than return a partial result.
 */
#include "base/codec/Encoding.h"

#include "base/Numeric.h"
#include "base/text/Strings.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <openssl/evp.h>

namespace Base {

std::string ToHex(ByteView bytes) {
    return fmt::format("{:02x}", fmt::join(bytes, ""));
}

std::string ToHexUpper(ByteView bytes) {
    return fmt::format("{:02X}", fmt::join(bytes, ""));
}

Bytes FromHex(std::string_view text) {
    Bytes bytes;
    for (; !text.empty(); text.remove_prefix(2)) {
        // The size test comes first, so an odd last digit is not read past. Both characters must
        // be consumed: "1g" stops after one and throws.
        if (text.size() < 2 || std::from_chars(&text[0], &text[0] + 2, bytes.emplace_back(), 16).ptr != &text[0] + 2) {
            throw FormatException("The input is not a valid hexadecimal string.");
        }
    }
    return bytes;
}

std::string ToBase64(ByteView bytes) {
    // Every three bytes, or a shorter rest, make four characters: 4 bytes give 8. EVP_EncodeBlock
    // also writes a closing NUL, which lands on the string's own terminator.
    std::string text((bytes.size() + 2) / 3 * 4, '\0');
    EVP_EncodeBlock(reinterpret_cast<uint8_t*>(text.data()), bytes.data(), CheckedCast<int>(bytes.size()));
    return text;
}

Bytes FromBase64(std::string_view text) {
    std::string compact(text);
    std::erase_if(compact, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    const std::string_view digits = TrimEnd(compact, "=");
    const size_t padding = compact.size() - digits.size();
    const auto isDigit = [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '+' || c == '/'; };
    if (compact.size() % 4 != 0 || padding > 2 || !std::ranges::all_of(digits, isDigit)) {
        throw FormatException("The input is not a valid Base-64 string.");
    }
    // EVP_DecodeBlock counts padding as zero bytes, so "TQ==" fills 3 bytes and the resize leaves
    // 1.
    Bytes bytes(compact.size() / 4 * 3);
    EVP_DecodeBlock(bytes.data(), AsBytes(compact).data(), CheckedCast<int>(compact.size()));
    bytes.resize(bytes.size() - padding);
    return bytes;
}

} // namespace Base
