#pragma once

#include "host/gl/GlContext.h"

#include <memory>
#include <string>

namespace Host {

/// The desktop's stand-in for a phone's screen: the mouse is a finger, and losing the focus pauses the application.
class Window {
public:
    /// Throws NotSupportedException when there is no display, or no window can be opened on it.
    [[nodiscard]] static std::unique_ptr<Window> Open(const std::string& title, int width, int height);

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    /// The context must be closed before the window. Throws NotSupportedException.
    [[nodiscard]] virtual std::unique_ptr<GlContext> CreateContext() = 0;
    /// Hands the engine what has happened since the last call.
    virtual void PumpEvents() = 0;
};

} // namespace Host
