#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"

#include "base/async/Threads.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Testing {
namespace {

constexpr const char* ScratchVariable = "KVN_TEST_SCRATCH";
constexpr const char* InsideVariable = "KVN_TEST_NETNS";
constexpr const char* FreshVariable = "KVN_TEST_FRESH";

/// How many tests of this process have begun, and how many have ended.
int s_BegunTests = 0;
int s_EndedTests = 0;

/// A test's folder under the run's, named for the test.
std::filesystem::path FolderOf(const testing::TestInfo& test) {
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    std::ranges::replace(name, '/', '_');
    return BaseScratchDir() / name;
}

struct TestStartsAndEnds final : testing::EmptyTestEventListener {
    /// A test run again (--gtest_repeat) starts with none of the files of its earlier round. A process started for the
    /// same test shares the folder, and leaves it alone.
    void OnTestStart(const testing::TestInfo& test) override {
        ++s_BegunTests;
        const std::filesystem::path folder = FolderOf(test);
        std::error_code ignored;
        if (!ProcessRole().empty() || !std::filesystem::exists(folder, ignored)) {
            return;
        }
        // What the earlier round started in the background, a download say, would write into the emptied folder.
        EXPECT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(60)));
        std::filesystem::remove_all(folder, ignored);
    }
    void OnTestEnd(const testing::TestInfo&) override { ++s_EndedTests; }
};

std::filesystem::path MakeScratchDir() {
    if (const char* inherited = std::getenv(ScratchVariable)) {
        return inherited;
    }
    std::string pattern = std::filesystem::temp_directory_path() / "kvn-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), pattern);
    }
    return pattern;
}

int Wait(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// The arguments and environment of a program to start, as posix_spawnp takes them: they point into the strings that
/// made them, which must outlive them.
struct Command {
    std::vector<char*> Argv;
    std::vector<char*> Environment;
};

/// The command of `arguments`, with the entries of `extraEnvironment` put in front of the environment.
Command CommandOf(std::vector<std::string>& arguments, std::vector<std::string>& extraEnvironment) {
    Command command;
    for (auto& argument : arguments) {
        command.Argv.push_back(argument.data());
    }
    command.Argv.push_back(nullptr);
    // The first entry of a name wins, so ours go in front.
    for (auto& entry : extraEnvironment) {
        command.Environment.push_back(entry.data());
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        command.Environment.push_back(*entry);
    }
    command.Environment.push_back(nullptr);
    return command;
}

/// Runs a program found on the path, with entries put in front of the environment, and answers its exit code.
int Spawn(std::vector<std::string> arguments, std::vector<std::string> extraEnvironment = {}) {
    const Command command = CommandOf(arguments, extraEnvironment);
    pid_t child = 0;
    if (posix_spawnp(&child, command.Argv[0], nullptr, nullptr, command.Argv.data(), command.Environment.data()) != 0) {
        return 127;
    }
    return Wait(child);
}

/// Writes all of `bytes` to `fd`, as far as it takes them.
void PassOn(int fd, const char* bytes, ssize_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, static_cast<size_t>(count));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= written;
    }
}

/// The sizes of `files` now, -1 for one that is not there.
std::vector<std::intmax_t> SizesOf(const std::vector<std::filesystem::path>& files) {
    std::vector<std::intmax_t> sizes;
    for (const auto& file : files) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        sizes.push_back(error ? -1 : static_cast<std::intmax_t>(size));
    }
    return sizes;
}

