#include "host/client/Window.h"

#include "base/Exception.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <dlfcn.h>
#include <fmt/format.h>

namespace Host {
namespace {

/// The window lives in a module of its own, with SDL and the desktop's libraries behind it, so that a client without a
/// display never loads them. It lies beside the client's libraries, where the program's library path finds it.
constexpr const char* ModuleFile = "libkvn_host_window.so";
constexpr const char* EntryPoint = "KvnOpenWindow";

using OpenFunction = void(const std::string& title, int width, int height, std::unique_ptr<Window>& window);

bool HasDisplay() {
    return std::ranges::any_of(std::array{"DISPLAY", "WAYLAND_DISPLAY"}, [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    });
}

/// Loaded once, on the main thread, and kept for the life of the process.
OpenFunction& LoadModule() {
    static void* const s_Module = ::dlopen(ModuleFile, RTLD_NOW | RTLD_LOCAL);
    if (s_Module == nullptr) {
        throw Base::NotSupportedException(fmt::format("the window module could not be loaded ({}).", ::dlerror()));
    }
    static auto* const s_Open = reinterpret_cast<OpenFunction*>(::dlsym(s_Module, EntryPoint));
    if (s_Open == nullptr) {
        throw Base::NotSupportedException(fmt::format("the window module has no entry point {}.", EntryPoint));
    }
    return *s_Open;
}

} // namespace

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height) {
    if (!HasDisplay()) {
        throw Base::NotSupportedException("there is no display.");
    }
    std::unique_ptr<Window> window;
    LoadModule()(title, width, height, window);
    return window;
}

} // namespace Host
