#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Testing {

/// The environment variable through which a process that RunInNewProcess and its kin start learns its role: for what
/// must be read before any code of the program runs, where ProcessRole() cannot yet be called.
constexpr const char* RoleVariable = "KVN_TEST_ROLE";

/// Runs the current test again in a fresh process over the same scratch folder, as a restart of the application
/// would, and waits for it. There ProcessRole() answers `role`. Returns the exit code, or 128 + the fatal signal.
///
///     if (ProcessRole() == "restarted") { EXPECT_EQ(Load(), 7); return; }
///     Save(7);
///     EXPECT_EQ(RunInNewProcess("restarted"), 0);
[[nodiscard]] int RunInNewProcess(std::string_view role);

/// As RunInNewProcess, but the process runs as an unprivileged user, to whom the run's scratch folder is handed, so
/// that the rights of files and folders count as they do on a device: root reads and enters them whatever they say.
[[nodiscard]] int RunUnprivileged(std::string_view role);
/// As RunUnprivileged, but a process that shows no progress for `limit` (see Bounds) is killed as hung: the answer is
/// then TimedOut.
[[nodiscard]] int RunUnprivileged(std::string_view role, std::chrono::seconds limit);
/// As RunUnprivileged with a limit, with `environment` ("NAME=value" entries) set for the test's process alone, and not
/// for the tools that start it, such as a library to preload.
[[nodiscard]] int RunUnprivileged(std::string_view role, std::chrono::seconds limit,
                                  const std::vector<std::string>& environment);
/// The exit code of a process that RunUnprivileged killed as hung.
constexpr int TimedOut = 124;

/// How long a process that RunUnprivileged watches may run. It is hung once it has shown no progress for `Limit`:
/// nothing more on its standard output or error, and no change in the size of any of the `Progress` files (a log
/// that it writes, say). A process busy on a loaded machine goes on however long it takes; `Cap` bounds the whole
/// only as the end of a livelock, a process that keeps writing and never ends (ten times `Limit` where it is zero).
/// Each progress it shows is the progress of the sweep's case that runs it too (see SweepCase::Progressed).
struct Bounds {
    std::chrono::seconds Limit;
    std::chrono::seconds Cap{0};
    std::vector<std::filesystem::path> Progress;
};
/// How a watched process ended: its exit code (TimedOut where it was killed as hung), and for a killed one which bound
/// it outran, as "no progress for N s" or "did not end within the cap of N s".
struct Watched {
    int Status = 0;
    std::string Bound;
};
/// As RunUnprivileged with a limit and an environment, under `bounds`.
[[nodiscard]] Watched RunUnprivileged(std::string_view role, const Bounds& bounds,
                                      const std::vector<std::string>& environment);

/// As RunInNewProcess, but the process sees at `folder` a small disk of its own, which it can fill, in place of what
/// is there; needs root (as CI runs) and the unshare tool.
[[nodiscard]] int RunOnASmallDisk(std::string_view role, const std::filesystem::path& folder);

/// As RunUnprivileged, in a user namespace of its own, so that the system's limits for each user (on threads, say)
/// count that process's own alone, whatever else runs as the same user.
[[nodiscard]] int RunUnprivilegedAlone(std::string_view role);

/// Runs the current test again inside a network namespace of its own, whose loopback carries multicast, so that
/// discovery neither reaches nor hears the machine's network, and a fixed port is free. True in the process that should
/// go on with the test; elsewhere the outcome inside has been reported.
///
///     if (!InsideNetworkNamespace()) { return; }
[[nodiscard]] bool InsideNetworkNamespace();

/// For a test of what a process does once and cannot undo: the types it registers, the code it maps, the device facts
/// it reads once, what it reads before the engine starts. True where the test is to go on: the first test of its
/// process. After another test it runs the test again in a fresh process of its own, waits for it, fails this test if
/// that one failed, and answers false.
///
///     if (!InFreshProcess()) { return; }
[[nodiscard]] bool InFreshProcess();

/// Empty in the process that the test runner started.
[[nodiscard]] std::string ProcessRole();

/// How many tests this process has begun, the running one counted: each round of a test run again (--gtest_repeat) has
/// a number of its own.
[[nodiscard]] int TestsBegun();

/// What a shell command printed on its standard output, and its exit status (-1 where it did not exit of itself).
struct ShellRun {
    std::string Said;
    int Status = -1;
};
/// Runs `command` through /bin/sh and waits for it.
[[nodiscard]] ShellRun RunShell(const std::string& command);
/// `text` as one word for a POSIX shell, whatever it holds: in single quotes, each of its own closed, escaped and
/// opened again.
[[nodiscard]] std::string ShellWord(std::string_view text);

} // namespace Testing
