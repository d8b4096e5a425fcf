#include "support/main/Folders.h"
#include "support/main/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace Testing {
namespace {

/// What a child of the test does: its pace is far inside the limit that the test gives it, so that only a child that
/// stops, or never ends, outruns a bound.
void PlayTheChild(const std::string& role, const std::filesystem::path& progress) {
    constexpr auto Pace = std::chrono::milliseconds(40);
    if (role == "writes a file") {
        // Longer than the limit in all, nothing on its output: the file alone shows that it goes on.
        for (int line = 0; line < 500; ++line) {
            std::ofstream(progress, std::ios::app) << line << "\n" << std::flush;
            std::this_thread::sleep_for(Pace);
        }
    } else if (role == "goes silent") {
        std::printf("one line, then nothing\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::hours(1));
    } else if (role == "writes for ever") {
        for (int line = 0;; ++line) {
            std::printf("line %d\n", line);
            std::fflush(stdout);
            std::this_thread::sleep_for(Pace);
        }
    }
}

TEST(RunUnprivileged, KillsAChildThatShowsNoProgressForTheLimitOrOutrunsTheCapAndLetsABusyOneEnd) {
    const std::filesystem::path progress = ScratchDir() / "progress";
    if (const std::string role = ProcessRole(); !role.empty()) {
        PlayTheChild(role, progress);
        return;
    }
    // The limit leaves a child room to start on a loaded machine before it says anything, and the cap room for that
    // start and a few of its lines.
    constexpr std::chrono::seconds Limit(15);
    struct Case {
        const char* Role;
        std::chrono::seconds Cap;
        int Status;
        std::string Bound;
    };
    const Case cases[] = {
        {.Role = "writes a file", .Cap = std::chrono::seconds(600), .Status = 0, .Bound = ""},
        {.Role = "goes silent", .Cap = std::chrono::seconds(600), .Status = TimedOut, .Bound = "no progress for 15 s"},
        {.Role = "writes for ever",
         .Cap = std::chrono::seconds(25),
         .Status = TimedOut,
         .Bound = "did not end within the cap of 25 s"},
    };
    for (const Case& each : cases) {
        std::filesystem::remove(progress);
        const Watched watched =
            RunUnprivileged(each.Role, Bounds{.Limit = Limit, .Cap = each.Cap, .Progress = {progress}}, {});
        EXPECT_EQ(watched.Status, each.Status) << each.Role;
        EXPECT_EQ(watched.Bound, each.Bound) << each.Role;
    }
}

} // namespace
} // namespace Testing
