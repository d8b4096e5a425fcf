#pragma once

#include "base/Bytes.h"

#include <memory>

namespace Engine {

/// A view of bytes that keeps them in memory. Copies share them; any thread may read.
struct SharedBytes {
    Base::ByteView View;
    std::shared_ptr<const void> Owner;

    [[nodiscard]] static SharedBytes Own(Base::Bytes bytes) {
        const auto owner = std::make_shared<const Base::Bytes>(std::move(bytes));
        return {*owner, owner};
    }
};

} // namespace Engine
