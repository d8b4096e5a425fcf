#pragma once

#include <utility>

namespace Base {

/// Runs an action when its scope ends, however it ends.
template <class F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F action) : m_Action(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { m_Action(); }

private:
    F m_Action;
};

} // namespace Base
