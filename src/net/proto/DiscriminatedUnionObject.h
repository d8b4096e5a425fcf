#pragma once

#include "base/Value.h"

#include <utility>

namespace KVN {

/// Holds whichever field of a one-of is set.
class DiscriminatedUnionObject {
public:
    DiscriminatedUnionObject() = default;
    DiscriminatedUnionObject(int fieldNumber, Base::Value value)
        : Object(std::move(value)), m_Discriminator(~fieldNumber) {}

    [[nodiscard]] bool Is(int fieldNumber) const noexcept { return m_Discriminator == ~fieldNumber; }

    /// Empties the holder if it holds that field.
    static void Reset(DiscriminatedUnionObject& holder, int fieldNumber) {
        if (holder.Is(fieldNumber)) {
            holder = {};
        }
    }

    Base::Value Object;

private:
    int m_Discriminator = 0; // The field number's complement, so that zero is no field.
};

} // namespace KVN