/// As Spawn, but the program runs in a process group of its own with its output passed on through pipes, and is
/// watched under `bounds`: once it has shown no progress for their limit, or has run for their cap, the whole group is
/// ended (and killed a few seconds later, should it ignore that), and the answer is TimedOut with the bound it outran.
Watched SpawnWatched(std::vector<std::string> arguments, std::vector<std::string> extraEnvironment,
                     const Bounds& bounds) {
    using Clock = std::chrono::steady_clock;
    const Command command = CommandOf(arguments, extraEnvironment);
    // What is ours and still buffered comes before what the child says.
    std::fflush(nullptr);
    std::array<std::array<int, 2>, 2> pipes{};
    if (pipe2(pipes[0].data(), O_CLOEXEC) != 0 || pipe2(pipes[1].data(), O_CLOEXEC) != 0) {
        ADD_FAILURE() << "Cannot make a pipe for a child's output: " << std::strerror(errno);
        if (pipes[0][0] != pipes[0][1]) {
            close(pipes[0][0]);
            close(pipes[0][1]);
        }
        return {.Status = 127};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipes[0][1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipes[1][1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, command.Argv[0], &actions, &attributes, command.Argv.data(), command.Environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    std::array<pollfd, 2> outputs{};
    for (size_t index = 0; index < pipes.size(); ++index) {
        close(pipes[index][1]);
        outputs[index] = {.fd = pipes[index][0], .events = POLLIN, .revents = 0};
    }
    const std::array<int, 2> ours{STDOUT_FILENO, STDERR_FILENO};
    // Reads what the child said, for at most `wait`, and answers whether it said anything.
    const auto hear = [&](int wait) {
        bool heard = false;
        if (poll(outputs.data(), outputs.size(), wait) <= 0) {
            return false;
        }
        for (size_t index = 0; index < outputs.size(); ++index) {
            if (outputs[index].fd < 0 || outputs[index].revents == 0) {
                continue;
            }
            std::array<char, 65536> chunk{};
            const ssize_t count = read(outputs[index].fd, chunk.data(), chunk.size());
            if (count > 0) {
                PassOn(ours[index], chunk.data(), count);
                heard = true;
            } else if (count == 0 || errno != EINTR) {
                close(outputs[index].fd);
                outputs[index].fd = -1;
            }
        }
        return heard;
    };
    const auto closeAll = [&] {
        // What the child said before it ended is passed on; a process it left behind cannot hold the run.
        for (int round = 0; round < 64 && hear(0); ++round) {
        }
        for (auto& output : outputs) {
            if (output.fd >= 0) {
                close(output.fd);
            }
        }
    };
    if (spawned != 0) {
        closeAll();
        return {.Status = 127};
    }
    const Clock::time_point start = Clock::now();
    const std::chrono::seconds cap = bounds.Cap.count() > 0 ? bounds.Cap : bounds.Limit * 10;
    Clock::time_point lastProgress = start;
    std::vector<std::intmax_t> sizes = SizesOf(bounds.Progress);
    int status = 0;
    std::string bound;
    Clock::time_point ending{};
    bool killed = false;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) {
            break;
        }
        bool progress = hear(100);
        if (std::vector<std::intmax_t> current = SizesOf(bounds.Progress); current != sizes) {
            sizes = std::move(current);
            progress = true;
        }
        const Clock::time_point now = Clock::now();
        if (progress) {
            lastProgress = now;
            // A sweep's case that plays its day in this child goes on as the child does (see SweepCase).
            SweepCase::Progressed();
        }
        if (bound.empty()) {
            if (now - lastProgress >= bounds.Limit) {
                bound = fmt::format("no progress for {} s", bounds.Limit.count());
            } else if (now - start >= cap) {
                bound = fmt::format("did not end within the cap of {} s", cap.count());
            }
            if (!bound.empty()) {
                kill(-child, SIGTERM);
                ending = now;
            }
        } else if (!killed && now - ending >= std::chrono::seconds(5)) {
            kill(-child, SIGKILL);
            killed = true;
        }
    }
    closeAll();
    if (!bound.empty()) {
        return {.Status = TimedOut, .Bound = std::move(bound)};
    }
    return {.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

std::string CurrentTestFilter() {
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    return fmt::format("--gtest_filter={}.{}", test.test_suite_name(), test.name());
}

} // namespace

const std::filesystem::path& BaseScratchDir() {
    static const std::filesystem::path s_Dir = MakeScratchDir();
    return s_Dir;
}

/// A test's own folder under the run's, named for the test, so that tests run one after another in one process
/// start with no file of another; a process that RunInNewProcess started for the same test finds the same one.
std::filesystem::path ScratchDir() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) {
        return BaseScratchDir();
    }
    std::filesystem::path folder = FolderOf(*test);
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path SourceDir() {
    return KVN_SOURCE_DIR;
}

std::filesystem::path BuildDir() {
    return KVN_BUILD_DIR;
}

int TestsBegun() {
    return s_BegunTests;
}

std::string ProcessRole() {
    const char* role = std::getenv(RoleVariable);
    return role != nullptr ? role : "";
}

namespace {

/// The current test again in a fresh process, run through `wrapper` (a command and its options, before the program),
/// and watched under `bounds` where there are some.
Watched RunThrough(std::vector<std::string> wrapper, std::string_view role, const Bounds* bounds = nullptr) {
    wrapper.push_back(std::filesystem::read_symlink("/proc/self/exe"));
    wrapper.push_back(CurrentTestFilter());
    std::vector<std::string> environment{fmt::format("{}={}", RoleVariable, role),
                                         fmt::format("{}={}", ScratchVariable, BaseScratchDir().string())};
    if (bounds != nullptr) {
        return SpawnWatched(std::move(wrapper), std::move(environment), *bounds);
    }
    return {.Status = Spawn(std::move(wrapper), std::move(environment))};
}

Watched RunAsUnprivileged(std::vector<std::string> wrapper, std::string_view role, const Bounds* bounds = nullptr) {
    if (geteuid() != 0) {
        return RunThrough(std::move(wrapper), role, bounds);
    }
    constexpr const char* Nobody = "65534";
    const std::filesystem::path& scratch = BaseScratchDir();
    for (std::filesystem::path folder = scratch.parent_path();
         folder != std::filesystem::temp_directory_path() && folder != folder.parent_path();
         folder = folder.parent_path()) {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::others_exec, std::filesystem::perm_options::add,
                                     ignored);
    }
    if (Spawn({"chown", "-R", fmt::format("{0}:{0}", Nobody), scratch.string()}) != 0) {
        ADD_FAILURE() << "Cannot hand the scratch folder to an unprivileged user.";
        return {.Status = 127};
    }
    std::vector<std::string> command{"setpriv", fmt::format("--reuid={}", Nobody), fmt::format("--regid={}", Nobody),
                                     "--clear-groups"};
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    return RunThrough(std::move(command), role, bounds);
}

} // namespace

