#include "base/io/File.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>

namespace {

/// The bytes that a case's damage leaves of a sound file, after the damages of the cases named before it.
Base::Bytes DamagedBy(const std::string& name, std::initializer_list<std::string> before) {
    const std::filesystem::path folder = Testing::ScratchDir();
    const std::filesystem::path file = folder / "kept.bin";
    Base::Bytes sound(4096);
    for (size_t index = 0; index < sound.size(); ++index) {
        sound[index] = static_cast<uint8_t>(index * 7);
    }
    for (const std::string& other : before) {
        Base::File::WriteAtomic(file.string(), sound);
        std::mt19937 random = Testing::RandomOfCase(1, other);
        Testing::Damage(file, Testing::Harm::Flipped, random);
    }
    Base::File::WriteAtomic(file.string(), sound);
    std::mt19937 random = Testing::RandomOfCase(1, name);
    Testing::Damage(file, Testing::Harm::Flipped, random);
    Base::Bytes damaged = Base::File::ReadBytes(file.string());
    EXPECT_NE(damaged, sound) << name;
    return damaged;
}

} // namespace

// A swept case that broke an invariant is repeated alone with its seed: it must damage the very bytes it damaged
// among the others, and another case of the same seed its own.
TEST(SweepDamage, ACaseFlipsTheSameBytesAloneOrAfterOthersAndAnotherCaseItsOwn) {
    const std::string flipped = "files/kept.bin:flipped";
    const Base::Bytes alone = DamagedBy(flipped, {});
    EXPECT_EQ(DamagedBy(flipped, {}), alone);
    EXPECT_EQ(DamagedBy(flipped, {"files/a.bin:flipped", "files/b.bin:zeroed"}), alone);
    EXPECT_NE(DamagedBy("files/other.bin:flipped", {}), alone);
    // The seed chooses too.
    std::mt19937 one = Testing::RandomOfCase(1, flipped);
    std::mt19937 two = Testing::RandomOfCase(2, flipped);
    EXPECT_NE(one(), two());
}

namespace {

/// The cases of each shard of `count`, as a sweep keeps them from `cases` in that order; in C++ or in the script.
std::vector<std::vector<std::string>> ShardsOf(const std::vector<std::string>& cases, int count, bool script) {
    std::vector<std::vector<std::string>> shards;
    for (int k = 1; k <= count; ++k) {
        const std::string shard = fmt::format("{}/{}", k, count);
        if (!script) {
            setenv("KVN_SWEEP_SHARD", shard.c_str(), 1);
            shards.push_back(Testing::ShardOf(cases));
            unsetenv("KVN_SWEEP_SHARD");
            continue;
        }
        std::string listed;
        for (const std::string& each : cases) {
            listed += " '" + each + "'";
        }
        const std::string command =
            fmt::format("bash -c 'source \"{}\" && shard={} && cases=({}) && shard_cases && printf \"%s\\n\" "
                        "\"${{cases[@]}}\"'",
                        (Testing::SourceDir() / "scripts" / "sweeps.sh").string(), shard,
                        std::regex_replace(listed, std::regex("'"), "'\\''"));
        std::vector<std::string> kept;
        FILE* pipe = popen(command.c_str(), "r");
        std::array<char, 256> line{};
        while (pipe != nullptr && fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
            kept.emplace_back(line.data(), std::strcspn(line.data(), "\n"));
        }
        if (pipe != nullptr) {
            pclose(pipe);
        }
        shards.push_back(kept);
    }
    return shards;
}

} // namespace

// Each shard of a sweep lists its cases from a run of its own, in the order that run met them: the shards side by
// side must still run every case once, however the orders differ.
TEST(SweepShard, ShardsOfTheSameCasesListedInOtherOrdersRunEachCaseOnce) {
    std::vector<std::string> cases;
    for (int index = 0; index < 40; ++index) {
        cases.push_back(fmt::format("open <data>/files/kept-{}.bin#1:once:ENOSPC", index));
    }
    for (const bool script : {false, true}) {
        std::mt19937 random(7);
        std::map<std::string, int> ran;
        std::vector<std::string> order = cases;
        for (int k = 0; k < 3; ++k) {
            std::ranges::shuffle(order, random);
            const std::vector<std::vector<std::string>> shards = ShardsOf(order, 3, script);
            for (const std::string& each : shards.at(static_cast<size_t>(k))) {
                ++ran[each];
            }
        }
        EXPECT_EQ(ran.size(), cases.size()) << (script ? "script" : "C++");
        EXPECT_TRUE(std::ranges::all_of(ran, [](const auto& each) { return each.second == 1; }))
            << (script ? "script" : "C++");
    }
}

