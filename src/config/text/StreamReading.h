// Base::BinaryReader's encodings, for data that stays in its stream. Reading past the end throws EndOfStreamException.
#pragma once

#include "base/io/Stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

namespace KVN::StreamReading {

template <class T>
    requires std::is_arithmetic_v<T>
void ReadArray(Base::Stream& stream, std::span<T> values) {
    stream.ReadExactly({reinterpret_cast<uint8_t*>(values.data()), values.size_bytes()});
}

/// A bool is one byte.
template <class T>
T Read(Base::Stream& stream) {
    std::conditional_t<std::is_same_v<T, bool>, uint8_t, T> value{};
    ReadArray(stream, std::span<decltype(value)>(&value, 1));
    return static_cast<T>(value);
}

/// Answers `count` if that many items can follow. Throws InvalidDataException when it is negative.
size_t CheckCount(const Base::Stream& stream, int64_t count, size_t itemSize = 1);
/// The byte count that precedes a text, checked likewise.
size_t ReadStringLength(Base::Stream& stream);
std::string ReadString(Base::Stream& stream);

} // namespace KVN::StreamReading
