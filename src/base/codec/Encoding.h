#pragma once

#include "base/Bytes.h"

#include <string>

namespace Base {

[[nodiscard]] std::string ToHex(ByteView bytes);
[[nodiscard]] std::string ToHexUpper(ByteView bytes);
/// Takes either case. Throws FormatException.
[[nodiscard]] Bytes FromHex(std::string_view text);

[[nodiscard]] std::string ToBase64(ByteView bytes);
/// Skips white space and needs the padding. Throws FormatException.
[[nodiscard]] Bytes FromBase64(std::string_view text);

} // namespace Base
