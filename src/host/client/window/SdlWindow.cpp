/*
 * Shows the client in an SDL window and turns the desktop's events into the engine's touches,
 * keys, text, focus changes and screen size. The exported function at the end builds the window,
 * and the window then makes the context, which keeps a bare pointer to it and so has to be
 * destroyed first. PumpEvents empties SDL's queue, and the two Handle methods sort the events and
 * feed them to Input, Application and Screen.
 */
#include "base/Exception.h"
#include "host/client/Window.h"
#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "platform/ui/input/Input.h"
#include "platform/ui/input/TouchKeyboard.h"

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <fmt/format.h>

namespace Host {
namespace {

using namespace Engine;

// Presses, drags and releases share this one touch id, so the engine sees them as a single touch.
constexpr int Finger = 0;

// Keys that the arithmetic in ToKeyCode does not cover. Left and right modifiers become one key,
// and the keypad's Enter becomes Return.
constexpr std::pair<SDL_Keycode, KeyCode> NamedKeys[] = {
    {SDLK_UP, KeyCode::UpArrow},       {SDLK_DOWN, KeyCode::DownArrow},    {SDLK_LEFT, KeyCode::LeftArrow},
    {SDLK_RIGHT, KeyCode::RightArrow}, {SDLK_HOME, KeyCode::Home},         {SDLK_END, KeyCode::End},
    {SDLK_PAGEUP, KeyCode::PageUp},    {SDLK_PAGEDOWN, KeyCode::PageDown}, {SDLK_KP_ENTER, KeyCode::Return},
    {SDLK_LSHIFT, KeyCode::Shift},     {SDLK_RSHIFT, KeyCode::Shift},      {SDLK_LCTRL, KeyCode::Control},
    {SDLK_RCTRL, KeyCode::Control},    {SDLK_LALT, KeyCode::Alt},          {SDLK_RALT, KeyCode::Alt}};

// SDL numbers keys up to Delete by their ASCII character, and the cast relies on KeyCode using the
// same numbers: SDLK_a is 97 and stays 97. F3 lies two past F1 in both enumerations. A key found
// nowhere gives None, which Handle drops.
KeyCode ToKeyCode(SDL_Keycode key) {
    if (key >= 0 && key <= SDLK_DELETE) {
        return static_cast<KeyCode>(key);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + key - SDLK_F1);
    }
    const auto named = std::ranges::find(NamedKeys, key, &std::pair<SDL_Keycode, KeyCode>::first);
    return named != std::end(NamedKeys) ? named->second : KeyCode::None;
}

// Answers the exception instead of throwing it, so that a caller can clean up before the throw
// while SDL's message is already copied.
Base::NotSupportedException Failure(std::string_view what) {
    return Base::NotSupportedException(fmt::format("{} ({}).", what, SDL_GetError()));
}

// Held touches and keys are let go before the engine hears of the lost focus, because their real
// releases may go to another window.
void SetFocused(bool focused) {
    if (!focused) {
        Input::FeedReleaseAll();
    }
    Application::NotifyFocus(focused);
    Application::NotifyPause(!focused);
}

class WindowContext final : public GlContext {
public:
    explicit WindowContext(SDL_Window* window) : m_Window(window), m_Context(SDL_GL_CreateContext(window)) {
        // A throw here skips the destructor, which is fine as there is no context to delete.
        if (!m_Context) {
            throw Failure("the display has no OpenGL ES 3");
        }
    }
    ~WindowContext() override { SDL_GL_DeleteContext(m_Context); }

    glm::ivec2 WindowSize() const override {
        glm::ivec2 size;
        SDL_GL_GetDrawableSize(m_Window, &size.x, &size.y);
        return size;
    }
    void SwapBuffers() override { SDL_GL_SwapWindow(m_Window); }

private:
    SDL_Window* m_Window;
    SDL_GLContext m_Context;
};

/// The window, drawn through SDL.
class SdlWindow final : public Window {
public:
    SdlWindow(const std::string& title, int width, int height);
    ~SdlWindow() override;

