// boot-idle-client: the whole client booted against the given services, left idling in its first state, with every
// allocation of the process counted frame by frame. boot-bench starts one for each repetition of IdleFrame, since the
// engine boots once per process. It prints one line of "name=value" figures, or nothing when the boot failed.
//
// It counts calls of the C allocator, which every thread and every library ends in (operator new too), so it is a
// program of its own: the other benchmarks count only their thread's calls of operator new.
//
//     boot-idle-client <services> <data folder> <frames> [--trace]
//
// With --trace it also prints where each allocation of the idle frames came from.
#include "app/states/GameStateManager.h"
#include "boot/Report.h"
#include "boot/hotfix/GSHotfix.h"
#include "host/client/Client.h"
#include "host/client/Launch.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/render/Rendering.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/services/mail/SDKMailImplement.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* memory);
}

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<uint64_t> s_Allocations = 0;

/// Where allocations came from, while tracing: raw return addresses, symbolized once the frames are over.
struct Trace {
    static constexpr int Depth = 14;
    static constexpr size_t Capacity = 4096;
    std::atomic<bool> On = false;
    std::atomic<size_t> Count = 0;
    std::array<std::array<void*, Depth>, Capacity> Stacks{};
    std::array<int, Capacity> Depths{};
    /// The frame that each came in, and what each frame was counted as ("idle" or a timer's period).
    std::atomic<int> Frame = 0;
    std::array<int, Capacity> Frames{};
    std::vector<std::string> FrameKinds;
};
Trace s_Trace;
thread_local bool t_Tracing = false;

void Counted() {
    s_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (!s_Trace.On.load(std::memory_order_relaxed) || t_Tracing) {
        return;
    }
    t_Tracing = true; // backtrace may allocate itself
    if (const size_t slot = s_Trace.Count.fetch_add(1); slot < Trace::Capacity) {
        s_Trace.Depths[slot] = backtrace(s_Trace.Stacks[slot].data(), Trace::Depth);
        s_Trace.Frames[slot] = s_Trace.Frame.load(std::memory_order_relaxed);
    }
    t_Tracing = false;
}

} // namespace

extern "C" {
void* malloc(size_t size) {
    Counted();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    Counted();
    return __libc_calloc(count, size);
}
void* realloc(void* memory, size_t size) {
    Counted();
    return __libc_realloc(memory, size);
}
void* memalign(size_t alignment, size_t size) {
    Counted();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}
int posix_memalign(void** memory, size_t alignment, size_t size) {
    *memory = memalign(alignment, size);
    return *memory || size == 0 ? 0 : ENOMEM;
}
void* valloc(size_t size) {
    return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}
void free(void* memory) {
    __libc_free(memory);
}
}

namespace {

/// Twenty seconds after the first state, for what it opened to finish appearing, for the game server's and the chat's
/// first answers, and for the sweeps of unused assets that release what the boot left behind (the last some twenty
/// seconds in).
constexpr int SettleFrames = 1200;
constexpr auto BootTimeout = std::chrono::seconds(30);
constexpr auto FramePeriod = std::chrono::microseconds(16667);
/// A firing of a long timer and what it sets going (a request, its answer) count apart for this long.
constexpr auto TimerSpan = std::chrono::seconds(2);

/// The client's periodic timers whose firings may allocate, and how often they fire. A firing is seen as the time
/// that remains jumping back up.
struct Timer {
    const char* Id;
    int Period;
};
constexpr std::array<Timer, 3> PeriodicTimers = {{
    {"TimerId_Character_HeartBeat", 30},
    {NYX::SDKMailImplement::HeartbeatTimerId, 30},
    {NYX::Chat::HeartBeat::mHeartBeatTimerId, 15},
}};
/// The periods that are reported apart, the longest first.
constexpr std::array<int, 2> Periods = {30, 15};

class TimerWatch {
public:
    TimerWatch() { static_cast<void>(Fired()); }

