#pragma once

#include "base/Value.h"
#include "platform/engine/Component.h"

#include <string>
#include <utility>

namespace KVN {

/// Lets a developer watch any object in a scene: its text form is the object's.
class ObjectDebugMonitor final : public Engine::Component {
public:
    void SetTarget(Base::Value cachePool) { m_Target = std::move(cachePool); }
    /// An object speaks through its reflected "ToString", if it has one.
    [[nodiscard]] std::string ToString() const;

private:
    Base::Value m_Target;
};

} // namespace KVN
