#pragma once

#include <string>
#include <string_view>

namespace Testing {

/// Runs the current test again in a fresh process over the same scratch folder, as a restart of the application
/// would, and waits for it. There ProcessRole() answers `role`. Returns the exit code, or 128 + the fatal signal.
///
///     if (ProcessRole() == "restarted") { EXPECT_EQ(Load(), 7); return; }
///     Save(7);
///     EXPECT_EQ(RunInNewProcess("restarted"), 0);
[[nodiscard]] int RunInNewProcess(std::string_view role);

/// Empty in the process that the test runner started.
[[nodiscard]] std::string ProcessRole();

} // namespace Testing
