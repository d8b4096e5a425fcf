#include "host/client/Client.h"

#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "host/DesktopFonts.h"
#include "host/client/InputScript.h"
#include "host/client/Window.h"
#include "host/gl/GlDevice.h"
#include "host/simulated/Install.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Features.h"
#include "host/simulated/studio/SdkCore.h"
#include "host/video/FfmpegDecoder.h"
#include "platform/RegisterTypes.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/engine/MemoryUsage.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Rendering.h"
#include "platform/ui/text/Font.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fmt/format.h>
#include <malloc.h>
#include <thread>

namespace Host {
namespace {

using namespace Engine;
namespace fs = std::filesystem;

std::atomic<bool> s_Interrupted = false;

MemoryUsage MeasureHeap() {
    const auto heap = mallinfo2();
    return {
        .Allocated = heap.uordblks + heap.hblkhd, .Reserved = heap.arena + heap.hblkhd, .SmallObjects = heap.uordblks};
}

void ConfigureEngine(const Options& options) {
    const fs::path app = fs::absolute(options.AppDir), data = fs::absolute(options.DataDir);
    RegisterTypes();
    Application::Configure({.DataPath = app / "data",
                            .PackagePath = app / "package",
                            .PersistentDataPath = data / "files",
                            .TemporaryCachePath = data / "cache",
                            .LaunchUrl = options.Url,
                            .CommandLine = options.CommandLine});
    Screen::Configure({.Width = options.Width, .Height = options.Height});
    Font::SetDefaultFiles(DesktopFonts());
    MemoryUsage::Source = &MeasureHeap;
    Simulated::Install();
    if (!options.AndroidId.empty()) {
        Simulated::SetAndroidId(options.AndroidId);
    }
    // There is no native view for the loading video. It never starts, so the logo screen keeps its background.
    Simulated::ScriptResult(Simulated::AnimManagerClass, "playAnim", {});
    Application::PauseChanged.Add([](bool paused) { Simulated::SetForeground(!paused); });
    InstallFfmpegDecoder();
}

/// Null when running headless.
std::unique_ptr<Window> OpenDisplay(const Options& options) {
    if (!options.Headless) {
        try {
            auto window = Window::Open(Application::ProductName(), options.Width, options.Height);
            InstallGlDevice(window->CreateContext());
            return window;
        } catch (const Base::NotSupportedException& error) {
            Log::Info(fmt::format("Running headless: {}", error.Message()));
        }
    }
    if (!options.Screenshot.empty()) {
        InstallGlDevice(GlContext::OpenHeadless());
    }
    return nullptr;
}

std::chrono::nanoseconds FramePeriod() {
    const int rate = Time::TargetFrameRate() > 0 ? Time::TargetFrameRate() : Screen::Display().RefreshRate;
    return std::chrono::nanoseconds(std::chrono::seconds(1)) / rate;
}

void RunFrames(Window* window, InputScript* script, std::optional<int> limit) {
    while (!Application::IsQuitRequested() && !s_Interrupted && (!limit || Time::FrameCount() < *limit)) {
        const auto start = std::chrono::steady_clock::now();
        if (window) {
            window->PumpEvents();
        }
        if (script) {
            script->Pump();
        }
        FrameLoop::RunFrame();
        Rendering::Present();
        std::this_thread::sleep_until(start + FramePeriod());
    }
}

} // namespace

int RunClient(const Options& options, const std::function<void()>& launch) {
    for (int signal : {SIGINT, SIGTERM}) {
        std::signal(signal, [](int) { s_Interrupted = true; });
    }
    try {
        ConfigureEngine(options);
        const std::unique_ptr<Window> window = OpenDisplay(options);
        const Base::ScopeExit shutDown([] {
            LogExceptions(Application::Shutdown);
            GraphicsDevice::Install(nullptr);
        });
        const auto script = options.Input.empty() ? nullptr : std::make_unique<InputScript>(options.Input);
        launch();
        RunFrames(window.get(), script.get(), options.Frames);
        if (!options.Screenshot.empty()) {
            Base::File::WriteAtomic(fs::absolute(options.Screenshot), Rendering::CaptureScreen()->EncodePng());
        }
        return Application::ExitCode();
    } catch (const std::exception& error) {
        fmt::print(stderr, "kvn-client: {}\n", error.what());
        return EXIT_FAILURE;
    }
}

} // namespace Host
