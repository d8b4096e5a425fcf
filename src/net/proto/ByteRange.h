/*
 * Cuts out the part of a span that an offset and a length name, and throws if either falls outside
 * it.
 */
#pragma once

#include "base/Exception.h"

#include <span>

namespace KVN::Detail {

/// A part of a caller's array, checked.
template <class Byte>
[[nodiscard]] std::span<Byte> ByteRange(std::span<Byte> buffer, int offset, int length) {
    if (offset < 0 || static_cast<size_t>(offset) > buffer.size()) {
        throw Base::ArgumentOutOfRangeException("Offset must be within the buffer\nParameter name: offset");
    }
    buffer = buffer.subspan(static_cast<size_t>(offset));
    // Measured against what is left after the offset, so no sum can overflow: with 10 bytes and
    // offset 8, length 2 passes and 3 throws.
    if (length < 0 || static_cast<size_t>(length) > buffer.size()) {
        throw Base::ArgumentOutOfRangeException(
            "Length must be non-negative and within the buffer\nParameter name: length");
    }
    return buffer.first(static_cast<size_t>(length));
}

} // namespace KVN::Detail
