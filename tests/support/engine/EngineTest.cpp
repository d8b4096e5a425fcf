#include "support/engine/EngineTest.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "host/DesktopFonts.h"
#include "platform/RegisterTypes.h"
#include "platform/engine/Application.h"
#include "platform/engine/Guarded.h"
#include "platform/engine/PeriodicTimer.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/Asset.h"
#include "platform/render/Sprite.h"
#include "platform/ui/input/Input.h"
#include "platform/ui/input/TouchKeyboard.h"
#include "platform/ui/text/Font.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <span>

namespace Testing {
namespace {

using namespace std::chrono_literals;
using Engine::LogType;
using Seconds = std::chrono::duration<double>;

/// The engine's own step of fixed updates.
constexpr float DefaultFixedDeltaTime = 0.02f;

/// Where the calendar stands when each test begins.
constexpr std::chrono::system_clock::time_point CalendarAtStart = std::chrono::sys_days(2024y / 6 / 15) + 12h;

struct ManualClock final : Engine::Clock {
    std::atomic<std::chrono::nanoseconds> Now{};
    std::atomic<std::chrono::system_clock::time_point> UtcAtStart{CalendarAtStart};

    std::chrono::nanoseconds Elapsed() const override { return Now; }
    std::chrono::system_clock::time_point UtcNow() const override { return UtcAtStart.load() + Now.load(); }
};

ManualClock& TheClock() {
    static Base::Immortal<ManualClock> s_Clock;
    return *s_Clock;
}

struct Captured {
    std::vector<LogEntry> Entries;
};

Engine::Guarded<Captured>& TheLog() {
    static Base::Immortal<Engine::Guarded<Captured>> s_Log;
    return *s_Log;
}

void Capture(const std::string& message, const std::string& stack, LogType type) {
    TheLog().Edit([&](Captured& log) { log.Entries.push_back({type, message, stack}); });
}

std::vector<std::string> MessagesWhere(const std::function<bool(const LogEntry&)>& wanted) {
    std::vector<std::string> messages;
    for (const LogEntry& entry : EngineTest::LogEntries()) {
        if (wanted(entry)) {
            messages.push_back(entry.Message);
        }
    }
    return messages;
}

/// The first line of a thread's stat file, or nothing for a thread that has ended. Read with the system's calls alone,
/// as a paced step reads every thread's on every frame.
std::string_view ThreadStat(int task, const char* thread, std::span<char> buffer) {
    const int file = openat(task, thread, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return {};
    }
    const ssize_t read = ::read(file, buffer.data(), buffer.size());
    close(file);
    const std::string_view text(buffer.data(), read > 0 ? static_cast<size_t>(read) : 0);
    return text.substr(0, text.find('\n'));
}

/// The kernel counts a thread that only waits for a processor as running, which is what matters on a loaded machine.
EngineTest::OtherThreads LookAtOtherThreads() {
    using OtherThreads = EngineTest::OtherThreads;
    OtherThreads found = OtherThreads::None;
    const std::string self = std::to_string(gettid());
    DIR* const tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return found;
    }
    const Base::ScopeExit closeTasks([tasks] { closedir(tasks); });
    std::array<char, 1024> buffer{};
    while (const dirent* thread = readdir(tasks)) {
        const std::string_view name(thread->d_name);
        if (name == "." || name == ".." || name == self) {
            continue;
        }
        const std::string stat = std::string(name) + "/stat";
        const std::string_view status = ThreadStat(dirfd(tasks), stat.c_str(), buffer);
        if (status.find(") R ") != std::string_view::npos || status.find(") D ") != std::string_view::npos) {
            return OtherThreads::Busy;
        }
        found = OtherThreads::Asleep;
    }
    return found;
}

/// Settings and data records are loaded once and kept for the run, so a later test in the same process would go on with
/// the record an earlier one loaded from its own folder and then changed. Unloaded, each is read again from the new
/// test's folder on first use, as in a process of its own.
void UnloadEarlierRecords() {
    for (const Engine::Ref<Engine::DataAsset>& record : Engine::AllObjectsOfType<Engine::DataAsset>()) {
        if (!Engine::AssetPathOf(*record).empty()) {
            Engine::UnloadAsset(record.Get());
        }
    }
}

/// A process starts with no object: those an earlier test made, and the timers, routines and handlers they keep, go
/// before this test begins.
void DestroyEarlierObjects() {
    std::vector<Engine::Ref<Engine::SceneObject>> roots = Engine::Scene::Persistent()->Roots();
    for (const Engine::Ref<Engine::Scene>& scene : Engine::Scene::All()) {
        std::ranges::copy(scene->Roots(), std::back_inserter(roots));
    }
    for (const Engine::Ref<Engine::SceneObject>& root : roots) {
        if (root) {
            Engine::DestroyImmediate(root);
        }
    }
}

/// An atlas stays registered under its tag for as long as it lives, and a packed sprite of a later test with the same
/// tag would find it in place of its own.
void DestroyEarlierAtlases() {
    for (const Engine::Ref<Engine::SpriteAtlas>& atlas : Engine::AllObjectsOfType<Engine::SpriteAtlas>()) {
        Engine::DestroyImmediate(atlas);
    }
}

} // namespace

