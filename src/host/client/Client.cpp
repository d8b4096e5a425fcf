#include "host/client/Client.h"

#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "base/text/Escape.h"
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
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <malloc.h>
#include <optional>
#include <sys/file.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace Host {
namespace {

using namespace Engine;
namespace fs = std::filesystem;

std::atomic<bool> s_Interrupted = false;
/// When the signal that asks the client to quit came, on the monotonic clock, in nanoseconds; 0 before one came.
std::atomic<int64_t> s_InterruptedAt = 0;

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

/// Called in a signal handler: only what is safe there.
void OnInterrupt(int) {
    int64_t none = 0;
    s_InterruptedAt.compare_exchange_strong(none, MonotonicNanoseconds());
    s_Interrupted = true;
}

using DataFolderLock = std::unique_ptr<int, void (*)(int*)>;

/// The player's folders are the client's own, and one that it may not enter or change would stop every start, so
/// their rights are mended before anything opens them. What they hold cannot be taken again: a link to another disk
/// is followed, and a file in the place of either is moved aside, never deleted. Adds the lines to log to `said`.
void ReclaimFolder(const fs::path& folder, std::vector<std::string>& said) {
    if (std::string done = Base::Directory::Reclaim(folder); !done.empty()) {
        said.push_back(std::move(done));
    }
}

/// Two clients over one data folder would write the same downloads and files over each other: the first to start holds
/// this lock until it ends, and the kernel lets it go however the process ends. The lock is the folder's own, so that
/// no file of its own can be left behind damaged, unreadable or with a folder in its place. Null when another holds
/// it. A file system that takes no locks, as some network folders, cannot keep a second client out; that is said in
/// `unlocked` and the start goes on, rather than no start ever getting through there.
DataFolderLock LockDataFolder(const fs::path& data, std::string& unlocked) {
    const int descriptor = open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        Base::ThrowFileError(errno, data);
    }
    DataFolderLock held(new int(descriptor), [](int* held) {
        close(*held);
        delete held;
    });
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        return held;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        return {nullptr, [](int*) {}};
    }
    if (Base::LocksUnsupported(error)) {
        unlocked = fmt::format("The data folder {} cannot be locked ({}): nothing keeps a second client out of it.",
                               data.string(), std::strerror(error));
        return held;
    }
    Base::ThrowFileError(error, data);
}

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
        std::signal(signal, &OnInterrupt);
    }
    try {
        const fs::path data = fs::absolute(options.DataDir);
        fs::create_directories(data.parent_path());
        std::vector<std::string> reclaimed;
        // The lock is the data folder's own, which must stand to be locked; all else in it is mended only once the
        // folder is held, so that a second client changes nothing of a folder that another holds.
        ReclaimFolder(data, reclaimed);
        std::string unlocked;
        const auto lock = LockDataFolder(data, unlocked);
        if (!lock) {
            fmt::print(stderr, "kvn-client: another client is using the data folder {}\n", data.string());
            return DataFolderInUse;
        }
        ReclaimFolder(data / "files", reclaimed);
        ConfigureEngine(options);
        for (const std::string& line : reclaimed) {
            Log::Warning(line);
        }
        if (!unlocked.empty()) {
            Log::Warning(unlocked);
        }
        const std::unique_ptr<Window> window = OpenDisplay(options);
        // From the request to quit, a signal's or the game's, to the end of shutdown: what a player waits for once
        // they have asked, which the process's own exit (a sanitizer's checks among it) does not add to.
        std::optional<int64_t> quitAskedAt;
        const Base::ScopeExit shutDown([&] {
            LogExceptions(Application::Shutdown);
            GraphicsDevice::Install(nullptr);
            if (quitAskedAt) {
                fmt::print("Quit in {:.3f} s\n", static_cast<double>(MonotonicNanoseconds() - *quitAskedAt) / 1e9);
            }
        });
        const auto script = options.Input.empty() ? nullptr : std::make_unique<InputScript>(options.Input);
        launch();
        RunFrames(window.get(), script.get(), options.Frames);
        const int64_t interruptedAt = s_InterruptedAt;
        quitAskedAt = interruptedAt != 0 ? interruptedAt : MonotonicNanoseconds();
        if (!options.Screenshot.empty()) {
            Base::File::WriteAtomic(fs::absolute(options.Screenshot), Rendering::CaptureScreen()->EncodePng());
        }
        return Application::ExitCode();
    } catch (const std::exception& error) {
        // The reason may name what downloaded content or a peer sent.
        fmt::print(stderr, "kvn-client: {}\n", Base::EscapedLines(error.what()));
        return EXIT_FAILURE;
    }
}

} // namespace Host
