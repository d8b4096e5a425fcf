#pragma once

#include "base/Bytes.h"
#include "base/Exception.h"

#include <cstdint>
#include <optional>
#include <string>

namespace KVN {

/// A bit set that counts what Set changes, and can drop its bytes once it is full. A bit beyond the last byte throws
/// IndexOutOfRangeException.
class BitMap {
public:
    /// Lowest bit first. Absent once CheckMax has found the set full.
    std::optional<Base::Bytes> Map;
    int64_t Num = 0;
    int64_t MaxNum = 0;

    /// The bits that are already set are not counted.
    explicit BitMap(Base::Bytes data) : Map(std::move(data)), MaxNum(BitCount()) {}
    explicit BitMap(int64_t len) : Map(Base::Bytes(ByteCount(len))), MaxNum(len) {}

    [[nodiscard]] bool Get(int64_t i) const {
        if (i < 0 || i >= BitCount()) {
            throw Base::IndexOutOfRangeException("The bit lies outside the map.");
        }
        return !Map || ((*Map)[static_cast<size_t>(i / 8)] >> (i % 8) & 1) != 0;
    }
    void Set(int64_t i, bool v) {
        if (Get(i) == v) {
            return;
        }
        if (!Map) {
            Map = GenAllTrueByMaxNum(MaxNum);
            return Set(i, v);
        }
        (*Map)[static_cast<size_t>(i / 8)] ^= static_cast<uint8_t>(1 << (i % 8));
        Num += v ? 1 : -1;
    }
    bool CheckMax() noexcept {
        if (Num >= MaxNum) {
            Map.reset();
        }
        return Num >= MaxNum;
    }
    /// Gives a set without a size that of its bytes.
    void Fix() {
        if (MaxNum <= 0) {
            MaxNum = BitCount();
            CheckMax();
        }
    }
    [[nodiscard]] std::string ToString() const {
        std::string text;
        for (const uint8_t byte : Map ? *Map : GenAllTrueByMaxNum(MaxNum)) {
            text += std::to_string(byte) + ",";
        }
        return text;
    }

    [[nodiscard]] static Base::Bytes GenAllTrueByMaxNum(int64_t max) {
        Base::Bytes bytes(ByteCount(max), UINT8_MAX);
        if (max % 8 != 0) {
            bytes.back() = static_cast<uint8_t>((1 << (max % 8)) - 1);
        }
        return bytes;
    }

private:
    static size_t ByteCount(int64_t bits) {
        if (bits < 0) {
            throw Base::ArgumentOutOfRangeException("A bit map cannot have a negative length.");
        }
        return static_cast<size_t>(bits / 8 + (bits % 8 != 0 ? 1 : 0));
    }
    [[nodiscard]] int64_t BitCount() const { return static_cast<int64_t>(Map ? Map->size() : ByteCount(MaxNum)) * 8; }
};

} // namespace KVN
