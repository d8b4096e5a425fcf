// What the whole client costs: a warm boot of the real program to the first game state, and an idle frame once it is
// there. Both boot against the local services, which run on loopback for as long as the benchmarks do, with the world
// chat's proxy and a welcome mail, so that the first state logs in to the chat and polls a mail box that holds one.
#include "base/io/File.h"
#include "base/text/Format.h"
#include "support/Bench.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path BuildDir = KVN_BUILD_DIR;
const fs::path ClientProgram = BuildDir / "bin/kvn-client";
const fs::path IdleProgram = BuildDir / "bin/boot-idle-client";

constexpr double CpuTargetSeconds = 0.2;
constexpr double PeakTargetMiB = 60;
constexpr int Boots = 5;
/// 32 seconds of idle frames, so that each timer that fires every 30 seconds fires once.
constexpr int IdleFrames = 1920;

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
                       BuildDir / "app/cdn", "--port", "0", "--chat-cert", m_Certificate, "--welcome-mail"},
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
        fs::remove(m_Certificate);
    }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    /// Empty when they did not start.
    [[nodiscard]] const std::string& Url() const noexcept { return m_Url; }
    /// The chat proxy's certificate, which the sample trusts where a player's data folder holds a copy.
    [[nodiscard]] const fs::path& Certificate() const noexcept { return m_Certificate; }

    static const Services& Instance() {
        static const Services s_Services;
        return s_Services;
    }

private:
    fs::path m_Certificate = fs::temp_directory_path() / Base::Format("kvn-boot-bench-{0}.pem", getpid());
    pid_t m_Pid = -1;
    std::string m_Url;
};

/// A player's data folder that goes with the scope, with the chat proxy's certificate in it.
struct DataFolder {
    const fs::path Path = fs::temp_directory_path() / Base::Format("kvn-boot-bench-{0}", getpid());
    DataFolder() {
        fs::create_directories(Path / "files");
        fs::copy_file(Services::Instance().Certificate(), Path / "files/chat-proxy.pem");
    }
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

/// Reads "name=value" figures from a line.
std::map<std::string, double> ReadFigures(const std::string& line) {
    std::map<std::string, double> figures;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        if (const size_t equals = word.find('='); equals != std::string::npos) {
            figures[word.substr(0, equals)] = std::stod(word.substr(equals + 1));
        }
    }
    return figures;
}

/// Runs the idle client and answers the line of its figures, empty when it failed. The client prints other lines too,
/// such as how long it took to quit.
std::string RunIdleClient(const fs::path& data) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t pid = Spawn({IdleProgram, Services::Instance().Url(), data, std::to_string(IdleFrames)}, pipe[1]);
    ::close(pipe[1]);
    std::string line, read;
    char c = 0;
    while (pid > 0 && ::read(pipe[0], &c, 1) == 1) {
        if (c != '\n') {
            read += c;
            continue;
        }
        if (read.starts_with("frames=")) {
            line = read;
        }
        read.clear();
    }
    ::close(pipe[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    return line;
}

// A frame of the whole client idling in its first state, logged in with a character, the world chat connected and the
// mail box polled. Every allocation of the client's process counts, on whichever thread; `allocs` is per idle frame.
// The frames within two seconds of a firing of a periodic timer, and what it sets going, are counted apart under the
// timer's period: "timer30s_allocs" are the allocations of those frames, over "timer30s_firings" firings.
void IdleFrame(benchmark::State& state) {
    if (Services::Instance().Url().empty()) {
        state.SkipWithError("the local services did not start");
        return;
    }
    for (auto _ : state) {
        const DataFolder data;
        const std::string line = RunIdleClient(data.Path);
        if (line.empty()) {
            state.SkipWithError("the client did not reach its first state");
            return;
        }
        std::map<std::string, double> figures = ReadFigures(line);
        const double frames = figures["frames"];
        if (frames <= 0) {
            state.SkipWithError("the client counted no idle frames");
            return;
        }
        state.SetIterationTime(figures["seconds"] / frames);
        state.counters["allocs"] = figures["allocs"] / frames;
        for (const auto& [name, value] : figures) {
            if (name != "frames" && name != "seconds" && name != "allocs") {
                state.counters[name] = value;
            }
        }
        state.counters["idle_frames"] = frames;
    }
}
// Each run is a client process of its own, which boots and settles (some twenty seconds) and then idles for 32 seconds.
// The time is an idle frame's own, without the wait for the next one.
BENCHMARK(IdleFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