    /// How many timers of each period fired since the last call.
    std::array<int, Periods.size()> Fired() {
        std::array<int, Periods.size()> fired{};
        for (size_t i = 0; i < PeriodicTimers.size(); ++i) {
            const float remaining = NYX::TimerManager::Instance().GetRemainingTime(PeriodicTimers[i].Id);
            if (remaining > m_Remaining[i] && m_Remaining[i] >= 0) {
                ++fired[static_cast<size_t>(std::ranges::find(Periods, PeriodicTimers[i].Period) - Periods.begin())];
            }
            m_Remaining[i] = remaining;
        }
        return fired;
    }

private:
    std::array<float, PeriodicTimers.size()> m_Remaining{};
};

struct Span {
    int Frames = 0;
    uint64_t Allocations = 0;
    int Firings = 0;
};

struct Figures {
    /// The idle frames: those outside the timers' spans.
    Span Idle;
    double Seconds = 0;
    int FramesThatAllocated = 0;
    /// Each firing's span, by the period of the timer that fired.
    std::array<Span, Periods.size()> Timers{};
};

/// One frame as the client's loop runs it, with no display to pump and nothing drawn, paced as the client paces its
/// frames so that what waits on time sees it pass. Answers the frame's own time.
double PacedFrame() {
    const auto start = Clock::now();
    Engine::FrameLoop::RunFrame();
    Engine::Rendering::Present();
    const auto end = Clock::now();
    std::this_thread::sleep_until(start + FramePeriod);
    return std::chrono::duration<double>(end - start).count();
}

/// Each frame's allocations are those since the end of the frame before, so that what other threads do between frames
/// counts too.
Figures MeasureIdleFrames(int frames) {
    Figures figures;
    TimerWatch timers;
    auto spanEnd = Clock::time_point::min();
    Span* span = nullptr;
    uint64_t before = s_Allocations.load();
    for (int frame = 0; frame < frames; ++frame) {
        s_Trace.Frame = frame;
        const double seconds = PacedFrame();
        const uint64_t after = s_Allocations.load();
        const uint64_t made = after - before;
        before = after;
        // Where timers of both periods fire together, the span counts under the longer.
        const std::array<int, Periods.size()> fired = timers.Fired();
        for (size_t i = Periods.size(); i-- > 0;) {
            figures.Timers[i].Firings += fired[i];
            if (fired[i] > 0 && (!span || Clock::now() >= spanEnd || span > &figures.Timers[i])) {
                span = &figures.Timers[i];
            }
        }
        if (std::ranges::any_of(fired, [](int count) { return count > 0; })) {
            spanEnd = Clock::now() + TimerSpan;
        }
        Span& counted = Clock::now() < spanEnd ? *span : figures.Idle;
        if (static_cast<size_t>(frame) < s_Trace.FrameKinds.size()) {
            s_Trace.FrameKinds[static_cast<size_t>(frame)] =
                &counted == &figures.Idle ? "idle" : fmt::format("timer{}s", Periods[&counted - figures.Timers.data()]);
        }
        ++counted.Frames;
        counted.Allocations += made;
        if (&counted == &figures.Idle) {
            figures.Seconds += seconds;
            figures.FramesThatAllocated += made > 0 ? 1 : 0;
        }
    }
    return figures;
}

void PrintTrace() {
    const size_t count = std::min(s_Trace.Count.load(), Trace::Capacity);
    fmt::print(stderr, "{} allocations traced\n", s_Trace.Count.load());
    for (size_t i = 0; i < count; ++i) {
        const auto frame = static_cast<size_t>(s_Trace.Frames[i]);
        fmt::print(stderr, "allocation {} in frame {} ({}):\n", i, frame,
                   frame < s_Trace.FrameKinds.size() ? s_Trace.FrameKinds[frame] : "?");
        std::fflush(stderr);
        backtrace_symbols_fd(s_Trace.Stacks[i].data(), s_Trace.Depths[i], STDERR_FILENO);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fmt::print(stderr, "usage: {} <services> <data folder> <frames> [--trace]\n", argv[0]);
        return 2;
    }
    const int frames = std::stoi(argv[3]);
    const bool trace = argc > 4 && std::strcmp(argv[4], "--trace") == 0;
    Engine::Log::SetConsoleEnabled(false);
    Host::Options options{
        .Headless = true, .DataDir = argv[2], .AppDir = KVN_APP_DIR, .Server = argv[1], .CommandLine = {argv[0]}};
    Figures figures;
    bool ready = false;
    const int exitCode = Host::RunClient(options, [&] {
        bool stopped = false;
        KVN::GameState::GameStateManager::OnEnterGameState.Add([&](const KVN::GameState::StatePtr& entered) {
            ready = ready || !std::dynamic_pointer_cast<KVN::GameState::GSHotfix>(entered);
        });
        KVN::Boot::Stopped.Add([&](const std::string&) { stopped = true; });
        Host::Launch(options);
        const auto deadline = Clock::now() + BootTimeout;
        while (!ready && !stopped && !Engine::Application::IsQuitRequested() && Clock::now() < deadline) {
            PacedFrame();
        }
        if (!ready) {
            Engine::Application::Quit(1);
            return;
        }
        for (int frame = 0; frame < SettleFrames; ++frame) {
            PacedFrame();
        }
        if (trace) {
            void* warm[1];
            backtrace(warm, 1);
            s_Trace.FrameKinds.resize(static_cast<size_t>(frames), std::string(16, ' '));
            s_Trace.On = true;
        }
        figures = MeasureIdleFrames(frames);
        s_Trace.On = false;
        Engine::Application::Quit(0);
    });
    if (!ready || exitCode != 0) {
        return 1;
    }
    if (trace) {
        PrintTrace();
    }
    fmt::print("frames={} seconds={} allocs={} frames_that_allocated={}", figures.Idle.Frames, figures.Seconds,
               figures.Idle.Allocations, figures.FramesThatAllocated);
    for (size_t i = 0; i < Periods.size(); ++i) {
        const Span& span = figures.Timers[i];
        fmt::print(" timer{0}s_firings={1} timer{0}s_frames={2} timer{0}s_allocs={3}", Periods[i], span.Firings,
                   span.Frames, span.Allocations);
    }
    fmt::print("\n");
    return 0;
}