int RunInNewProcess(std::string_view role) {
    return RunThrough({}, role).Status;
}

int RunUnprivileged(std::string_view role) {
    return RunAsUnprivileged({}, role).Status;
}

int RunUnprivileged(std::string_view role, std::chrono::seconds limit) {
    return RunUnprivileged(role, limit, {});
}

int RunUnprivileged(std::string_view role, std::chrono::seconds limit, const std::vector<std::string>& environment) {
    return RunUnprivileged(role, Bounds{.Limit = limit}, environment).Status;
}

Watched RunUnprivileged(std::string_view role, const Bounds& bounds, const std::vector<std::string>& environment) {
    std::vector<std::string> wrapper;
    if (!environment.empty()) {
        wrapper.emplace_back("env");
        wrapper.insert(wrapper.end(), environment.begin(), environment.end());
    }
    return RunAsUnprivileged(std::move(wrapper), role, &bounds);
}

int RunUnprivilegedAlone(std::string_view role) {
    return RunAsUnprivileged({"unshare", "--user"}, role).Status;
}

int RunOnASmallDisk(std::string_view role, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    return Spawn(
        {"unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=1m,nr_inodes=64 tmpfs \"$0\" && exec \"$1\" \"$2\"",
         folder.string(), std::filesystem::read_symlink("/proc/self/exe"), CurrentTestFilter()},
        {fmt::format("{}={}", RoleVariable, role), fmt::format("{}={}", ScratchVariable, BaseScratchDir().string())});
}

bool InFreshProcess() {
    if (s_EndedTests == 0 || std::getenv(FreshVariable)) {
        return true;
    }
    // Not given this run's scratch folder nor a role, the new process makes a folder of its own and removes it.
    const int result = Spawn({std::filesystem::read_symlink("/proc/self/exe"), CurrentTestFilter()},
                             {std::string(FreshVariable) + "=1"});
    EXPECT_EQ(result, 0) << "The test failed in a fresh process of its own; its output is above.";
    return false;
}

bool InsideNetworkNamespace() {
    if (std::getenv(InsideVariable)) {
        return true;
    }
    if (Spawn({"unshare", "-n", "true"}) != 0) {
        ADD_FAILURE() << "Cannot make a network namespace: 'unshare -n' needs root (as CI runs) and the unshare tool.";
        return false;
    }
    const int result = Spawn(
        {"unshare", "-n", "sh", "-c",
         "ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo && exec \"$0\" \"$1\"",
         std::filesystem::read_symlink("/proc/self/exe"), CurrentTestFilter()},
        {std::string(InsideVariable) + "=1"});
    EXPECT_EQ(result, 0) << "The test failed inside its network namespace; its output is above.";
    return false;
}

ShellRun RunShell(const std::string& command) {
    ShellRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 256> chunk{};
    while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        run.Said += chunk.data();
    }
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ShellWord(std::string_view text) {
    std::string word = "'";
    for (const char each : text) {
        word += each == '\'' ? std::string_view("'\\''") : std::string_view(&each, 1);
    }
    return word + "'";
}

} // namespace Testing

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Testing::TestStartsAndEnds);
    const std::filesystem::path& scratch = Testing::BaseScratchDir();
    if (!GTEST_FLAG_GET(internal_run_death_test).empty() && Testing::ProcessRole().empty()) {
        // A death test that runs afresh ends within its statement, so its folder goes as it exits.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Testing::BaseScratchDir(), ignored);
        });
    }
    const int result = RUN_ALL_TESTS();
    if (Testing::ProcessRole().empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    return result;
}