// A case beyond the count fails the operation that its first fault made a run meet (a retry): the further fault fails
// the m-th operation of its kind, counted apart from the first, once, whatever the first fault's way; and the trace
// tells every operation under the folder, failed or not, so that a run's retries can be named.
TEST(WriteFaults, AFurtherFaultFailsTheMthOperationOfItsKindOnceAndTheTraceTellsEveryOperation) {
    const std::filesystem::path folder = Testing::ScratchDir() / "data";
    const std::filesystem::path told = Testing::ScratchDir() / "told";
    const std::filesystem::path log = Testing::ScratchDir() / "faults";
    const std::filesystem::path trace = Testing::ScratchDir() / "trace";
    const std::filesystem::path cue = Testing::ScratchDir() / "cue";
    if (Testing::ProcessRole() == "writer") {
        // Six files written in turn, each refusal told; the cue comes before the third, so that a disk full from the
        // first has space again there. A process of the build's own, so that the library preloads into a program of
        // its kind, also where the build's programs run under an emulator.
        std::ofstream refusals(told, std::ios::app);
        for (int index = 1; index <= 6; ++index) {
            if (index == 3) {
                std::ofstream{cue};
            }
            std::FILE* file = std::fopen((folder / fmt::format("f{}", index)).c_str(), "w");
            bool written = file != nullptr && std::fputs("x\n", file) >= 0;
            written = file != nullptr && std::fclose(file) == 0 && written;
            if (!written) {
                refusals << "refused f" << index << "\n" << std::flush;
            }
        }
        return;
    }
    // The further fault is the fourth open that its expression matches.
    const std::map<std::string, std::string> refused{{"once", "refused f1\nrefused f4\n"},
                                                     {"until", "refused f1\nrefused f2\nrefused f4\n"}};
    for (const auto& [way, expected] : refused) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const std::filesystem::path& file : {told, log, trace, cue}) {
            std::filesystem::remove(file);
        }
        const std::vector<std::string> environment{
            "LD_PRELOAD=" + (Testing::BuildDir() / "lib" / "libkvn_write_faults.so").string(),
            "KVN_FAULT_ROOT=" + folder.string(),
            "KVN_FAULT_AT=1",
            "KVN_FAULT_MODE=" + way,
            "KVN_FAULT_CUE=" + cue.string(),
            "KVN_FAULT_MATCH=^open <data>/f1$",
            "KVN_FAULT_THEN=4 ^open <data>/f[0-9]$\n",
            "KVN_FAULT_LOG=" + log.string(),
            "KVN_FAULT_TRACE=" + trace.string()};
        ASSERT_EQ(Testing::RunUnprivileged("writer", std::chrono::seconds(120), environment), 0) << way;
        EXPECT_EQ(std::filesystem::exists(told) ? Base::File::ReadText(told.string()) : "", expected) << way;
        const std::string faults = Base::File::ReadText(log.string());
        EXPECT_NE(faults.find(fmt::format("then open {}/f4 failed", folder.string())), std::string::npos) << faults;
        std::string every;
        for (int index = 1; index <= 6; ++index) {
            every += fmt::format("{} open {}/f{} met\n", index, folder.string(), index);
        }
        EXPECT_EQ(Base::File::ReadText(trace.string()), every) << way;
    }
}

std::atomic<bool> s_AskedToQuit{false};