    std::unique_ptr<GlContext> CreateContext() override;
    void PumpEvents() override;

private:
    void Handle(const SDL_Event& event);
    void Handle(const SDL_WindowEvent& event);
    [[nodiscard]] glm::vec2 ToScreen(int x, int y) const;

    SDL_Window* m_Window = nullptr;
};

SdlWindow::SdlWindow(const std::string& title, int width, int height) {
    // Left to itself, SDL falls back on drivers that show nothing.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // On X11 the context then comes from EGL and not from GLX.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    // Otherwise SDL would catch SIGINT and SIGTERM and turn them into SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that brings the window to the front also counts as a touch.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        // The attributes must be set before the window is created, since SDL chooses the window's
        // pixel format by them.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        m_Window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    }
    if (!m_Window) {
        // The message is taken before SDL_Quit can disturb it. SDL is shut down here because the
        // destructor does not run when the constructor throws.
        const auto failure = Failure("no window could be opened");
        SDL_Quit();
        throw failure;
    }
    SDL_StartTextInput();
}

SdlWindow::~SdlWindow() {
    SDL_DestroyWindow(m_Window);
    SDL_Quit();
}

std::unique_ptr<GlContext> SdlWindow::CreateContext() {
    auto context = std::make_unique<WindowContext>(m_Window);
    // Fields take their text from the real keyboard.
    TouchKeyboard::SetSupported(false);
    return context;
}

void SdlWindow::PumpEvents() {
    for (SDL_Event event; SDL_PollEvent(&event);) {
        Handle(event);
    }
}

void SdlWindow::Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        return Application::Quit();
    case SDL_WINDOWEVENT:
        return Handle(event.window);
    case SDL_TEXTINPUT:
        return Input::FeedText(event.text.text);
    case SDL_MOUSEMOTION:
        // A finger cannot hover, so motion counts only while the left button is down.
        if (event.motion.state & SDL_BUTTON_LMASK) {
            Input::FeedTouch(Finger, TouchPhase::Moved, ToScreen(event.motion.x, event.motion.y));
        }
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT) {
            Input::FeedTouch(Finger, event.button.state == SDL_PRESSED ? TouchPhase::Began : TouchPhase::Ended,
                             ToScreen(event.button.x, event.button.y));
        }
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Typing a letter gives a key event here and a text event above. Auto-repeat arrives as
        // further presses and is passed on.
        if (const KeyCode key = ToKeyCode(event.key.keysym.sym); key != KeyCode::None) {
            Input::FeedKey(key, event.key.state == SDL_PRESSED);
        }
        return;
    default:
        return;
    }
}

void SdlWindow::Handle(const SDL_WindowEvent& event) {
    if (event.event == SDL_WINDOWEVENT_FOCUS_GAINED || event.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        return SetFocused(event.event == SDL_WINDOWEVENT_FOCUS_GAINED);
    }
    // A size of zero is ignored, so the screen keeps its last usable size.
    if (event.event != SDL_WINDOWEVENT_SIZE_CHANGED || event.data1 <= 0 || event.data2 <= 0) {
        return;
    }
    // Starts from the current configuration, so that its other fields survive the resize.
    DisplayConfig display = Screen::Display();
    display.Width = event.data1;
    display.Height = event.data2;
    Screen::Configure(display);
}

// SDL counts down from the top left, the screen up from the bottom left, and the half aims at the
// pixel's centre. In a 1280 x 720 window with a screen of that size, (0, 0) becomes (0.5, 719.5);
// with a 2560 x 1440 screen it becomes (1, 1439).
glm::vec2 SdlWindow::ToScreen(int x, int y) const {
    glm::ivec2 size;
    SDL_GetWindowSize(m_Window, &size.x, &size.y);
    return Vector2(x + 0.5f, size.y - y - 0.5f) / Vector2(size) * Screen::Size();
}

} // namespace
} // namespace Host

/// The module's one entry point, which Host::Window::Open looks up by name. Throws NotSupportedException.
extern "C" [[gnu::visibility("default")]] void KvnOpenWindow(const std::string& title, int width, int height,
                                                             std::unique_ptr<Host::Window>& window) {
    // If the constructor throws, the caller's pointer is left as it was.
    window = std::make_unique<Host::SdlWindow>(title, width, height);
}
