// What the whole client costs: a warm boot of the real program to the first game state, and an idle frame once it is
// there. Both boot against the local services, which run on loopback for as long as the benchmarks do.
#include "app/states/GameStateManager.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "boot/Report.h"
#include "boot/hotfix/GSHotfix.h"
#include "host/client/Client.h"
#include "host/client/Launch.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/render/Rendering.h"
#include "support/Bench.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path BuildDir = KVN_BUILD_DIR;
const fs::path ClientProgram = BuildDir / "bin/kvn-client";

constexpr double CpuTargetSeconds = 0.25;
constexpr double PeakTargetMiB = 64;
constexpr int Boots = 5;
/// Frames after the first state for what it opened to finish appearing, for the game server's reply, and for the first
/// sweep of unused assets (every five seconds), which releases what the boot screens left behind.
constexpr int SettleFrames = 360;
constexpr auto BootTimeout = std::chrono::seconds(30);
constexpr auto FramePeriod = std::chrono::microseconds(16667);

/// Starts `arguments` with its output going to `output` (or nowhere) and answers its process id.
pid_t Spawn(const std::vector<std::string>& arguments, int output = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

/// The local services, serving the packed sample. They end with this process however it ends.
class Services {
public:
    Services() {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            return;
        }
        m_Pid = Spawn({"/usr/bin/setpriv", "--pdeathsig", "TERM", BuildDir / "bin/kvn-devserver", "--content",
                       BuildDir / "app/cdn", "--port", "0"},
                      pipe[1]);
        ::close(pipe[1]);
        char c = 0;
        while (::read(pipe[0], &c, 1) == 1 && c != '\n') {
            m_Url += c;
        }
        ::close(pipe[0]);
    }
    ~Services() {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGTERM);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    /// Empty when they did not start.
    [[nodiscard]] const std::string& Url() const noexcept { return m_Url; }

    static const Services& Instance() {
        static const Services s_Services;
        return s_Services;
    }

private:
    pid_t m_Pid = -1;
    std::string m_Url;
};

/// A player's data folder that goes with the scope.
struct DataFolder {
    const fs::path Path = fs::temp_directory_path() / Base::Format("kvn-boot-bench-{0}", getpid());
    ~DataFolder() { fs::remove_all(Path); }
};

struct Usage {
    bool Succeeded = false;
    double CpuSeconds = 0;
    double PeakMiB = 0;
};

/// Runs the real client to its end and answers what the kernel accounted to it.
Usage RunProgram(const std::vector<std::string>& arguments) {
    const pid_t pid = Spawn(arguments);
    if (pid < 0) {
        return {};
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) {
        return {};
    }
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return {.Succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0,
            .CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime),
            .PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024};
}

std::vector<std::string> BootArguments(const fs::path& data) {
    return {ClientProgram, "--headless", "--exit-when-ready", "--server", Services::Instance().Url(),
            "--data-dir",  data};
}

void RunBoots(benchmark::State& state, const std::vector<std::string>& arguments) {
    double cpu = 0, peak = 0;
    for (auto _ : state) {
        const Usage usage = RunProgram(arguments);
        if (!usage.Succeeded) {
            state.SkipWithError("the client did not reach its first state");
            return;
        }
        cpu += usage.CpuSeconds;
        peak = std::max(peak, usage.PeakMiB);
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["peak_MiB"] = peak;
    state.counters["cpu_target_s"] = CpuTargetSeconds;
    state.counters["peak_target_MiB"] = PeakTargetMiB;
}

// A boot into a data folder that a first boot has filled, so nothing is downloaded: CPU time (user and system) and
// peak resident memory of the client process.
void WarmBoot(benchmark::State& state) {
    if (Services::Instance().Url().empty()) {
        state.SkipWithError("the local services did not start");
        return;
    }
    const DataFolder data;
    if (!RunProgram(BootArguments(data.Path)).Succeeded) {
        state.SkipWithError("the cold boot did not reach the first state");
        return;
    }
    RunBoots(state, BootArguments(data.Path));
}
BENCHMARK(WarmBoot)->Iterations(Boots)->Unit(benchmark::kMillisecond);

// The same program started and ended with nothing to do: what loading it costs.
void WarmBoot_Baseline(benchmark::State& state) {
    RunBoots(state, {ClientProgram, "--help"});
}
BENCHMARK(WarmBoot_Baseline)->Iterations(Boots)->Unit(benchmark::kMillisecond);

/// One frame as the client's loop runs it, with no display to pump and nothing drawn.
void RunFrame() {
    Engine::FrameLoop::RunFrame();
    Engine::Rendering::Present();
}

// A frame of the whole client in this process, once the first game state has been entered and has settled.
void IdleFrame(benchmark::State& state) {
    if (Services::Instance().Url().empty()) {
        state.SkipWithError("the local services did not start");
        return;
    }
    const DataFolder data;
    Engine::Log::SetConsoleEnabled(false);
    Host::Options options{.Headless = true,
                          .DataDir = data.Path,
                          .AppDir = BuildDir / "app",
                          .Server = Services::Instance().Url(),
                          .CommandLine = {ClientProgram}};
    const int exitCode = Host::RunClient(options, [&] {
        bool ready = false, stopped = false;
        KVN::GameState::GameStateManager::OnEnterGameState.Add([&](const KVN::GameState::StatePtr& entered) {
            ready = ready || !std::dynamic_pointer_cast<KVN::GameState::GSHotfix>(entered);
        });
        KVN::Boot::Stopped.Add([&](const std::string&) { stopped = true; });
        Host::Launch(options);
        // Paced as the client paces its frames, so that what waits on time sees it pass. Answers the frame's own time.
        const auto pacedFrame = [] {
            const auto start = Clock::now();
            RunFrame();
            const auto end = Clock::now();
            std::this_thread::sleep_until(start + FramePeriod);
            return std::chrono::duration<double>(end - start).count();
        };
        const auto deadline = Clock::now() + BootTimeout;
        while (!ready && !stopped && !Engine::Application::IsQuitRequested() && Clock::now() < deadline) {
            pacedFrame();
        }
        if (!ready) {
            state.SkipWithError("the client did not reach its first state");
            Engine::Application::Quit(1);
            return;
        }
        for (int frame = 0; frame < SettleFrames; ++frame) {
            pacedFrame();
        }
        {
            const Bench::CountAllocations allocations(state);
            for (auto _ : state) {
                state.SetIterationTime(pacedFrame());
            }
        }
        Engine::Application::Quit(0);
    });
    if (exitCode != 0 && !state.error_occurred()) {
        state.SkipWithError("the client ended with an error");
    }
}
// The engine boots once per process, so this runs once and last. Five seconds of frames: the time is the frames' own,
// without the wait for the next one.
BENCHMARK(IdleFrame)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
