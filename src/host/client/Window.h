#pragma once

#include "host/gl/GlContext.h"

#include <glm/vec2.hpp>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_WindowEvent;
union SDL_Event;

namespace Host {

/// The desktop's stand-in for a phone's screen: the mouse is a finger, and losing the focus pauses the application.
class Window {
public:
    /// Throws NotSupportedException when there is no display.
    Window(const std::string& title, int width, int height);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    /// The context must be closed before the window. Throws NotSupportedException.
    [[nodiscard]] std::unique_ptr<GlContext> CreateContext();
    /// Hands the engine what has happened since the last call.
    void PumpEvents();

private:
    void Handle(const SDL_Event& event);
    void Handle(const SDL_WindowEvent& event);
    [[nodiscard]] glm::vec2 ToScreen(int x, int y) const;

    SDL_Window* m_Window = nullptr;
};

} // namespace Host
