#pragma once

#include <glm/vec2.hpp>
#include <memory>

namespace Host {

/// An OpenGL ES 3 context that is current on the main thread for as long as it lives.
class GlContext {
public:
    virtual ~GlContext() = default;

    /// Opens a context that needs no display. Throws NotSupportedException when the machine has none.
    [[nodiscard]] static std::unique_ptr<GlContext> OpenHeadless();

    /// In pixels; zero without a window.
    [[nodiscard]] virtual glm::ivec2 WindowSize() const { return {0, 0}; }
    virtual void SwapBuffers() {}
};

} // namespace Host