EngineTest::EngineTest() {
    DestroyEarlierObjects();
    DestroyEarlierAtlases();
    Engine::Time::SetClock(TheClock());
    // The clock itself only moves on, for the timers that earlier tests left; the calendar starts again, as in a
    // process of its own.
    SetUtcNow(CalendarAtStart);
    Engine::Time::SetMaximumDeltaTime(std::numeric_limits<float>::max());
    Engine::Time::SetTimeScale(1);
    // What an earlier test set goes back to the engine's defaults: a test that draws every few frames, or steps its
    // physics more coarsely, would otherwise do so for every later one.
    Engine::Time::SetRenderInterval(1);
    Engine::Time::SetFixedDeltaTime(DefaultFixedDeltaTime);
    Engine::Time::SetTargetFrameRate(-1);
    Engine::Log::SetConsoleEnabled(false);
    Engine::Log::MessageReceivedThreaded.AddOnce(&Capture);
    ClearLog();
    Engine::Application::Configure({.DataPath = ScratchDir() / "data",
                                    .PackagePath = ScratchDir() / "package",
                                    .PersistentDataPath = ScratchDir() / "persistent",
                                    .TemporaryCachePath = ScratchDir() / "cache"});
    // Running and in front, whether an earlier test quit, shut down or paused the application.
    Engine::Application::StartAfresh();
    std::filesystem::create_directories(Engine::Application::DataPath());
    std::filesystem::create_directories(Engine::Application::PackagePath());
    Engine::RegisterTypes();
    UnloadEarlierRecords();
    // The display of a process that the host has told nothing yet, whatever size an earlier test drew at, and the
    // device it reports, whatever an earlier test described.
    Engine::Screen::Configure({});
    Engine::SystemInfo::Set({});
    // A finger that an earlier test left down, or a key it left held, would still be down for this one.
    Engine::Input::ForgetAll();
    Engine::TouchKeyboard::RestoreDefaults();
    Engine::Font::SetDefaultFiles(Host::DesktopFonts());
}

EngineTest::~EngineTest() {
    for (auto unlisten = m_Unlisten.rbegin(); unlisten != m_Unlisten.rend(); ++unlisten) {
        (*unlisten)();
    }
    if (!HasFailure()) {
        return;
    }
    for (const LogEntry& entry : LogEntries()) {
        std::cerr << '[' << ToString(entry.Type) << "] " << entry.Message << '\n';
        if (entry.Type == LogType::Exception) {
            std::cerr << entry.Stack << '\n';
        }
    }
}

void EngineTest::Step(int frames, double deltaTime) {
    if (DrawsLastStepOnly && frames > 1 && Engine::Time::RenderInterval() == 1) {
        // No frame count reaches a multiple of this interval, so the frames before the last draw nothing.
        constexpr int NeverDraw = std::numeric_limits<int32_t>::max();
        const Base::ScopeExit reset([] { Engine::Time::SetRenderInterval(1); });
        Engine::Time::SetRenderInterval(NeverDraw);
        Step(frames - 1, deltaTime);
        Engine::Time::SetRenderInterval(1);
        frames = 1;
    }
    for (int i = 0; i < frames; ++i) {
        AdvanceClock(deltaTime);
        Engine::FrameLoop::RunFrame();
    }
}

void EngineTest::StepFor(double seconds, double deltaTime) {
    constexpr double Rounding = 1e-4;
    Step(static_cast<int>(std::ceil(seconds / deltaTime - Rounding)), deltaTime);
}

