#pragma once

#include "base/async/Routine.h"

#include <memory>
#include <utility>

namespace Base {

/// Something that a routine can wait for: `co_yield UntilDone(request);`.
class IYieldObject {
public:
    virtual ~IYieldObject() = default;
    [[nodiscard]] virtual bool IsDone() = 0;
};

/// Keeps the object alive during the wait. No object is a wait of one frame.
[[nodiscard]] inline WaitFor UntilDone(std::shared_ptr<IYieldObject> object) {
    return {[object = std::move(object)] { return !object || object->IsDone(); }};
}

} // namespace Base
