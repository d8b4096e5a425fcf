#include "support/main/Folders.h"
#include "support/main/Process.h"

#include "base/async/Threads.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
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

/// Runs a program found on the path, with entries put in front of the environment, and answers its exit code.
int Spawn(std::vector<std::string> arguments, std::vector<std::string> extraEnvironment = {}) {
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The first entry of a name wins, so ours go in front.
    std::vector<char*> environment;
    for (auto& entry : extraEnvironment) {
        environment.push_back(entry.data());
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.push_back(*entry);
    }
    environment.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environment.data()) != 0) {
        return 127;
    }
    return Wait(child);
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

/// The current test again in a fresh process, run through `wrapper` (a command and its options, before the program).
int RunThrough(std::vector<std::string> wrapper, std::string_view role) {
    wrapper.push_back(std::filesystem::read_symlink("/proc/self/exe"));
    wrapper.push_back(CurrentTestFilter());
    return Spawn(std::move(wrapper), {fmt::format("{}={}", RoleVariable, role),
                                      fmt::format("{}={}", ScratchVariable, BaseScratchDir().string())});
}

int RunAsUnprivileged(std::vector<std::string> wrapper, std::string_view role) {
    if (geteuid() != 0) {
        return RunThrough(std::move(wrapper), role);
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
        return 127;
    }
    std::vector<std::string> command{"setpriv", fmt::format("--reuid={}", Nobody), fmt::format("--regid={}", Nobody),
                                     "--clear-groups"};
    command.insert(command.end(), wrapper.begin(), wrapper.end());
    return RunThrough(std::move(command), role);
}

} // namespace

int RunInNewProcess(std::string_view role) {
    return RunThrough({}, role);
}

int RunUnprivileged(std::string_view role) {
    return RunAsUnprivileged({}, role);
}

int RunUnprivileged(std::string_view role, std::chrono::seconds limit) {
    return RunUnprivileged(role, limit, {});
}

int RunUnprivileged(std::string_view role, std::chrono::seconds limit, const std::vector<std::string>& environment) {
    // timeout answers 124 for a process it ended; one that ignores the end is killed a few seconds later.
    std::vector<std::string> wrapper{"timeout", "--kill-after=5", std::to_string(limit.count())};
    if (!environment.empty()) {
        wrapper.emplace_back("env");
        wrapper.insert(wrapper.end(), environment.begin(), environment.end());
    }
    return RunAsUnprivileged(std::move(wrapper), role);
}

int RunUnprivilegedAlone(std::string_view role) {
    return RunAsUnprivileged({"unshare", "--user"}, role);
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