/// One frame, on a clock that moves no faster than real time since `start` while another thread is busy; none when
/// `standStill`.
void EngineTest::PacedStep(std::chrono::steady_clock::time_point start, double deltaTime, bool standStill) {
    const OtherThreads others = LookAtOtherThreads();
    if (others != OtherThreads::None) {
        Base::MainThread::WaitForWork(1ms);
    }
    const double real = Seconds(std::chrono::steady_clock::now() - start).count();
    Step(1, standStill ? 0.0 : others == OtherThreads::Busy ? std::min(deltaTime, real) : deltaTime);
}

bool EngineTest::StepUntil(const std::function<bool()>& done, double limit, double deltaTime) {
    using Real = std::chrono::steady_clock;
    const double deadline = Engine::Time::RealTimeAsDouble() + limit;
    // Real time bounds only the wait past the limit: before it the clock moves on with every frame, however slowly a
    // loaded machine lets it, so a wait for a minute of a clock that keeps pace with busy threads ends all the same.
    std::optional<Real::time_point> giveUpAt;
    while (!done()) {
        const Real::time_point start = Real::now();
        const bool overdue = Engine::Time::RealTimeAsDouble() > deadline;
        if (overdue && !giveUpAt) {
            giveUpAt = start + OverduePatience;
        }
        if (overdue && (start > *giveUpAt || LookAtOtherThreads() != OtherThreads::Busy)) {
            return false;
        }
        // Past the limit, other threads may still be running what a loaded machine kept them from: while one is, its
        // work is waited for, up to the patience, with the clock standing still, so that nothing due after the limit
        // comes. Threads that only sleep (on a held request, a timer or an empty queue) end the wait at once, so that
        // a check that something does not happen costs no more than its limit.
        PacedStep(start, deltaTime, overdue);
    }
    return true;
}

void EngineTest::StepPaced(double seconds, double deltaTime) {
    // The clock counts whole nanoseconds, and a frame time such as a thirtieth of a second is not a whole number of
    // them: the last step may leave less than one, which a step would round to nothing, for ever.
    constexpr double Tick = 1e-6;
    const double end = Engine::Time::RealTimeAsDouble() + seconds;
    for (double left = seconds; left >= Tick; left = end - Engine::Time::RealTimeAsDouble()) {
        PacedStep(std::chrono::steady_clock::now(), std::min(deltaTime, left), false);
    }
}

void EngineTest::AdvanceClock(double seconds) {
    TheClock().Now = TheClock().Elapsed() + std::chrono::round<std::chrono::nanoseconds>(Seconds(seconds));
    Engine::PeriodicTimer::CatchUp();
}

void EngineTest::SetUtcNow(std::chrono::system_clock::time_point now) {
    TheClock().UtcAtStart = now - TheClock().Elapsed();
}

std::vector<LogEntry> EngineTest::LogEntries() {
    return TheLog().Read(&Captured::Entries);
}

std::vector<std::string> EngineTest::Messages(LogType type) {
    return MessagesWhere([&](const LogEntry& entry) { return entry.Type == type; });
}

std::vector<std::string> EngineTest::Errors() {
    return MessagesWhere(
        [](const LogEntry& entry) { return entry.Type != LogType::Log && entry.Type != LogType::Warning; });
}

bool EngineTest::Logged(LogType type, std::string_view text) {
    return std::ranges::any_of(Messages(type),
                               [&](const std::string& message) { return message.find(text) != std::string::npos; });
}

bool EngineTest::Logged(std::string_view text) {
    return std::ranges::any_of(LogEntries(),
                               [&](const LogEntry& entry) { return entry.Message.find(text) != std::string::npos; });
}

std::string EngineTest::ConsoleOf(const std::function<void()>& write) {
    const std::filesystem::path console = ScratchDir() / "console";
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(console.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    if (saved < 0 || file < 0 || dup2(file, STDERR_FILENO) < 0) {
        throw std::runtime_error("stderr cannot be sent to a file");
    }
    const Base::ScopeExit restore([&] {
        Engine::Log::SetConsoleEnabled(false);
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(file);
    });
    Engine::Log::SetConsoleEnabled(true);
    write();
    return Base::File::ReadText(console);
}

void EngineTest::ClearLog() {
    TheLog().Set(&Captured::Entries, {});
}

} // namespace Testing