// A quit at the m-th operation asks the program to quit as that operation starts, as the system does, and lets the
// operation go on: the program hears SIGTERM before the operation returns, every write lands, and the log tells where.
TEST(WriteFaults, AQuitAtTheMthOperationSendsTheProgramSigtermAndTheOperationGoesOn) {
    const std::filesystem::path folder = Testing::ScratchDir() / "data";
    const std::filesystem::path told = Testing::ScratchDir() / "told";
    const std::filesystem::path log = Testing::ScratchDir() / "faults";
    if (Testing::ProcessRole() == "quitter") {
        std::signal(SIGTERM, [](int) { s_AskedToQuit = true; });
        std::ofstream heard(told);
        for (int index = 1; index <= 4; ++index) {
            std::FILE* file = std::fopen((folder / fmt::format("f{}", index)).c_str(), "w");
            const bool quit = s_AskedToQuit.exchange(false);
            const bool written = file != nullptr && std::fputs("x\n", file) >= 0 && std::fclose(file) == 0;
            heard << "f" << index << (written ? " written" : " refused") << (quit ? ", asked to quit" : "") << "\n";
        }
        return;
    }
    std::filesystem::create_directories(folder);
    const std::vector<std::string> environment{
        "LD_PRELOAD=" + (Testing::BuildDir() / "lib" / "libkvn_write_faults.so").string(),
        "KVN_FAULT_ROOT=" + folder.string(), "KVN_FAULT_AT=3", "KVN_FAULT_MODE=quit", "KVN_FAULT_LOG=" + log.string()};
    ASSERT_EQ(Testing::RunUnprivileged("quitter", std::chrono::seconds(120), environment), 0);
    EXPECT_EQ(Base::File::ReadText(told.string()), "f1 written\nf2 written\nf3 written, asked to quit\nf4 written\n");
    const std::string faults = Base::File::ReadText(log.string());
    EXPECT_NE(faults.find(fmt::format("3 open {}/f3 quit\n", folder.string())), std::string::npos) << faults;
}

// A boot's tokens, as the owners log names them, are judged by whose they are: a token that the services never issued
// is told, as a spent refresh token of another account is, while the partner's and a provider's are no account's.
TEST(SweepTokens, ABootThatPresentedATokenNobodyIssuedIsTold) {
    const std::filesystem::path log = Testing::ScratchDir() / "boot";
    const struct {
        const char* Name;
        std::string Owners;
        std::string Told;
    } cases[] = {
        {"the account's own, spent or not, and the partner's",
         "GET /gateway2/characters account-token=7001\nGET /api/v1/user/profile/7001/check partner-token=partner\n"
         "POST /auth2/authorize spent-refresh-token=7001\nPOST /gateway2/character/heartbeat "
         "character-token=7001/1001\n",
         ""},
        {"a token that the services never issued",
         "GET /gateway2/characters account-token=7001\nPOST /auth2/authorize unissued-token=none\n",
         "boot presented a token that the services never issued in POST /auth2/authorize"},
        {"another account's spent refresh token", "POST /auth2/authorize spent-refresh-token=7002\n",
         "boot presented the spent-refresh-token of account 7002 in POST /auth2/authorize, not of the sound boot's "
         "account 7001"},
    };
    for (const auto& each : cases) {
        std::ofstream(log.string() + ".owners") << each.Owners;
        const std::string command =
            fmt::format("bash -c 'source \"{}\" && tokens_kept 7001 1001 \"{}\"'",
                        (Testing::SourceDir() / "scripts" / "sweeps.sh").string(), log.string());
        std::string told;
        FILE* pipe = popen(command.c_str(), "r");
        std::array<char, 256> line{};
        while (pipe != nullptr && fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
            told += line.data();
        }
        if (pipe != nullptr) {
            pclose(pipe);
        }
        EXPECT_EQ(told, each.Told.empty() ? "" : each.Told + "\n") << each.Name;
    }
}

