#pragma once

#include "base/Bytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace KVN {

/// Objects as plain data, stored in the [MS-NRBF] format. Reading one creates nothing that the file names.
struct ObjectGraph {
    /// Refers to a node by its index, so nodes can be shared and form cycles.
    struct Link {
        size_t Index = 0;
    };
    /// A primitive with no counterpart here (character, decimal, time), as it lies in the file.
    struct Opaque {
        uint8_t Type = 0;
        std::string Raw;
    };
    using Item = std::variant<std::monostate, Link, bool, uint8_t, int8_t, int16_t, uint16_t, int32_t, uint32_t,
                              int64_t, uint64_t, float, double, Opaque>;

    struct Class {
        std::string Name;
        std::vector<std::string> Members;
    };
    enum class Kind { Undefined, Text, Record, Array };
    struct Node {
        Kind Is = Kind::Undefined;
        std::string Text;
        std::shared_ptr<const Class> Type;
        /// An array's elements, or a record's members in the order of its class.
        std::vector<Item> Items;
    };

    /// The first is the root.
    std::vector<Node> Nodes;

    /// Throws InvalidDataException, EndOfStreamException or FormatException. Arrays have one dimension.
    [[nodiscard]] static ObjectGraph Read(Base::ByteView bytes);
    [[nodiscard]] Base::Bytes Write() const;
};

} // namespace KVN