namespace {

/// What a bash command prints, both streams, and its exit status.
std::pair<std::string, int> Bash(const std::string& command) {
    std::string told;
    FILE* pipe = popen(("bash -c '" + std::regex_replace(command, std::regex("'"), "'\\''") + "' 2>&1").c_str(), "r");
    std::array<char, 256> line{};
    while (pipe != nullptr && fgets(line.data(), static_cast<int>(line.size()), pipe) != nullptr) {
        told += line.data();
    }
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    return {told, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

} // namespace

// A sweep asked for what it cannot try (a mistyped or stale case, a case for every sweep, a sample of the world) ends
// with status 2 and says what it takes, before it builds or boots anything: it would otherwise try nothing and pass.
TEST(SweepOptions, WhatASweepCannotTryEndsWithStatusTwoAndSaysWhatItTakes) {
    const std::string soak = (Testing::SourceDir() / "scripts" / "soak").string();
    const struct {
        const char* Options;
        const char* Told;
    } refused[] = {
        {"--sweep all --case files:missing", "--case names a case of one sweep, not of all of them"},
        {"--case files:missing", "--case names a case of one sweep, which --sweep names"},
        {"--sweep files --case files:missing --sample 3", "--case and --sample each choose the cases"},
        {"--sweep world --sample 3", "the world sweep tries every row"},
        {"--sweep world --seed 7", "the world sweep tries every row"},
    };
    for (const auto& each : refused) {
        const auto [told, status] = Bash("timeout 60 " + soak + " " + each.Options);
        EXPECT_EQ(status, 2) << each.Options << ": " << told;
        EXPECT_NE(told.find(each.Told), std::string::npos) << each.Options << ": " << told;
    }
}

// The sweeps judge a named case against their own cases: the kept files' ENTRY:DAMAGE among those of the sound folder,
// and the failed writes' KIND#COUNT:WAY:ERROR among the operations of the boots without a fault, each further one
// after " then " as KIND#COUNT. A stale entry, an unknown damage or way, or a further operation misnamed ends with 2.
TEST(SweepOptions, ACaseThatIsNoneOfTheSweepsOwnEndsWithStatusTwo) {
    const std::string sweeps = (Testing::SourceDir() / "scripts" / "sweeps.sh").string();
    const std::filesystem::path kinds = Testing::ScratchDir() / "kinds";
    std::ofstream(kinds) << "1\topen <data>/files/preferences.bin#1\n2\trename <data>/files/kept.bin#1\n"
                         << "3\topen <data>/files/preferences.bin#2\n";
    const std::string writes = "refuse_case writes K x < <(write_cases " + kinds.string() + " \"$sweep_case\")";
    const struct {
        const char* Name;
        std::string Judged;
        std::string Case;
        int Status;
    } cases[] = {
        {"a kept file's own", "refuse_case files E:D x < <(printf \"%s\\n\" files/a.bin:missing files/a.bin:zeroed)",
         "files/a.bin:zeroed", 0},
        {"a damage there is none of", "refuse_case files E:D x < <(printf \"%s\\n\" files/a.bin:missing)",
         "files/a.bin:burnt", 2},
        {"a path that is no longer there", "refuse_case files E:D x < <(printf \"%s\\n\" files/a.bin:missing)",
         "files/gone.bin:missing", 2},
        {"an operation failed a way of the sweep's", writes, "open <data>/files/preferences.bin#2:until:ENOSPC", 0},
        {"a further operation after it", writes,
         "open <data>/files/preferences.bin#1:once:ENOSPC then rename <data>/files/kept.bin#2", 0},
        {"a count that no boot met", writes, "open <data>/files/preferences.bin#3:once:ENOSPC", 2},
        {"a way there is none of", writes, "rename <data>/files/kept.bin#1:twice:ENOSPC", 2},
        {"a further operation without its count", writes,
         "open <data>/files/preferences.bin#1:once:ENOSPC then rename <data>/files/kept.bin", 2},
        {"a further operation after a case that is none", writes,
         "open <data>/files/preferences.bin#9:once:ENOSPC then rename <data>/files/kept.bin#2", 2},
    };
    for (const auto& each : cases) {
        const auto [told, status] =
            Bash(fmt::format("source \"{}\" && sweep_case=\"{}\" && {}", sweeps, each.Case, each.Judged));
        EXPECT_EQ(status, each.Status) << each.Name << ": " << told;
        EXPECT_EQ(told.find("No case '" + each.Case + "'") != std::string::npos, each.Status == 2)
            << each.Name << ": " << told;
    }
    // Nor does a damage that is none of the sweep's leave the folder undamaged as though it were one.
    const auto [told, status] = Bash(
        fmt::format("source \"{}\" && player={} && damage_entry kinds burnt", sweeps, kinds.parent_path().string()));
    EXPECT_EQ(status, 2) << told;
}
