#include "base/io/File.h"
#include "base/text/Strings.h"
#include "integrations/analytics/RecordUploader.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/core/storage/RealmManager.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"
#include "support/main/SweepRules.h"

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
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <ranges>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
            listed += " " + Testing::ShellWord(each);
        }
        const std::string command =
            "bash -c " +
            Testing::ShellWord(fmt::format(
                "source \"{}\" && shard={} && cases=({}) && shard_cases && printf \"%s\\n\" \"${{cases[@]}}\"",
                (Testing::SourceDir() / "scripts" / "sweeps.sh").string(), shard, listed));
        std::vector<std::string> kept = Base::Split(Testing::RunShell(command).Said, '\n');
        std::erase_if(kept, [](const std::string& each) { return each.empty(); });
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

// A program that execs itself goes on counting where it was, so that the operation it was to fail is the one it meets
// after the exec; but a program given other KVN_FAULT_* settings through the environment its exec passes is another
// run, and counts from 1, as does one started with counts that no exec under its settings carried.
TEST(WriteFaults, AnExecCarriesTheCountsOnlyToAProgramOfTheSameSettings) {
    const std::filesystem::path folder = Testing::ScratchDir() / "data";
    const std::filesystem::path told = Testing::ScratchDir() / "told";
    // Written by the program before its exec and after it, each refusal told.
    const auto write = [&](int index) {
        std::FILE* file = std::fopen((folder / fmt::format("f{}", index)).c_str(), "w");
        const bool written = file != nullptr && std::fclose(file) == 0;
        if (!written) {
            std::ofstream(told, std::ios::app) << "refused f" << index << "\n";
        }
    };
    if (Testing::ProcessRole() == "before") {
        write(1);
        const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
        const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string filter = fmt::format("--gtest_filter={}.{}", test.test_suite_name(), test.name());
        const std::string role = std::string(Testing::RoleVariable) + "=";
        std::vector<std::string> entries{role + "after"};
        for (char** each = environ; *each != nullptr; ++each) {
            if (std::strncmp(*each, role.c_str(), role.size()) != 0) {
                entries.emplace_back(*each);
            }
        }
        // The settings that the exec passes beside those of this program, as a caller passing its own may.
        if (const char* with = std::getenv("KVN_TEST_EXEC_WITH"); with != nullptr && *with != '\0') {
            entries.emplace_back(with);
        }
        std::vector<char*> environment;
        for (std::string& entry : entries) {
            environment.push_back(entry.data());
        }
        environment.push_back(nullptr);
        std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()), nullptr};
        execve(program.c_str(), arguments.data(), environment.data());
        std::ofstream(told, std::ios::app) << "the exec failed: " << std::strerror(errno) << "\n";
        return;
    }
    if (Testing::ProcessRole() == "after") {
        write(2);
        write(3);
        return;
    }
    const struct {
        const char* Name;
        std::vector<std::string> Settings;
        const char* Refused;
    } cases[] = {
        {"the same settings", {}, "refused f2\n"},
        {"another error, through the exec's environment", {"KVN_TEST_EXEC_WITH=KVN_FAULT_ERROR=EIO"}, "refused f3\n"},
        {"another expression, through the exec's environment",
         {"KVN_TEST_EXEC_WITH=KVN_FAULT_MATCH=^open <data>/f[0-9]$"},
         "refused f3\n"},
        {"counts given from outside, that no exec carried", {"KVN_FAULT_CARRIED=1 0 0 0 0"}, "refused f2\n"},
    };
    for (const auto& each : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::remove(told);
        std::vector<std::string> environment{"LD_PRELOAD=" +
                                                 (Testing::BuildDir() / "lib" / "libkvn_write_faults.so").string(),
                                             "KVN_FAULT_ROOT=" + folder.string(), "KVN_FAULT_AT=2"};
        environment.insert(environment.end(), each.Settings.begin(), each.Settings.end());
        ASSERT_EQ(Testing::RunUnprivileged("before", std::chrono::seconds(120), environment), 0) << each.Name;
        EXPECT_EQ(std::filesystem::exists(told) ? Base::File::ReadText(told.string()) : "", each.Refused) << each.Name;
    }
}

// Every other call that writes bytes or makes a name under the folder is counted as the kind it is, and refused at its
// count: the standard library's copy (into a descriptor, by sendfile or copy_file_range), resize (truncate by path),
// symbolic and hard links (a name made), and space taken for a file; so that a later change that writes one of those
// ways is swept without a word in the write faults.
TEST(WriteFaults, ACopyAResizeALinkAndSpaceTakenAreEachCountedAndRefusedAtTheirCount) {
    const std::filesystem::path folder = Testing::ScratchDir() / "data";
    const std::filesystem::path told = Testing::ScratchDir() / "told";
    const std::filesystem::path log = Testing::ScratchDir() / "faults";
    const std::filesystem::path trace = Testing::ScratchDir() / "trace";
    const std::filesystem::path kept = folder / "kept.bin";
    if (Testing::ProcessRole() == "filer") {
        std::ofstream answers(told);
        const auto tell = [&](const char* call, int error) {
            answers << call << " " << (error == 0 ? "ok" : strerrorname_np(error)) << "\n";
        };
        std::error_code error;
        std::filesystem::copy_file(kept, folder / "copy.bin", error);
        tell("copy_file", error.value());
        std::filesystem::resize_file(kept, 100, error);
        tell("resize_file", error.value());
        std::filesystem::create_symlink(kept, folder / "symbolic", error);
        tell("create_symlink", error.value());
        std::filesystem::create_hard_link(kept, folder / "hard", error);
        tell("create_hard_link", error.value());
        const int file = open(kept.c_str(), O_RDWR | O_CLOEXEC);
        tell("posix_fallocate", posix_fallocate(file, 0, 8192));
        // The copy that a later standard library makes, and space taken past the file's end.
        const int from = open(kept.c_str(), O_RDONLY | O_CLOEXEC);
        const int to = open((folder / "range.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        tell("copy_file_range", copy_file_range(from, nullptr, to, nullptr, 100, 0) < 0 ? errno : 0);
        tell("fallocate", fallocate(file, 0, 8192, 8192) != 0 ? errno : 0);
        for (const int each : {file, from, to}) {
            close(each);
        }
        return;
    }
    const std::string data = folder.string();
    const std::vector<std::string> met{"open " + data + "/copy.bin",     "write " + data + "/copy.bin",
                                       "truncate " + data + "/kept.bin", "link " + data + "/symbolic",
                                       "link " + data + "/hard",         "open " + data + "/kept.bin",
                                       "write " + data + "/kept.bin",    "open " + data + "/range.bin",
                                       "write " + data + "/range.bin",   "write " + data + "/kept.bin"};
    std::string traced;
    for (size_t index = 0; index < met.size(); ++index) {
        traced += fmt::format("{} {} met\n", index + 1, met[index]);
    }
    const std::vector<std::string> calls{"copy_file",       "resize_file",     "create_symlink", "create_hard_link",
                                         "posix_fallocate", "copy_file_range", "fallocate"};
    // Each call, and the count of the operation of its own that is refused.
    const std::pair<const char*, int> cases[] = {
        {"copy_file", 2},       {"resize_file", 3},     {"create_symlink", 4}, {"create_hard_link", 5},
        {"posix_fallocate", 7}, {"copy_file_range", 9}, {"fallocate", 10}};
    for (const auto& [call, at] : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(kept) << std::string(4096, 'k');
        for (const std::filesystem::path& file : {told, log, trace}) {
            std::filesystem::remove(file);
        }
        const std::vector<std::string> environment{
            "LD_PRELOAD=" + (Testing::BuildDir() / "lib" / "libkvn_write_faults.so").string(), "KVN_FAULT_ROOT=" + data,
            "KVN_FAULT_AT=" + std::to_string(at), "KVN_FAULT_LOG=" + log.string(), "KVN_FAULT_TRACE=" + trace.string()};
        ASSERT_EQ(Testing::RunUnprivileged("filer", std::chrono::seconds(120), environment), 0) << call;
        std::string expected;
        for (const std::string& each : calls) {
            expected += each + (each == call ? " ENOSPC\n" : " ok\n");
        }
        EXPECT_EQ(Base::File::ReadText(told.string()), expected) << call;
        EXPECT_EQ(Base::File::ReadText(log.string()),
                  fmt::format("{} {} failed\ntotal {}\n", at, met.at(static_cast<size_t>(at - 1)), met.size()))
            << call;
        EXPECT_EQ(Base::File::ReadText(trace.string()), traced) << call;
    }
}

// In the removes family, every way of removing a file is counted as its unlink and refused at its count, with EACCES
// unless another error is named: the standard library's remove (remove(3)), the C library's remove, unlink and
// unlinkat; a folder's removal by either remove is no file's, and is neither counted nor refused.
TEST(WriteFaults, EachRemovalOfAFileIsCountedAndRefusedWithAFoldersRightsError) {
    const std::filesystem::path folder = Testing::ScratchDir() / "data";
    const std::filesystem::path told = Testing::ScratchDir() / "told";
    const std::filesystem::path log = Testing::ScratchDir() / "faults";
    const std::filesystem::path trace = Testing::ScratchDir() / "trace";
    const std::vector<std::string> files{"a", "b", "c", "d"};
    if (Testing::ProcessRole() == "remover") {
        std::ofstream answers(told);
        const auto tell = [&](const char* call, int error) {
            answers << call << " " << (error == 0 ? "ok" : strerrorname_np(error)) << "\n";
        };
        std::error_code error;
        std::filesystem::remove(folder / "a", error);
        tell("filesystem::remove", error.value());
        tell("remove", std::remove((folder / "b").c_str()) != 0 ? errno : 0);
        tell("unlink", unlink((folder / "c").c_str()) != 0 ? errno : 0);
        tell("unlinkat", unlinkat(AT_FDCWD, (folder / "d").c_str(), 0) != 0 ? errno : 0);
        std::filesystem::remove(folder / "folder", error);
        tell("filesystem::remove of a folder", error.value());
        tell("remove of a folder", std::remove((folder / "another").c_str()) != 0 ? errno : 0);
        return;
    }
    const std::vector<std::string> calls{"filesystem::remove", "remove", "unlink", "unlinkat"};
    std::string traced;
    for (size_t index = 0; index < files.size(); ++index) {
        traced += fmt::format("{} unlink {}/{} met\n", index + 1, folder.string(), files[index]);
    }
    for (int at = 1; at <= static_cast<int>(calls.size()); ++at) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "folder");
        std::filesystem::create_directories(folder / "another");
        for (const std::string& file : files) {
            std::ofstream(folder / file) << "x";
        }
        for (const std::filesystem::path& file : {told, log, trace}) {
            std::filesystem::remove(file);
        }
        const std::vector<std::string> environment{
            "LD_PRELOAD=" + (Testing::BuildDir() / "lib" / "libkvn_write_faults.so").string(),
            "KVN_FAULT_OPS=removes",
            "KVN_FAULT_ROOT=" + folder.string(),
            "KVN_FAULT_AT=" + std::to_string(at),
            "KVN_FAULT_LOG=" + log.string(),
            "KVN_FAULT_TRACE=" + trace.string()};
        ASSERT_EQ(Testing::RunUnprivileged("remover", std::chrono::seconds(120), environment), 0) << at;
        std::string expected;
        for (size_t index = 0; index < calls.size(); ++index) {
            expected += calls[index] + (static_cast<int>(index) + 1 == at ? " EACCES\n" : " ok\n");
        }
        expected += "filesystem::remove of a folder ok\nremove of a folder ok\n";
        EXPECT_EQ(Base::File::ReadText(told.string()), expected) << at;
        EXPECT_EQ(Base::File::ReadText(trace.string()), traced) << at;
        const std::string refused = files.at(static_cast<size_t>(at - 1));
        EXPECT_TRUE(std::filesystem::exists(folder / refused)) << at;
        EXPECT_FALSE(std::filesystem::exists(folder / "folder")) << at;
    }
}

// Refused once and killed at its retry: the process dies as the next operation on the refused path starts, or the
// next of its kind (what the expression matches) where the retry takes a new name, and never at another file's write;
// so what the refusal left is what the next start finds.
TEST(WriteFaults, RefusedOnceTheProcessDiesAtTheRetryOfThatPathOrKindAndNowhereElse) {
    const std::filesystem::path folder = Testing::ScratchDir() / "data";
    const std::filesystem::path told = Testing::ScratchDir() / "told";
    const std::filesystem::path log = Testing::ScratchDir() / "faults";
    if (Testing::ProcessRole() == "retrier") {
        // f1 refused, another file, a new name of f1's kind, then f1 again.
        std::ofstream refusals(told, std::ios::app);
        for (const char* name : {"f1", "other", "f2", "f1"}) {
            std::FILE* file = std::fopen((folder / name).c_str(), "w");
            const bool written = file != nullptr && std::fputs("x\n", file) >= 0 && std::fclose(file) == 0;
            refusals << (written ? "wrote " : "refused ") << name << "\n" << std::flush;
        }
        return;
    }
    const struct {
        const char* Kind;
        const char* Told;
        const char* KilledAt;
    } cases[] = {
        {"^open <data>/f1$", "refused f1\nwrote other\nwrote f2\n", "f1"},
        {"^open <data>/f[0-9]$", "refused f1\nwrote other\n", "f2"},
    };
    for (const auto& each : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::remove(told);
        std::filesystem::remove(log);
        const std::vector<std::string> environment{
            "LD_PRELOAD=" + (Testing::BuildDir() / "lib" / "libkvn_write_faults.so").string(),
            "KVN_FAULT_ROOT=" + folder.string(),
            "KVN_FAULT_AT=1",
            "KVN_FAULT_MODE=once-kill",
            std::string("KVN_FAULT_MATCH=") + each.Kind,
            "KVN_FAULT_LOG=" + log.string()};
        EXPECT_EQ(Testing::RunUnprivileged("retrier", std::chrono::seconds(120), environment), 128 + SIGKILL)
            << each.Kind;
        EXPECT_EQ(Base::File::ReadText(told.string()), each.Told) << each.Kind;
        EXPECT_EQ(Base::File::ReadText(log.string()),
                  fmt::format("1 open {0}/f1 failed\nretry open {0}/{1} killed\n", folder.string(), each.KilledAt))
            << each.Kind;
        EXPECT_FALSE(std::filesystem::exists(folder / "f1")) << each.Kind;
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

// In a mode of their own the write faults count the lock calls under the folder alone: flock, and fcntl taking or
// letting go of a byte-range lock (through the 64-bit name that the database library calls too), but no write, no
// other command of fcntl and no lock outside the folder; the k-th fails with the error asked for. In the writes' mode
// no lock call counts. A pause holds the run at its operation until the cue, and then lets it go on unfailed.
TEST(WriteFaults, InTheirLockModeTheLockCallsAloneCountAndTheKthFailsWithTheErrorAsked) {
    const std::filesystem::path folder = Testing::ScratchDir() / "data";
    const std::filesystem::path outside = Testing::ScratchDir() / "outside";
    const std::filesystem::path told = Testing::ScratchDir() / "told";
    const std::filesystem::path log = Testing::ScratchDir() / "faults";
    const std::filesystem::path cue = Testing::ScratchDir() / "cue";
    if (Testing::ProcessRole() == "locker") {
        // Where the run is to pause, the cue comes once the faults' log says it paused, as a sweep makes it.
        std::thread cueing;
        if (const char* mode = std::getenv("KVN_FAULT_MODE"); mode != nullptr && std::strcmp(mode, "pause") == 0) {
            cueing = std::thread([&] {
                while (!std::filesystem::exists(log) ||
                       Base::File::ReadText(log.string()).find(" paused\n") == std::string::npos) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                std::ofstream{cue};
            });
        }
        const int data = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int file = open((folder / "kept.db").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const int other = open((outside / "kept.db").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock range{};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_len = 1;
        struct flock asked = range, released = range, beside = range;
        released.l_type = F_UNLCK;
        // An open file description's lock conflicts with the process's own lock on the same byte.
        beside.l_start = 1;
        std::ofstream answers(told);
        const auto tell = [&](int call, int result) {
            answers << call << " " << (result == 0 ? "ok" : strerrorname_np(errno)) << "\n";
        };
        tell(1, flock(data, LOCK_EX | LOCK_NB));
        tell(2, fcntl(file, F_SETLK, &range));
        // None of these counts: a query, a write, a lock outside the folder, another command.
        static_cast<void>(fcntl(file, F_GETLK, &asked));
        static_cast<void>(write(file, "x", 1));
        static_cast<void>(fcntl(other, F_SETLK, &range));
        static_cast<void>(fcntl(file, F_GETFD));
        tell(3, fcntl64(file, F_OFD_SETLK, &beside));
        tell(4, fcntl(file, F_SETLKW, &released));
        if (cueing.joinable()) {
            cueing.join();
        }
        return;
    }
    const std::string all = "1 ok\n2 ok\n3 ok\n4 ok\n";
    const std::string met = fmt::format("1 flock {0} met\n2 lock {0}/kept.db met\n3 lock {0}/kept.db met\n"
                                        "4 unlock {0}/kept.db met\ntotal 4\n",
                                        folder.string());
    const struct {
        const char* Name;
        std::vector<std::string> Settings;
        std::string Told;
        std::string Logged;
    } cases[] = {
        {"every lock call listed", {"KVN_FAULT_OPS=locks", "KVN_FAULT_MODE=list"}, all, met},
        {"the folder's own lock held by another",
         {"KVN_FAULT_OPS=locks", "KVN_FAULT_ERROR=EAGAIN"},
         "1 EAGAIN\n2 ok\n3 ok\n4 ok\n",
         fmt::format("1 flock {} failed\ntotal 4\n", folder.string())},
        {"a lock of a file system that takes none",
         {"KVN_FAULT_OPS=locks", "KVN_FAULT_AT=3", "KVN_FAULT_ERROR=ENOLCK"},
         "1 ok\n2 ok\n3 ENOLCK\n4 ok\n",
         fmt::format("3 lock {}/kept.db failed\ntotal 4\n", folder.string())},
        {"an unlock of a failing disk",
         {"KVN_FAULT_OPS=locks", "KVN_FAULT_AT=4", "KVN_FAULT_ERROR=EIO"},
         "1 ok\n2 ok\n3 ok\n4 EIO\n",
         fmt::format("4 unlock {}/kept.db failed\ntotal 4\n", folder.string())},
        {"the unsupported, matched by kind",
         {"KVN_FAULT_OPS=locks", "KVN_FAULT_MATCH=^lock <data>/kept\\.db$", "KVN_FAULT_AT=2",
          "KVN_FAULT_ERROR=EOPNOTSUPP"},
         "1 ok\n2 ok\n3 EOPNOTSUPP\n4 ok\n",
         fmt::format("2 lock {}/kept.db failed\ntotal 2\n", folder.string())},
        {"paused at a lock call",
         {"KVN_FAULT_OPS=locks", "KVN_FAULT_MODE=pause", "KVN_FAULT_AT=2"},
         all,
         fmt::format("2 lock {}/kept.db paused\ntotal 4\n", folder.string())},
        {"writes counted, no lock call",
         {"KVN_FAULT_MODE=list"},
         all,
         fmt::format("1 open {0}/kept.db met\n2 write {0}/kept.db met\ntotal 2\n", folder.string())},
    };
    for (const auto& each : cases) {
        for (const std::filesystem::path& path : {folder, outside}) {
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path);
        }
        for (const std::filesystem::path& file : {told, log, cue}) {
            std::filesystem::remove(file);
        }
        std::vector<std::string> environment{"LD_PRELOAD=" +
                                                 (Testing::BuildDir() / "lib" / "libkvn_write_faults.so").string(),
                                             "KVN_FAULT_ROOT=" + folder.string(), "KVN_FAULT_AT=1",
                                             "KVN_FAULT_CUE=" + cue.string(), "KVN_FAULT_LOG=" + log.string()};
        // A later setting of a name stands over an earlier one.
        environment.insert(environment.end(), each.Settings.begin(), each.Settings.end());
        ASSERT_EQ(Testing::RunUnprivileged("locker", std::chrono::seconds(120), environment), 0) << each.Name;
        EXPECT_EQ(Base::File::ReadText(told.string()), each.Told) << each.Name;
        EXPECT_EQ(Base::File::ReadText(log.string()), each.Logged) << each.Name;
    }
}

// A mode, family of operations or error that the write faults do not know ends the program as it starts, saying which
// setting it was, rather than letting it run with the default fault in place of the one asked for.
TEST(WriteFaults, AMistypedSettingEndsTheProgramAtItsStartSayingWhich) {
    if (Testing::ProcessRole() == "mistyped") {
        std::puts("the program ran");
        return;
    }
    const std::filesystem::path folder = Testing::ScratchDir() / "data";
    std::filesystem::create_directories(folder);
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const struct {
        const char* Settings;
        const char* Told;
    } cases[] = {
        {"KVN_FAULT_MODE=onse", "KVN_FAULT_MODE=onse names none of once until kill once-kill quit list pause"},
        {"KVN_FAULT_MODE=Once KVN_FAULT_ERROR=EIO", "KVN_FAULT_MODE=Once names none of"},
        {"KVN_FAULT_ERROR=ENOSPACE", "KVN_FAULT_ERROR=ENOSPACE names none of ENOSPC EIO ENOLCK EOPNOTSUPP EAGAIN"},
        {"KVN_FAULT_OPS=locks KVN_FAULT_ERROR=EBUSY", "KVN_FAULT_ERROR=EBUSY names none of"},
        {"KVN_FAULT_OPS=lock", "KVN_FAULT_OPS=lock names none of writes locks"},
    };
    for (const auto& each : cases) {
        const Testing::ShellRun run = Testing::RunShell(
            // A program that does run makes its scratch folder inside this test's, which goes with it.
            fmt::format("TMPDIR={} {}=mistyped LD_PRELOAD={} KVN_FAULT_ROOT={} KVN_FAULT_AT=1 {} {} "
                        "--gtest_filter={}.{} 2>&1",
                        Testing::ShellWord(Testing::ScratchDir().string()), Testing::RoleVariable,
                        Testing::ShellWord((Testing::BuildDir() / "lib" / "libkvn_write_faults.so").string()),
                        Testing::ShellWord(folder.string()), each.Settings,
                        Testing::ShellWord(std::filesystem::read_symlink("/proc/self/exe").string()),
                        test.test_suite_name(), test.name()));
        EXPECT_EQ(run.Status, 2) << each.Settings << ": " << run.Said;
        EXPECT_NE(run.Said.find(std::string("the write faults refuse their settings: ") + each.Told), std::string::npos)
            << each.Settings << ": " << run.Said;
        EXPECT_EQ(run.Said.find("the program ran"), std::string::npos) << each.Settings << ": " << run.Said;
    }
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
            "bash -c " + Testing::ShellWord(
                             fmt::format("source {} && tokens_kept 7001 1001 {}",
                                         Testing::ShellWord((Testing::SourceDir() / "scripts" / "sweeps.sh").string()),
                                         Testing::ShellWord(log.string())));
        const std::string told = Testing::RunShell(command).Said;
        EXPECT_EQ(told, each.Told.empty() ? "" : each.Told + "\n") << each.Name;
    }
}

namespace {

/// What a bash command prints, both streams, and its exit status.
std::pair<std::string, int> Bash(const std::string& command) {
    const Testing::ShellRun run = Testing::RunShell("bash -c " + Testing::ShellWord(command) + " 2>&1");
    return {run.Said, run.Status};
}

/// What a script prints that runs with the sweeps' shell functions, both streams, and its exit status. It runs as
/// another user than root where the test runs as root, in a folder of that user's own, `$folder`, removed with
/// `$folder.err` after it, so that a folder without rights is shut to it as to the sweeps' unprivileged cases.
std::pair<std::string, int> SweepsScriptInAFolderOfItsOwn(std::string_view body) {
    const std::string as = geteuid() == 0 ? "setpriv --reuid 65534 --regid 65534 --clear-groups " : "";
    const std::string script =
        fmt::format("source {} && folder=$(mktemp -d /tmp/kvn-sweeps.XXXXXX) || exit 1\n{}\nstatus=$?\n"
                    "chmod -R u+rwx \"$folder\" && rm -rf \"$folder\" \"$folder.err\"\nexit $status",
                    Testing::ShellWord((Testing::SourceDir() / "scripts" / "sweeps.sh").string()), body);
    return Bash(as + "bash -c " + Testing::ShellWord(script));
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
        // A shard would run the named case in one of N runs and try nothing in the others.
        {"--sweep files --case files:missing --shard 2/3", "--case and --shard each choose the cases"},
        {"--sweep late --case '/v3/login:logout' --shard 1/2", "--case and --shard each choose the cases"},
        {"--sweep world --sample 3", "the world sweep tries every row"},
        {"--sweep world --seed 7", "the world sweep tries every row"},
        {"--sweep locks --way kill", "the locks sweep fails each lock call once, with each error"},
        {"--sweep writes --table second", "--table chooses the tables of the locks and spoiled sweeps alone"},
        {"--sweep spoiled --table calls", "--table chooses the spoiled sweep's answers, frames or both"},
        {"--sweep locks --table frames", "--table chooses the locks sweep's calls, second or both"},
        {"--sweep files --way once", "--way chooses how the writes sweep fails its operations: the files sweep"},
        {"--sweep late --way kill", "the late sweep takes none"},
        {"--sweep spoiled --way quit", "the spoiled sweep takes none"},
        {"--sweep world --way until", "the world sweep takes none"},
        {"--way once", "a soak without --sweep takes none"},
        {"--sweep files --start warm", "--start chooses the boots of the writes and locks sweeps alone"},
        {"--sweep late --start cold", "--start chooses the boots of the writes and locks sweeps alone"},
        {"--start both", "--start chooses the boots of the writes and locks sweeps alone"},
        {"--sweep files --table calls", "--table chooses the tables of the locks and spoiled sweeps alone"},
        {"--sweep all --table second", "--table chooses the tables of the locks and spoiled sweeps alone"},
        // The second client's case, as its "again:" line names it, passes the form of a case, and comes to the
        // options that it is tried with.
        {"--sweep locks --case 'second at rename <data>/files/preferences.bin#1' --sample 3",
         "--case and --sample each choose the cases"},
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
    // The failed locks fail each call once, with each error a file system gives a lock.
    const std::string locks = "fault_ops=locks && " + writes;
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
        {"a lock call failed with an error of a lock's", locks, "rename <data>/files/kept.bin#1:once:EAGAIN", 0},
        {"a lock call failed for want of space", locks, "rename <data>/files/kept.bin#1:once:ENOSPC", 2},
        {"a lock call failed until space again", locks, "rename <data>/files/kept.bin#1:until:ENOLCK", 2},
        {"a write failed with an error of a lock's", writes, "rename <data>/files/kept.bin#1:once:EAGAIN", 2},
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

// A case's "again:" line repeats it under the limit it broke under: another --boot-limit than the default goes with it,
// the default does not, and a shell that was never told the default (a judge's fixture) adds none.
TEST(SweepOptions, AnAgainLineCarriesABootLimitThatIsNotTheDefault) {
    const std::string sweeps = (Testing::SourceDir() / "scripts" / "sweeps.sh").string();
    const std::string line = "    again: scripts/soak --sweep late --case '/a:logout' --preset asan --seed 7";
    const struct {
        const char* Set;
        std::string Told;
    } cases[] = {
        {"default_limit=60 limit=60", line + "\n"},
        {"default_limit=60 limit=90", line + " --boot-limit 90\n"},
        {"default_limit=60 limit=5", line + " --boot-limit 5\n"},
        {"limit=90", line + "\n"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(Bash(fmt::format("source \"{}\" && preset=asan {} && again_line late /a:logout --seed 7", sweeps,
                                   each.Set)),
                  std::pair(each.Told, 0))
            << each.Set;
    }
    // Nor does the limit come before options of the case's own: the line is the one that soak takes.
    const auto [told, status] = Bash(
        fmt::format("source \"{}\" && preset=asan default_limit=60 limit=90 && again_line files \"it's:x\"", sweeps));
    EXPECT_EQ(told, "    again: scripts/soak --sweep files --case 'it'\\''s:x' --preset asan --boot-limit 90\n");
    EXPECT_EQ(status, 0);
}

// The table that the shards of one late or spoiled sweep share is named by its seed and count of shards alone, and
// sits outside every run's work folder (build/PRESET/soak, or soak-SWEEP-...-K-of-N for a shard), which a plain soak or
// an unsharded sweep removes as it starts: a shard after it would learn its table again and might list other cases.
TEST(SweepOptions, TheShardsSharedTablesOutliveEveryRunsWorkFolder) {
    const std::string sweeps = (Testing::SourceDir() / "scripts" / "sweeps.sh").string();
    const auto shared = [&](const std::string& set) {
        return Bash(fmt::format("source \"{}\" && out=/b/asan {} && shared_tables", sweeps, set)).first;
    };
    EXPECT_EQ(shared("seed=7 shard="), "") << "a sweep without shards shares nothing";
    const std::string first = shared("seed=7 shard=1/3");
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(first.starts_with("/b/asan/soak/")) << first;
    EXPECT_FALSE(first.starts_with("/b/asan/soak-late-")) << first;
    EXPECT_FALSE(first.starts_with("/b/asan/soak-spoiled-")) << first;
    EXPECT_TRUE(first.starts_with("/b/asan/soak-")) << first << " is not beside the kept counts";
    EXPECT_EQ(shared("seed=7 shard=3/3"), first) << "shards of one seed and count share one folder";
    EXPECT_NE(shared("seed=8 shard=1/3"), first) << "another seed learns its own";
    EXPECT_NE(shared("seed=7 shard=1/4"), first) << "another count of shards learns its own";
}

namespace {

/// What a judge of scripts/sweeps.sh says of a fixture, both streams, and its status: the fixture's lines, set up after
/// the sweeps' functions are sourced (the services' records, say), then the judge.
std::pair<std::string, int> Judged(const std::string& fixture, const std::string& judge) {
    return Bash(fmt::format("source \"{}\" && {}\n{}", (Testing::SourceDir() / "scripts" / "sweeps.sh").string(),
                            fixture, judge));
}

/// The lines of a file that a fixture's stand-in wrote, a case each; none where it wrote nothing.
std::vector<std::string> LinesOf(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) {
        return {};
    }
    std::string said = Base::File::ReadText(file.string());
    if (said.ends_with('\n')) {
        said.pop_back();
    }
    return Base::Split(said, '\n');
}

/// The cases that a sweep tried when `command` ran in `fixture`, as its stand-in case wrote them to `work`/tried, a
/// line each, and what the sweep told. The stand-in breaks every case it is given, so the sweep must fail where it
/// tried any and hold where it tried none.
std::pair<std::vector<std::string>, std::string>
TriedCases(const std::string& fixture, const std::filesystem::path& work, const std::string& command) {
    std::filesystem::remove(work / "tried");
    const auto [told, status] = Judged(fixture, command);
    std::vector<std::string> lines = LinesOf(work / "tried");
    EXPECT_EQ(status, lines.empty() ? 0 : 1) << command << ": " << told;
    return {std::move(lines), told};
}

/// The fixture of a judge that reads what the services took and what waits on the device: each "<identity> <count>"
/// and "<identity> <path>" a line.
std::string RecordsFixture(const std::string& arrived, const std::string& waiting) {
    return fmt::format("arrived_records() {{ printf \"%s\" \"{}\"; }}; waiting_records() {{ printf \"%s\" \"{}\"; }}; "
                       "player=/nowhere",
                       arrived, waiting);
}

/// The stand-in clients of a second client's case in `work`, with its bin and logs folders. Run as the second (in any
/// mode of the write faults but pause) it does `secondDoes` in the data folder and is refused, as another client holds
/// the folder. Run as the first it does `beforePause` there, pauses at the making of its files folder until the cue,
/// does `afterCue`, leaves the records that the test wrote for it (first-arrived, first-waiting) as the stream's and
/// the device's, and reaches the first state.
void WriteSecondClientStandIns(const std::filesystem::path& work, std::string_view secondDoes,
                               std::string_view beforePause, std::string_view afterCue) {
    namespace fs = std::filesystem;
    fs::remove_all(work);
    fs::create_directories(work / "bin");
    fs::create_directories(work / "logs");
    std::ofstream(work / "bin" / "kvn-client")
        << "#!/bin/bash\n"
        << "cd \"$KVN_FAULT_ROOT\" || exit 9\n"
        << "if [[ $KVN_FAULT_MODE != pause ]]; then\n"
        << secondDoes << "    echo \"kvn-client: another client is using the data folder $KVN_FAULT_ROOT\" >&2\n"
        << "    exit 3\nfi\n"
        << beforePause << "echo \"1 mkdir $KVN_FAULT_ROOT/files paused\" >\"$KVN_FAULT_LOG\"\n"
        << "while [[ ! -e $KVN_FAULT_CUE ]]; do sleep 0.05; done\n"
        << afterCue << "cp ../first-arrived ../arrived && cp ../first-waiting ../waiting\n"
        << "echo ready\n";
    fs::permissions(work / "bin" / "kvn-client", fs::perms::owner_all);
}

/// The fixture of a second client's case (sweep_second_case) in `work`: the services' records, what waits on the device
/// and the next start are stand-ins, which the test's files give. The stream took "<identity> <count> <table>" a line
/// (arrived, and next-arrived after the next start); waiting and next-waiting are what waits on the device; made is how
/// many records the first client's counter says it made; sound-files and sound-tables are what a boot without a fault
/// keeps, as kept_files and kept_tables list them.
std::string SecondClientFixture(const std::filesystem::path& work) {
    return fmt::format(
        "player='{0}/player' logs='{0}/logs' work='{0}' out='{0}' bin='{0}/bin' client_options=() limit=60 "
        "sweep_case= sound_day_records='events 2' sound_files='{0}/sound-files' sound_tables='{0}/sound-tables'; "
        "fresh_player() {{ rm -rf \"$player\"; mkdir -p \"$player\"; : "
        ">\"$work/arrived\"; : >\"$work/waiting\"; }}; arrived_records() {{ if [[ -n ${{1-}} ]]; then cat "
        "\"$work/arrived\"; else awk '{{ print $1, $2 }}' \"$work/arrived\"; fi; }}; waiting_records() {{ cat "
        "\"$work/waiting\"; }}; boot_and_check() {{ cp \"$work/next-arrived\" \"$work/arrived\"; cp "
        "\"$work/next-waiting\" \"$work/waiting\"; }}; preference() {{ cat \"$work/made\"; }}; trust_chat_proxy() "
        "{{ :; }}; owners_length() {{ echo 0; }}; owners_since() {{ :; }}; check() {{ :; }}; tokens_kept() {{ :; }}; "
        "device_identity() {{ echo 'device player'; }}; last_words() {{ tail -n 1 \"$1\"; }}",
        work.string());
}

} // namespace

// A record may come once since a case began, and a second time only where the end of a process cut its answer; never a
// third. The judge tells the count, and says so when the cut excused only a second; sound or not, it ends with status
// 0, which judged takes for a verdict.
TEST(SweepJudges, SentTwiceCountsSinceTheCaseAndExcusesOnlyACutAnswersSecond) {
    const struct {
        const char* Name;
        std::string Before, Arrived, Cut, Told;
    } cases[] = {
        {"each once", "", "r1 1\nr2 1\n", "", ""},
        {"a second since the case", "", "r1 2\n", "", "an analytics record was sent 2 times"},
        {"twice before the case, once since", "r1 2\n", "r1 3\n", "", ""},
        {"a cut answer's second", "r1 1\n", "r1 3\n", "r1\n", ""},
        {"a cut answer's third", "", "r1 3\n", "r1\n",
         "an analytics record was sent 3 times, though a cut answer excuses only a second"},
        {"another record's cut excuses none", "", "r1 2\nr2 1\n", "r2\n", "an analytics record was sent 2 times"},
    };
    for (const auto& each : cases) {
        const auto [told, status] =
            Judged(RecordsFixture(each.Arrived, ""), fmt::format("sent_twice \"{}\" \"{}\"", each.Before, each.Cut));
        EXPECT_EQ(told, each.Told.empty() ? "" : each.Told + "\n") << each.Name;
        EXPECT_EQ(status, 0) << each.Name;
    }
    // A verdict on the first record of a list longer than a pipe holds: the services' list is read whole, so that its
    // writer never writes into a pipe that the judge has closed. Where the shell ignores a broken pipe's signal, as
    // one that a test process starts may, the write's error would join the verdict.
    const auto [told, status] = Judged("trap '' PIPE; arrived_records() { echo 'r0 2'; for ((i = 1; i <= 20000; i++)); "
                                       "do printf 'r%d 1\\n' \"$i\" || break; done; }",
                                       "sent_twice \"\" 2>&1");
    EXPECT_EQ(told, "an analytics record was sent 2 times\n");
    EXPECT_EQ(status, 0);
}

// Each record that waited arrived once or waits still, unless the damage may have lost it: any damage of its own file,
// and of a folder above it (the whole data folder for ".") only what takes away what the folder held, never a link,
// which keeps the records whole behind it, nor a mode, which deletes none. None that arrived waits still, since the
// next start sends every record file it finds; and none came twice.
TEST(SweepJudges, RecordsBrokenTellsARecordLostSentAndStillWaitingOrSentTwice) {
    const std::string waited = "r1 files/KinesisCachedData/KinesisRecord_1.bin\nr2 "
                               "files/KinesisCachedData/KinesisRecord_2.bin\n";
    const std::string lost = "an analytics record was lost: files/KinesisCachedData/KinesisRecord_2.bin";
    const struct {
        const char* Name;
        std::string Path, Damage, Arrived, Waiting, Told;
    } cases[] = {
        {"one sent, one waiting", "", "", "r1 1\n", "r2 files/KinesisCachedData/KinesisRecord_2.bin\n", ""},
        {"one neither sent nor waiting", "", "", "r1 1\n", "", lost},
        {"the lost one's own file damaged", "files/KinesisCachedData/KinesisRecord_2.bin", "flipped", "r1 1\n", "", ""},
        {"a link in its own file's place", "files/KinesisCachedData/KinesisRecord_2.bin", "link", "r1 1\n", "", ""},
        {"a folder above it missing", "files/KinesisCachedData", "missing", "", "", ""},
        {"a file in a folder's place above it", "files", "file", "", "", ""},
        {"a folder above it linked elsewhere", "files/KinesisCachedData", "link", "r1 1\n", "", lost},
        {"a folder above it at mode 000", "files/KinesisCachedData", "unreadable", "r1 1\n", "", lost},
        {"a folder above it at mode 300", "files", "writeonly", "r1 1\n", "", lost},
        {"a folder above it at mode 555", "files/KinesisCachedData", "readonly", "r1 1\n", "", lost},
        {"a folder whose name it begins missing", "files/KinesisCached", "missing", "r1 1\n", "", lost},
        {"the data folder missing", ".", "missing", "", "", ""},
        {"the data folder at mode 000", ".", "unreadable", "r1 1\n", "", lost},
        {"sent, and waiting to be sent again", "", "", "r1 1\nr2 1\n",
         "r2 files/KinesisCachedData/KinesisRecord_2.bin\n",
         "an analytics record was sent and waits to be sent again: files/KinesisCachedData/KinesisRecord_2.bin"},
        {"sent, and waiting again, though its folder was lost", "files/KinesisCachedData", "missing", "r1 1\nr2 1\n",
         "r2 files/KinesisCachedData/KinesisRecord_2.bin\n",
         "an analytics record was sent and waits to be sent again: files/KinesisCachedData/KinesisRecord_2.bin"},
        {"sent twice, though its file was damaged", ".", "missing", "r1 2\n", "",
         "an analytics record was sent 2 times"},
    };
    for (const auto& each : cases) {
        const auto [told, status] =
            Judged(RecordsFixture(each.Arrived, each.Waiting),
                   fmt::format("records_broken \"{}\" \"{}\" \"\" \"{}\"", each.Path, each.Damage, waited));
        EXPECT_EQ(told, each.Told.empty() ? "" : each.Told + "\n") << each.Name;
    }
}

// A judge that itself fails gives no verdict, though its empty output reads as sound. Under the soak's settings, one
// whose shell stops (an unbound variable, or an argument missing, as in a call that kept the judge's older arguments)
// or that goes on past an error of its own (a missing command, a stop in a substitution of its own) is taken through
// judged as a broken invariant naming the judge, its status and the error; a judge that ended soundly says what it
// said.
TEST(SweepJudges, AJudgeThatItselfFailsIsABrokenInvariant) {
    const std::string waited = "r1 files/KinesisCachedData/KinesisRecord_1.bin\nr2 "
                               "files/KinesisCachedData/KinesisRecord_2.bin\n";
    const std::string judge = fmt::format("judged records_broken \"\" \"\" \"\" \"{}\"", waited);
    const struct {
        const char* Name;
        std::string Fixture, Judge;
        /// What the judge says (the whole line for a verdict, its start for a failure), and the shell's error in it.
        std::string Told, Error;
    } cases[] = {
        {"sound", RecordsFixture("r1 1\nr2 1\n", ""), judge, "", ""},
        {"a verdict", RecordsFixture("r1 1\n", ""), judge,
         "an analytics record was lost: files/KinesisCachedData/KinesisRecord_2.bin\n", ""},
        {"the older arguments", RecordsFixture("r1 1\n", ""),
         fmt::format("judged records_broken \"\" \"r1 1\" \"{}\"", waited),
         "the judge records_broken itself failed (status 1): ", "unbound variable"},
        {"a missing command", RecordsFixture("", "") + "; arrived_records() { no_such_command; }",
         "judged sent_twice \"\"", "the judge sent_twice itself failed (status 0): environment: line ",
         "no_such_command: command not found"},
        {"a stop in its own substitution", RecordsFixture("r1 1\nr2 1\n", "") + "; unset player", judge,
         "the judge records_broken itself failed (status 0): ", "player: unbound variable"},
    };
    for (const auto& each : cases) {
        const auto [told, status] = Judged("set -euo pipefail; " + each.Fixture, each.Judge + " 2>/dev/null");
        EXPECT_EQ(status, 0) << each.Name << ": " << told;
        if (each.Error.empty()) {
            EXPECT_EQ(told, each.Told) << each.Name;
        } else {
            EXPECT_TRUE(told.starts_with(each.Told)) << each.Name << ": " << told;
            EXPECT_NE(told.find(each.Error), std::string::npos) << each.Name << ": " << told;
        }
    }
}

// A case whose own shell stopped printed no row, which would read as a case that held every invariant: its row fails,
// naming the case's function and the shell's error, and so does the sweep.
TEST(SweepJudges, ACaseWhoseShellStoppedFailsItsRow) {
    const std::filesystem::path work = Testing::ScratchDir() / "stopped";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "logs");
    // One operation counted by a boot that makes the data folder, and a case that reads an argument it is never given.
    const std::string fixture = fmt::format(
        "set -euo pipefail; player='{0}/player' logs='{0}/logs' work='{0}' out='{0}' bin='{0}' sweep_case= "
        "sweep_sample=1 seed=1 shard= preset=asan; fresh_player() {{ :; }}; faulted_boot() {{ mkdir -p \"$player\"; "
        "printf '1 mkdir %s met\\ntotal 1\\n' \"$player\" >\"$1.faults\"; }}; arrived_records() {{ :; }}; "
        "waiting_records() {{ echo "
        "'r1 files/KinesisCachedData/KinesisRecord_1;0123-events;x.bin'; }}; sweep_second_case() {{ printf "
        "'met\\t%s\\t\\n' \"$3\"; }}",
        work.string());
    const auto [told, status] = Judged(fixture, "sweep_second_client 2>/dev/null || echo \"status $?\"");
    EXPECT_NE(
        told.find("    broke: the case: the judge sweep_second_case itself failed (status 1): environment: line "),
        std::string::npos)
        << told;
    EXPECT_NE(told.find("$3: unbound variable"), std::string::npos) << told;
    EXPECT_NE(told.find("A second client: 0 of 1 cases held every invariant.\nstatus 1\n"), std::string::npos) << told;
}

// The second client's moments are named from the writes sweep's count kept for the build, never from the count of a
// run's own boot, which the threads' pace changes: two shards list together what the whole sweep lists, each case
// once, and the command that a broken case prints tries that case alone, at the same operation.
TEST(SweepOptions, TheSecondClientsShardsAndItsAgainLineNameTheCasesOfOneKeptCount) {
    namespace fs = std::filesystem;
    const fs::path work = Testing::ScratchDir() / "second-count";
    fs::remove_all(work);
    fs::create_directories(work / "logs");
    // Each boot without a fault meets another number of operations, as the threads' pace makes them, and makes the
    // data folder; every case breaks, so that each row prints its command.
    const std::string fixture = fmt::format(
        "set -euo pipefail; player='{0}/player' logs='{0}/logs' work='{0}' out='{0}' bin='{0}' sweep_sample=4 seed=7 "
        "preset=asan; fresh_player() {{ :; }}; fail() {{ echo \"FAILED: $*\"; }}; arrived_records() {{ :; }}; "
        "waiting_records() {{ echo 'r1 files/KinesisCachedData/KinesisRecord_1;0123-events;x.bin'; }}; "
        "faulted_boot() {{ local n i names=(a b c d e f g h i j k l); mkdir -p \"$player\"; n=$(($(cat \"$work/boots\" "
        "2>/dev/null || "
        "echo 0) + 1)); echo \"$n\" >\"$work/boots\"; for ((i = 1; i <= 4 + n % 3 * 3; i++)); do echo \"$i open "
        "$player/files/${{names[i]}}.bin met\"; done >\"$1.faults\"; echo \"total $((4 + n % 3 * 3))\" "
        ">>\"$1.faults\"; }}; sweep_second_case() {{ echo \"$1\" >>\"$work/tried\"; printf "
        "'met\\tfailed\\tthe stand-in broke\\n'; }}",
        work.string());
    // Each case tried breaks, and fails the sweep; a shard that tried none holds.
    const auto tried = [&](const std::string& options) {
        const auto [lines, told] = TriedCases(fixture, work, options + " sweep_second_client");
        return std::pair{std::multiset<std::string>(lines.begin(), lines.end()), told};
    };
    const auto [whole, told] = tried("sweep_case= shard=");
    ASSERT_EQ(whole.size(), 4U) << told;
    // Two shards, and eight, of which some have none of the four cases, and try none.
    for (const int count : {2, 8}) {
        std::multiset<std::string> shards;
        for (int shard = 1; shard <= count; ++shard) {
            shards.merge(tried(fmt::format("sweep_case= shard={}/{}", shard, count)).first);
        }
        EXPECT_EQ(shards, whole) << count << " shards listed other cases than the whole sweep";
    }
    EXPECT_EQ(tried("sweep_case= shard=").first, whole) << "a later run of the seed listed other cases";
    // Each "again:" line repeats its case alone.
    const std::string again = "again: scripts/soak --sweep locks --case 'second at ";
    size_t at = 0;
    int repeated = 0;
    while ((at = told.find(again, at)) != std::string::npos) {
        const size_t from = at + again.size();
        at = told.find('\'', from);
        const std::string named = told.substr(from, at - from);
        EXPECT_EQ(tried(fmt::format("sweep_case={} shard=", Testing::ShellWord("second at " + named))).first,
                  std::multiset<std::string>{named});
        ++repeated;
    }
    EXPECT_EQ(repeated, 4) << told;
}

// The client's kept files are named from a fresh sound boot in every run and every shard, whose log file is named by
// the second the boot began and whose analytics records by how many came before them, with a partition drawn for
// each. Their names are made alike, so that the whole sweep, each run of it and its shards together list one set of
// cases, each once; the k-th of the entries that share a name is "#k", by their order in time; and the command that a
// broken case prints, run later against another boot's folder, tries that case on that folder's own entry.
TEST(SweepOptions, TheKeptFilesCasesOfEntriesNamedByATimeOrACountAreTheSameInEveryRunAndShard) {
    namespace fs = std::filesystem;
    const fs::path work = Testing::ScratchDir() / "kept-files-alike";
    fs::remove_all(work);
    fs::create_directories(work / "logs");
    fs::create_directories(work / "cdn" / "android" / "manifest");
    // Each sound boot begins at another second, keeps the log of the player's boot a minute before it, and numbers
    // its records after those that its own count came to; every case breaks, so that each row prints its command.
    const std::string fixture = fmt::format(
        "player='{0}/player' logs='{0}/logs' work='{0}' cdn='{0}/cdn' owners=owners "
        "sweep_sample=0 files_one_a_kind=0 seed=7 preset=asan; fail() {{ echo \"FAILED: $*\"; }}; "
        "device_identity() {{ echo device; }}; played_as() {{ echo 1001; }}; waiting_records() {{ echo waiting; }}; "
        "presented() {{ printf '7001 account GET /a\\n7001/1001 character GET /b\\n'; }}; "
        "hold_the_records() {{ local n i records; n=$(($(cat \"$work/boots\" 2>/dev/null || echo 0) + 1)); "
        "echo \"$n\" >\"$work/boots\"; records=$player/files/KinesisCachedData; mkdir -p \"$player/files/log\" "
        "\"$records\"; echo before >\"$player/files/log/log-202701040$((1000 + n * 7)).txt\"; "
        "echo boot >\"$player/files/log/log-202701040$((1100 + n * 7)).txt\"; for ((i = 1; i <= 3; i++)); do "
        "echo log >\"$records/KinesisRecord_$((n * 3 + i));$((1000 + RANDOM % 9000))-pb_client_application_log;"
        "bi_client_pb;ClientApplicationLog.bin\"; done; echo tcp >\"$records/KinesisRecord_$((n * 3 + 4));"
        "$((1000 + RANDOM % 9000))-pb_client_tcp_connect;bi_client_pb;ClientTcpConnect.bin\"; }}; "
        "sweep_files_case() {{ printf '%s\\t%s\\n' \"$1:$2\" \"$(entry_in \"$sound\" \"$1\")\" >>\"$work/tried\"; "
        "printf 'failed\\tthe stand-in broke\\n'; }}",
        work.string());
    // Each case a run tried, with the entry of its own sound folder that it tried it on.
    const auto tried = [&](const std::string& options) {
        const auto [lines, told] = TriedCases(fixture, work, options + " sweep_files_client");
        std::map<std::string, std::string> cases;
        for (const std::string& line : lines) {
            const size_t tab = line.find('\t');
            EXPECT_TRUE(cases.emplace(line.substr(0, tab), line.substr(tab + 1)).second) << line << " twice";
        }
        return std::pair{cases, told};
    };
    const auto names = [](const std::map<std::string, std::string>& cases) {
        std::set<std::string> named;
        for (const auto& [name, entry] : cases) {
            named.insert(name);
        }
        return named;
    };
    const auto [whole, told] = tried("sweep_case= shard=");
    const std::string log = "files/log/log-<n>.txt";
    const std::string record = "files/KinesisCachedData/KinesisRecord_<n>;????"
                               "-pb_client_application_log;bi_client_pb;"
                               "ClientApplicationLog.bin";
    const std::string tcp = "files/KinesisCachedData/KinesisRecord_<n>;????"
                            "-pb_client_tcp_connect;bi_client_pb;ClientTcpConnect.bin";
    // Each name, a case of it, and the entry of the first boot (numbered 1) that it names.
    const struct {
        std::string Name;
        const char* Entry;
    } named[] = {
        {log + ":flipped", "files/log/log-2027010401007.txt"},
        {log + "#2:missing", "files/log/log-2027010401107.txt"},
        {record + ":halved", "files/KinesisCachedData/KinesisRecord_4;"},
        {record + "#3:zeroed", "files/KinesisCachedData/KinesisRecord_6;"},
        {tcp + ":link", "files/KinesisCachedData/KinesisRecord_7;"},
    };
    for (const auto& each : named) {
        ASSERT_TRUE(whole.contains(each.Name)) << each.Name << ": " << told;
        EXPECT_TRUE(whole.at(each.Name).starts_with(each.Entry)) << each.Name << ": " << whole.at(each.Name);
    }
    EXPECT_FALSE(whole.contains(record + "#4:halved")) << told;
    const auto [again, againTold] = tried("sweep_case= shard=");
    EXPECT_EQ(names(again), names(whole)) << "a later run listed other cases: " << againTold;
    EXPECT_NE(again.at(log + ":flipped"), whole.at(log + ":flipped")) << "the runs' boots began at one second";
    // Three shards, each with a sound boot of its own, list together what the whole sweep lists, each case once.
    std::set<std::string> shards;
    for (int shard = 1; shard <= 3; ++shard) {
        for (const std::string& name : names(tried(fmt::format("sweep_case= shard={}/3", shard)).first)) {
            EXPECT_TRUE(shards.insert(name).second) << name << " in two shards";
        }
    }
    EXPECT_EQ(shards, names(whole));
    // The "again:" line of a log file's case, run against a later boot, tries that case alone, on the log file of
    // that boot's start, which it names by the same order in time.
    for (const std::string& name : {log + ":flipped", log + "#2:missing", record + "#3:zeroed"}) {
        const std::string line = "again: scripts/soak --sweep files --case '" + name + "' --preset asan --seed 7\n";
        ASSERT_NE(told.find(line), std::string::npos) << line << told;
        const auto [alone, aloneTold] = tried("sweep_case=" + Testing::ShellWord(name) + " shard=");
        ASSERT_EQ(names(alone), std::set<std::string>{name}) << aloneTold;
        const std::string boots = Base::File::ReadText((work / "boots").string());
        const int boot = std::stoi(boots);
        if (name.starts_with(log)) {
            EXPECT_EQ(alone.at(name), fmt::format("files/log/log-202701040{}.txt",
                                                  (name.find("#2") == std::string::npos ? 1000 : 1100) + boot * 7));
        } else {
            EXPECT_TRUE(
                alone.at(name).starts_with(fmt::format("files/KinesisCachedData/KinesisRecord_{};", boot * 3 + 3)))
                << alone.at(name);
        }
    }
}

// The SDK's day of the locks sweep names its cases from a count kept for the build, as the writes sweep's day does:
// the test is given one folder on every run and every shard, the locks day's own.
TEST(SweepOptions, TheLocksDayNamesItsCasesFromACountKeptForTheBuild) {
    namespace fs = std::filesystem;
    const fs::path folder = Testing::ScratchDir() / "locks-day";
    fs::remove_all(folder);
    fs::create_directories(folder / "bin");
    // The SDK's test process, as it ends a day: it notes the count it was given, and prints its table's last line.
    const fs::path given = folder / "given";
    std::ofstream(folder / "bin" / "sdk-tests")
        << "#!/bin/sh\necho \"$KVN_SWEEP_COUNT\" >>'" << given.string() << "'\n"
        << "echo \"Failed locks of the SDK's day: 0 of 0 cases held every invariant.\"\n"
        << "echo \"Failed writes of the SDK's day: 0 of 0 cases held every invariant.\"\n";
    fs::permissions(folder / "bin" / "sdk-tests", fs::perms::owner_all);
    const std::string fixture = fmt::format("bin='{0}/bin' out='{0}' logs='{0}' preset=asan seed=1 limit=60 "
                                            "sweep_sample=1 sweep_case=",
                                            folder.string());
    for (const char* shard : {"", "1/2", "2/2"}) {
        const auto [told, status] = Judged(fixture, fmt::format("shard={} sweep_locks_day", shard));
        EXPECT_EQ(status, 0) << told;
    }
    EXPECT_EQ(Judged(fixture, "shard= sweep_writes_day cold").second, 0);
    const std::vector<std::string> counts = Base::Split(Base::File::ReadText(given.string()), '\n');
    ASSERT_GE(counts.size(), 4U);
    EXPECT_TRUE(counts[0].starts_with((folder / "soak-counts" / "locks-day-cold-").string())) << counts[0];
    EXPECT_EQ(counts[1], counts[0]);
    EXPECT_EQ(counts[2], counts[0]);
    EXPECT_TRUE(counts[3].starts_with((folder / "soak-counts" / "writes-day-cold-").string())) << counts[3];
}

// A second client's case holds the analytics records to the writes sweep's rule: each that the clients made reaches
// the stream or waits on the device (a first state as many of each table as the boot without a fault), each that
// waited is sent once by the next start or waits still, and none comes twice. The clients are stand-ins: the first
// pauses at the making of its files folder until it is let go, and the second is refused.
TEST(SweepJudges, ASecondClientsCaseTellsARecordLostOrSentTwice) {
    namespace fs = std::filesystem;
    const fs::path work = Testing::ScratchDir() / "second-records";
    WriteSecondClientStandIns(work, "", "", "");
    std::ofstream(work / "sound-files") << "";
    std::ofstream(work / "sound-tables") << "";
    const std::string fixture = SecondClientFixture(work);
    const std::string second = "files/KinesisCachedData/KinesisRecord_2;0123-events;x.bin";
    const struct {
        const char* Name;
        std::string Made, FirstArrived, FirstWaiting, NextArrived, Told;
    } cases[] = {
        {"sound", "2", "r1 1 events", "r2 " + second, "r1 1 events\nr2 1 events", ""},
        {"one the first made never came nor waits", "2", "r1 1 events", "", "r1 1 events",
         "of the 2 analytics records that the boot made, 1 reached the stream or wait on the device"},
        {"fewer of a table than the boot without a fault", "1", "r1 1 events", "", "r1 1 events",
         "of the sound day's 2 analytics records of events, 1 reached the stream or wait on the device"},
        {"one that waited, lost by the next start", "2", "r1 1 events", "r2 " + second, "r1 1 events",
         "the next start: an analytics record was lost: " + second},
        {"one sent twice", "2", "r1 1 events", "r2 " + second, "r1 2 events\nr2 1 events",
         "an analytics record was sent 2 times"},
    };
    for (const auto& each : cases) {
        std::ofstream(work / "made") << each.Made << "\n";
        std::ofstream(work / "first-arrived") << each.FirstArrived << "\n";
        std::ofstream(work / "first-waiting") << each.FirstWaiting << (each.FirstWaiting.empty() ? "" : "\n");
        std::ofstream(work / "next-arrived") << each.NextArrived << "\n";
        std::ofstream(work / "next-waiting") << "";
        const auto [told, status] = Judged(fixture, "sweep_second_case 'mkdir <data>/files#1' 1 2>/dev/null");
        EXPECT_EQ(status, 0) << each.Name << ": " << told;
        const std::string outcome = each.Told.empty() ? "the second refused, the first reached the first state\t\n"
                                                      : "failed\t" + each.Told + "\n";
        EXPECT_EQ(told, (work / "player").string().insert(0, "mkdir ") + "/files\t" + outcome) << each.Name;
    }
}

// A second client's case holds the first client to what a boot without a fault keeps, as the writes sweep holds its
// boots: each file and each table of a database, with its rows, once the first has played and again after the next
// start. And what the second deleted as it ran, which the write faults do not count, breaks its case however the first
// goes on: a file outside the caches that a boot without a fault keeps, gone between a walk of the folder before the
// second starts and one after it ends, names what it deleted even where the first writes it again. The clients are
// stand-ins: the first makes its preferences and a database before it pauses, and the second, refused, does what the
// row says to the folder first.
TEST(SweepJudges, ASecondClientsCaseTellsAKeptFileOrTableGone) {
    namespace fs = std::filesystem;
    const fs::path work = Testing::ScratchDir() / "second-deleted";
    WriteSecondClientStandIns(work, "    bash ../second-does\n",
                              "mkdir -p files/cache && echo kept >files/cache/bundle\n"
                              "[[ -e ../first-lacks ]] || echo kept >files/preferences.bin\n"
                              "sqlite3 files/realm.db 'CREATE TABLE hero (name); INSERT INTO hero VALUES (1)'\n",
                              "[[ ! -e ../first-again ]] || echo kept >files/preferences.bin\n");
    std::ofstream(work / "sound-files") << "./files/cache/bundle\n./files/preferences.bin\n./files/realm.db\n";
    std::ofstream(work / "sound-tables") << "./files/realm.db:hero\n./files/realm.db:hero:rows\n";
    // The records of a sound case, which the rows do not change.
    const std::string waited = "files/KinesisCachedData/KinesisRecord_2;0123-events;x.bin";
    std::ofstream(work / "made") << "2\n";
    std::ofstream(work / "first-arrived") << "r1 1 events\n";
    std::ofstream(work / "first-waiting") << "r2 " << waited << "\n";
    std::ofstream(work / "next-arrived") << "r1 1 events\nr2 1 events\n";
    std::ofstream(work / "next-waiting") << "";
    // The next start leaves the records as the fixture's does, and does what the row says to the folder.
    const std::string fixture =
        SecondClientFixture(work) +
        "; boot_and_check() { cp \"$work/next-arrived\" \"$work/arrived\"; cp "
        "\"$work/next-waiting\" \"$work/waiting\"; (cd \"$player\" && bash \"$work/next-does\"); }";
    const std::string lacks = "the first client lacks what a boot without a fault keeps: ";
    const struct {
        const char* Name;
        std::string SecondDoes, NextDoes;
        bool FirstLacks = false, FirstAgain = false;
        std::string Told;
    } cases[] = {
        {"sound", "", ""},
        {"the second deletes a kept file", "rm files/preferences.bin", "", false, false,
         "the second client deleted what the first keeps: <data>/files/preferences.bin"},
        {"the second deletes a kept file that the first writes again", "rm files/preferences.bin", "", false, true,
         "the second client deleted what the first keeps: <data>/files/preferences.bin"},
        {"the second deletes the database", "rm files/realm.db", "", false, false,
         "the second client deleted what the first keeps: <data>/files/realm.db"},
        {"the second drops a table", "sqlite3 files/realm.db 'DROP TABLE hero'", "", false, false,
         lacks + "./files/realm.db:hero ./files/realm.db:hero:rows"},
        {"the second empties a table", "sqlite3 files/realm.db 'DELETE FROM hero'", "", false, false,
         lacks + "./files/realm.db:hero:rows"},
        {"the first never makes a kept file", "", "", true, false, lacks + "./files/preferences.bin"},
        {"the next start deletes a kept file", "", "rm files/preferences.bin", false, false,
         "the next start lacks what a boot without a fault keeps: ./files/preferences.bin"},
    };
    for (const auto& each : cases) {
        std::ofstream(work / "second-does") << each.SecondDoes << "\n";
        std::ofstream(work / "next-does") << each.NextDoes << "\n";
        fs::remove(work / "first-lacks");
        fs::remove(work / "first-again");
        if (each.FirstLacks) {
            std::ofstream(work / "first-lacks") << "";
        }
        if (each.FirstAgain) {
            std::ofstream(work / "first-again") << "";
        }
        const auto [told, status] = Judged(fixture, "sweep_second_case 'mkdir <data>/files#1' 1 2>/dev/null");
        EXPECT_EQ(status, 0) << each.Name << ": " << told;
        const std::string outcome = each.Told.empty() ? "the second refused, the first reached the first state\t\n"
                                                      : "failed\t" + each.Told + "\n";
        EXPECT_EQ(told, (work / "player").string().insert(0, "mkdir ") + "/files\t" + outcome) << each.Name;
    }
}

// The shell's walker lists the files below a folder and names each folder there that it could not list, so that a
// judge of what a folder kept fails saying so, where the files below read as deleted before; a folder that is not
// there has none, and is no error.
TEST(SweepJudges, FilesBelowNamesEachFolderItCouldNotListAndListsItsSiblings) {
    const auto [told, status] = SweepsScriptInAFolderOfItsOwn(
        R"sh(mkdir -p "$folder/files/locked/inner" "$folder/files/open" && echo kept >"$folder/files/kept.bin" &&
echo kept >"$folder/files/open/note" && echo kept >"$folder/files/locked/inner/x" &&
chmod 000 "$folder/files/locked"
echo "below: $(files_below "$folder" 2>"$folder.err" | paste -sd " ")"
echo "told: $(cat "$folder.err")"
echo "outside the caches: $(outside_caches "$folder" 2>"$folder.err" | paste -sd " "), $(cat "$folder.err")"
chmod 000 "$folder"
echo "itself: $(files_below "$folder" 2>&1 | paste -sd " ")"
chmod 700 "$folder"
echo "gone: $(files_below "$folder/gone" 2>&1 | paste -sd " ")")sh");
    EXPECT_EQ(status, 0) << told;
    EXPECT_EQ(told, "below: ./files/kept.bin ./files/open/note\n"
                    "told: could not list ./files/locked: Permission denied\n"
                    "outside the caches: ./files/kept.bin ./files/open/note, could not list ./files/locked: "
                    "Permission denied\n"
                    "itself: could not list .: Permission denied\n"
                    "gone: \n");
}

// What a boot without a fault keeps is listed by the one walker, files_below, with the log files' names made alike, so
// that a later boot's log is the same file; a folder that could not be listed is named among what never landed, where
// before its files alone read as lost. The Play Games cloud's stand-in beside the data folder is a service's, no file
// of the client's.
TEST(SweepJudges, WhatABootKeepsIsListedByTheOneWalkerAndAFolderItCouldNotListIsNamed) {
    const auto [told, status] = SweepsScriptInAFolderOfItsOwn(
        R"sh(mkdir -p "$folder/files/log" "$folder/files/locked" "$folder/play-games-cloud" &&
echo log >"$folder/files/log/log-20270104005554.txt" && echo kept >"$folder/files/locked/kept.bin" &&
echo save >"$folder/play-games-cloud/save" && sqlite3 "$folder/files/locked/kept.db" 'CREATE TABLE t (x); INSERT INTO t VALUES (1)' &&
sqlite3 "$folder/files/open.db" 'CREATE TABLE u (y)' || exit 1
player=$folder sound_files=$(mktemp) sound_tables=$(mktemp)
kept_files >"$sound_files" && kept_tables >"$sound_tables"
echo "files: $(paste -sd ' ' "$sound_files")"
echo "tables: $(paste -sd ' ' "$sound_tables")"
mv "$folder/files/log/log-20270104005554.txt" "$folder/files/log/log-20270105112233.txt"
unlanded
echo "a later log: lost '$lost' lacking '$lacking'"
chmod 000 "$folder/files/locked"
echo "shut: $(kept_files 2>&1 | paste -sd ' ')"
unlanded
echo "a shut folder: lost '$lost' lacking '$lacking'"
rm -f "$sound_files" "$sound_tables")sh");
    EXPECT_EQ(status, 0) << told;
    EXPECT_EQ(told, "files: ./files/locked/kept.bin ./files/locked/kept.db ./files/log/log-<n>.txt ./files/open.db\n"
                    "tables: ./files/locked/kept.db:t ./files/locked/kept.db:t:rows ./files/open.db:u\n"
                    "a later log: lost '' lacking ''\n"
                    "shut: could not list ./files/locked: Permission denied ./files/log/log-<n>.txt ./files/open.db\n"
                    "a shut folder: lost '(could not list ./files/locked: Permission denied) ./files/locked/kept.bin "
                    "./files/locked/kept.db ./files/locked/kept.db:t ./files/locked/kept.db:t:rows' lacking ''\n");
}

namespace {

/// What stands at a path, as the sweep's damages change it: its type, its mode, and a file's bytes, or what a folder
/// (or the folder that a link leads to) holds, each file with its bytes.
std::string StateOf(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    const fs::file_status status = fs::symlink_status(path);
    if (!fs::exists(status)) {
        return "none";
    }
    std::string state =
        fmt::format("{} {:o}", static_cast<int>(status.type()), static_cast<unsigned>(status.permissions()));
    if (fs::is_regular_file(status)) {
        return state + " " + Base::File::ReadText(path.string());
    }
    if (fs::is_symlink(status)) {
        state += " to " + fs::read_symlink(path).string();
    }
    std::error_code error;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        state += " " + it->path().lexically_relative(path).string();
        if (it->is_regular_file()) {
            state += "=" + Base::File::ReadText(it->path().string());
        }
    }
    return state;
}

} // namespace

// Both halves of the kept-files sweep damage their entries through the shell's damage_entry, the one place that makes
// each damage: every damage that the rules name for a kind of entry is one it makes, and it leaves the entry changed;
// a link leads outside the data folder, to what stood there for a folder.
TEST(SweepDamage, EveryDamageOfTheRulesIsMadeByTheShellAndChangesItsEntry) {
    namespace fs = std::filesystem;
    const fs::path player = Testing::ScratchDir() / "player";
    const fs::path elsewhere = Testing::ScratchDir() / "elsewhere";
    const std::string sweeps = (Testing::SourceDir() / "scripts" / "sweeps.sh").string();
    for (const auto& [entry, path] :
         {std::pair{"data", "."}, std::pair{"folder", "sub"}, std::pair{"file", "kept.bin"}}) {
        for (const std::string& damage : Testing::SweepRules::DamagesOf(entry)) {
            for (const fs::path& each : {player, elsewhere}) {
                if (fs::exists(each)) {
                    fs::permissions(each, fs::perms::owner_all, fs::perm_options::add);
                }
                fs::remove_all(each);
            }
            fs::create_directories(player / "sub");
            fs::create_directories(elsewhere);
            std::ofstream(player / "kept.bin") << "kept bytes of a file\n";
            std::ofstream(player / "sub" / "inner.bin") << "inner\n";
            const fs::path target = std::string(path) == "." ? player : player / path;
            const std::string sound = StateOf(target);
            const auto [told, status] =
                Bash(fmt::format("source \"{}\" && player={} elsewhere={} work={} seed=1 && damage_entry {} {}", sweeps,
                                 player.string(), elsewhere.string(), Testing::ScratchDir().string(), path, damage));
            EXPECT_EQ(status, 0) << entry << " " << damage << ": " << told;
            EXPECT_NE(StateOf(target), sound) << entry << " " << damage;
            if (damage == "link") {
                EXPECT_TRUE(fs::is_symlink(target)) << entry;
                EXPECT_EQ(fs::read_symlink(target), elsewhere / "moved") << entry;
                if (std::string(entry) != "file") {
                    EXPECT_EQ(Base::File::ReadText(
                                  (elsewhere / "moved" / (std::string(entry) == "data" ? "sub/inner.bin" : "inner.bin"))
                                      .string()),
                              "inner\n")
                        << entry;
                }
            }
            // So that the next damage's fixture can be cleared; a link has no mode of its own.
            if (const fs::file_status after = fs::symlink_status(target); fs::exists(after) && !fs::is_symlink(after)) {
                fs::permissions(target, fs::perms::owner_all, fs::perm_options::add);
            }
        }
    }
}

// What a refusal left undone is waited for while the client may still try it again: once the write faults logged a
// refusal, for the longest wait of a retry and the boot's limit without progress; once that is past with nothing
// landed, or the client ended, the wait ends with the write unlanded.
TEST(SweepJudges, AwaitLandedWaitsForTheRetryOfEachRefusalAndNoLonger) {
    const std::filesystem::path work = Testing::ScratchDir() / "await";
    const std::string refused = "3 lock /p/files/files/nyx/database/1001.realm failed";
    const struct {
        const char* Name;
        /// The boot's limit, the longest wait of a retry, and what the write faults had logged as the wait began.
        int Limit;
        int LongestRetry;
        std::string Logged;
        /// What the stand-in for the client does, in the background, and whether it then ends or plays on.
        std::string Client;
        bool Ends;
        int Landed;
    } cases[] = {
        // A second's limit: the retry lands after three, never within it.
        {"a retry after the limit lands", 1, 600, refused, "sleep 3; touch \"$player/kept\"", false, 1},
        {"no refusal, nothing lands", 1, 600, "", ":", false, 0},
        {"the longest retry past, nothing lands", 1, 1, refused, ":", false, 0},
        {"the client ended after a refusal, nothing landed", 600, 600, refused, ":", true, 0},
    };
    for (const auto& each : cases) {
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work / "data");
        const std::string fixture =
            fmt::format("work='{0}' player='{0}/data' log='{0}/boot' limit={1} longest_retry={2} "
                        "sound_files='{0}/files' sound_tables='{0}/tables'; echo ./kept >\"$sound_files\"; "
                        ": >\"$sound_tables\"; echo '{3}' >\"$log.faults\"; ({4}{5}) >/dev/null 2>&1 & client=$!",
                        work.string(), each.Limit, each.LongestRetry, each.Logged, each.Client,
                        each.Ends ? "" : "; exec sleep 600");
        const auto [told, status] = Judged(fixture, "await_landed \"$log\"; echo \"landed $landed\"; "
                                                    "{ kill -KILL \"$client\"; wait; } 2>/dev/null");
        EXPECT_EQ(told, fmt::format("landed {}\n", each.Landed)) << each.Name;
    }
}

namespace {

/// The shell function `step N` of a stand-in client, which moves the clock that the bounds on progress read (the file
/// that `progress_clock` names, CLOCK here) N seconds on. A step first waits until the runner has read the time that it
/// moves from, so that no step comes before the runner's first look, whose time the runner counts from; then until the
/// runner has read the new time, so that no two steps come between two looks. Each wait is bounded in tries, should the
/// runner never look again, and pauses on a pipe that nothing writes rather than in a process of its own. The clock is
/// replaced whole, so that the runner never reads half a number.
constexpr std::string_view StepTheClock = R"sh(exec {pause}<> <(:)
step() {
    local now
    read -r now <"$CLOCK"
    seen "$now"
    now=$((now + $1))
    echo "$now" >"$CLOCK.new" && mv -f "$CLOCK.new" "$CLOCK"
    seen "$now"
}
seen() {
    local tries read
    for ((tries = 0; tries < 3000; tries++)); do
        read -r read <"$CLOCK.read" && [[ $read == "$1" ]] && return 0
        read -rt 0.01 -u "$pause"
    done 2>/dev/null
    exit 99
}
)sh";

/// Runs `script`, one of the sweeps' runners with a stand-in client that steps the clock `clock` (see StepTheClock),
/// bounded on the runner's progress, never as a whole, which a loaded machine stretches as it likes: the run is ended
/// only once the runner has made no look at the clock (none of its reads told in <clock>.read) for a minute, and then
/// says so. A client that the runner no longer looks at ends by itself, as each of its steps is bounded.
Testing::ShellRun RunStepped(const std::string& script, const std::filesystem::path& clock) {
    const std::string watched = fmt::format(R"sh(set -m
bash -c {0} & run=$!
set +m
{{
    seen= quiet=0
    while sleep 1 && kill -0 "$run" 2>/dev/null; do
        now=$(stat -c %y {1}.read 2>/dev/null)
        if [[ $now != "$seen" ]]; then
            seen=$now quiet=0
        elif ((++quiet >= 60)); then
            : >{1}.stalled && kill -KILL -- -"$run"
        fi
    done
}} >/dev/null 2>&1 &
watcher=$!
wait "$run"
kill "$watcher" 2>/dev/null
[[ ! -e {1}.stalled ]] || echo "the runner made no look at the clock for 60s"
)sh",
                                            Testing::ShellWord(script), Testing::ShellWord(clock.string()));
    return Testing::RunShell("bash -c " + Testing::ShellWord(watched));
}

} // namespace

// The wait for what a refusal left undone is bounded on the client's progress, as a boot is, not on the clock: a
// client that keeps writing lands however long it takes within ten limits; one that writes nothing is waited for the
// limit, or, after a refusal, for the longest wait of a retry and the limit; one that writes on and never lands, for
// ten limits. The seconds are a clock that the stand-in client steps (see StepTheClock), so that no real wait decides
// an outcome.
TEST(SweepJudges, AwaitLandedIsBoundedOnTheClientsProgressNotOnTheClock) {
    const std::filesystem::path work = Testing::ScratchDir() / "await-paced";
    const std::string refused = "3 lock /p/files/files/nyx/database/1001.realm failed";
    const struct {
        const char* Name;
        /// What the write faults had logged as the wait began, and what the stand-in client does.
        std::string Logged, Client;
        int Landed;
        /// The range of the clock as the wait ended (see ABootIsHungOnlyWhenNothingItWritesHasGrownForTheLimit).
        int From, To;
    } cases[] = {
        {"writing on, it lands past three limits", "",
         "for ((line = 0; line < 8; line++)); do echo \"line $line\" >>\"$LOG.out\"; step 2; done; "
         "touch \"$player/kept\"",
         1, 16, 16},
        {"its trace growing, it lands past three limits", "",
         "for ((line = 0; line < 8; line++)); do echo \"$line met\" >>\"$LOG.trace\"; step 2; done; "
         "touch \"$player/kept\"",
         1, 16, 16},
        {"silent after a refusal, it lands at the retry", refused,
         "for ((line = 0; line < 22; line++)); do step 1; done; touch \"$player/kept\"", 1, 22, 22},
        {"silent, nothing lands", "", "for ((line = 0; line < 200; line++)); do step 1; done", 0, 5, 8},
        {"silent after a refusal past the retry, nothing lands", refused,
         "for ((line = 0; line < 200; line++)); do step 1; done", 0, 25, 28},
        {"writing on without landing", "",
         "for ((line = 0; line < 200; line++)); do echo \"line $line\" >>\"$LOG.out\"; step 2; done", 0, 50, 52},
    };
    for (const auto& each : cases) {
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work / "data");
        std::ofstream(work / "clock") << "0\n";
        std::ofstream(work / "client") << StepTheClock << each.Client << "\nexec sleep 600\n";
        const std::string script = fmt::format(
            "source '{}' && work='{}' && player=$work/data limit=5 longest_retry=20 sound_files=$work/files "
            "sound_tables=$work/tables && echo ./kept >\"$sound_files\" && : >\"$sound_tables\" && "
            "export LOG=$work/boot CLOCK=$work/clock player && echo '{}' >\"$LOG.faults\" && "
            "progress_clock=$CLOCK progress_look=0.01 && {{ bash \"$work/client\" & client=$!; }} && "
            "await_landed \"$LOG\"; echo \"landed $landed $client_hung\"; {{ kill -KILL \"$client\"; wait; }} "
            "2>/dev/null",
            (Testing::SourceDir() / "scripts" / "sweeps.sh").string(), work.string(), each.Logged);
        const Testing::ShellRun run = RunStepped(script, work / "clock");
        EXPECT_EQ(run.Said, fmt::format("landed {} \n", each.Landed)) << each.Name;
        const int ended = std::stoi(Base::File::ReadText((work / "clock").string()));
        EXPECT_GE(ended, each.From) << each.Name;
        EXPECT_LE(ended, each.To) << each.Name;
    }
}

// The longest wait of a retry that the sweeps allow a client after a refusal is the longest of the client's own: the
// sweeps read it from every backoff of the client's sources, so that a backoff that a later change adds joins by
// itself, which a folder of headers shows, and a backoff whose longest wait cannot be read fails rather than leave the
// judges an empty number. Those of the database's open and the private history's sync are among those read.
TEST(SweepJudges, TheLongestRetryOfTheSweepsIsTheClientsOwn) {
    const std::string read = Judged("", "echo \"$longest_retry\"").first;
    ASSERT_FALSE(read.empty());
    EXPECT_GE(std::stod(read), NYX::RealmManager::OpenRetryLongestSeconds);
    EXPECT_GE(std::stod(read), NYX::Chat::ChatHistoryStore::StoreRetryLongestSeconds);
    EXPECT_EQ(Judged("", "echo \"$stream_in_flight\"").first,
              fmt::format("{}\n", KVN::RecordUploader::MaxRunningRequests))
        << "the records that the stream holds at once are not the uploader's";

    namespace fs = std::filesystem;
    const fs::path folder = Testing::ScratchDir() / "backoffs";
    const struct {
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Headers;
        std::string Told;
    } cases[] = {
        {"one backoff, its longest a constant of its header",
         {{"a/Store.h", "    static constexpr float LongestSeconds = 90;\n    Backoff m_Retry{FirstSeconds, "
                        "LongestSeconds};\n"}},
         "90\n"},
        {"a third that a later change adds, longer, in a header of its own",
         {{"a/Store.h", "    static constexpr float LongestSeconds = 90;\n    Backoff m_Retry{1, LongestSeconds};\n"},
          {"b/Open.h", "    static constexpr int OpenLongest = 30;\n    Backoff m_Open{1, OpenLongest};\n"},
          {"c/Sync.h", "    Backoff m_Sync{2, 240};\n"}},
         "240\n"},
        {"one whose longest is named nowhere",
         {{"a/Store.h", "    static constexpr float LongestSeconds = 90;\n    Backoff m_Retry{1, LongestSeconds};\n"},
          {"b/Open.h", "    Backoff m_Open{1, Elsewhere};\n"}},
         "No constant Elsewhere in"},
        {"none at all", {{"a/Store.h", "    int m_Retries = 0;\n"}}, "No backoff of the client's under"},
    };
    for (const auto& each : cases) {
        fs::remove_all(folder);
        for (const auto& [path, text] : each.Headers) {
            fs::create_directories((folder / path).parent_path());
            std::ofstream(folder / path) << text;
        }
        const auto [told, status] = Judged("", "longest_backoff " + Testing::ShellWord(folder.string()));
        const bool reads = each.Told.ends_with('\n');
        if (reads) {
            EXPECT_EQ(told, each.Told) << each.Name;
        } else {
            EXPECT_NE(told.find(each.Told), std::string::npos) << each.Name << ": " << told;
        }
        EXPECT_EQ(status, reads ? 0 : 1) << each.Name << ": " << told;
    }
}

// A client's boot in the sweeps is hung only once none of its output, its error stream and the write faults' log and
// trace has grown for the boot's limit, and it may go on for ten limits in all: a slow boot that goes on is never
// killed for its length, and one that went silent, wrote only elsewhere or only the counts that every process with the
// write faults preloaded adds to their log as it ends, is, saying how long it had no progress.
// Both runners are tried: the wait for a boot (the sweeps' boots that quit when ready, the second client) and the boot
// with the player at the screen, which the first state ends. The seconds are a clock that the stand-in client steps
// and the runner reads in place of its own, each step seen, so that no real wait decides an outcome.
TEST(SweepJudges, ABootIsHungOnlyWhenNothingItWritesHasGrownForTheLimit) {
    const std::filesystem::path folder = Testing::ScratchDir() / "paced";
    const std::filesystem::path client = folder / "bin" / "kvn-client";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(client.parent_path());
    std::ofstream(client) << "#!/usr/bin/env bash\n"
                          << StepTheClock << R"sh(echo "[Boot] begins"
case $WAY in
out | err | faults | trace)
    for ((line = 0; line < 8; line++)); do
        case $WAY in
        out) echo "line $line" ;;
        err) echo "line $line" >&2 ;;
        *) echo "$line met" >>"$LOG.$WAY" ;;
        esac
        step 2
    done
    echo "[Sample] Home: commander"
    ;;
silent) for ((line = 0; line < 200; line++)); do step 1; done ;;
elsewhere) for ((line = 0; line < 200; line++)); do echo "$line" >>"$LOG.other" && step 1; done ;;
# What each process that the write faults are preloaded in adds as it ends, the runner's own helpers too.
counts) for ((line = 0; line < 200; line++)); do echo "total 0" >>"$LOG.faults" && step 1; done ;;
on) for ((line = 0; line < 200; line++)); do echo "line $line" && step 2; done ;;
esac
)sh";
    std::filesystem::permissions(client, std::filesystem::perms::owner_all);
    const std::string ready = "status 0 \nclock 16\n";
    const struct {
        const char* Way;
        /// What the runner ends with, and the range of the clock as the client was killed: from the bound to a step
        /// after it, where the runner read the clock and the client stepped once more before the kill landed, and two
        /// more where the client's first line and first step came between a look's reading of the files and of the
        /// clock, so that the growth was seen two steps late (a look reads the files first, so never early).
        std::string Told;
        int From, To;
    } cases[] = {
        {"out", ready, 0, 0},
        {"err", ready, 0, 0},
        {"faults", ready, 0, 0},
        {"trace", ready, 0, 0},
        {"silent", "status 124 hung for 5s without progress\n", 5, 8},
        {"elsewhere", "status 124 hung for 5s without progress\n", 5, 8},
        {"counts", "status 124 hung for 5s without progress\n", 5, 8},
        {"on", "status 124 went on for 50s, ten times its limit, without coming to an end\n", 50, 52},
    };
    const struct {
        const char* Name;
        std::string Run;
    } runners[] = {
        {"the wait for a boot", "\"$bin/kvn-client\" >\"$LOG.out\" 2>\"$LOG.err\" & paced_wait $! \"$LOG\""},
        {"the boot at the screen", "boot_at_the_screen \"$LOG\" false"},
    };
    for (const auto& runner : runners) {
        for (const auto& each : cases) {
            const std::string name = fmt::format("{}, {}", runner.Name, each.Way);
            std::filesystem::remove_all(folder / "work");
            std::filesystem::create_directories(folder / "work");
            std::ofstream(folder / "work" / "clock") << "0\n";
            const std::string script = fmt::format(
                "source '{}' && owners_length() {{ echo 0; }} && owners_since() {{ :; }} && limit=5 bin='{}' "
                "work='{}' && export WAY={} LOG=\"$work/boot\" CLOCK=\"$work/clock\" && progress_clock=$CLOCK "
                "progress_look=0.01 && {{ {}; }}; echo \"status $? $client_hung\"; "
                "[[ -n $client_hung ]] || echo \"clock $(<\"$CLOCK\")\"",
                (Testing::SourceDir() / "scripts" / "sweeps.sh").string(), client.parent_path().string(),
                (folder / "work").string(), each.Way, runner.Run);
            const Testing::ShellRun run = RunStepped(script, folder / "work" / "clock");
            EXPECT_EQ(run.Said, each.Told) << name;
            if (each.To == 0) {
                continue;
            }
            // The kill came no sooner than the bound, on the client's own clock.
            const int killed = std::stoi(Base::File::ReadText((folder / "work" / "clock").string()));
            EXPECT_GE(killed, each.From) << name;
            EXPECT_LE(killed, each.To) << name;
        }
    }
}

// The time from a boot's last look to a new stretch (the player answering a box, a first client held at its pause
// while the second runs) counts neither for its silence nor for its ten limits, which a client let go goes on with.
TEST(SweepJudges, ABootsPaceLeavesOutWhatItWasHeldForAndKeepsWhatItSpent) {
    const std::filesystem::path clock = Testing::ScratchDir() / "paced-clock";
    const struct {
        const char* Name;
        std::string Looks, Told;
    } cases[] = {
        {"held, then a new stretch", "at 40 && paced_stretch && at 44 && paced_look", "goes on"},
        {"held with no new stretch", "at 40 && at 44 && paced_look", "hung for 5s without progress"},
        {"let go with what it spent", "at 44 && paced_start \"$LOG\" 48 && at 46 && paced_look",
         "went on for 50s, ten times its limit, without coming to an end"},
        {"let go afresh", "at 44 && paced_start \"$LOG\" && at 46 && paced_look", "goes on"},
    };
    for (const auto& each : cases) {
        std::ofstream(clock) << "0\n";
        const auto [told, status] = Judged(
            fmt::format("limit=5 progress_clock='{}' LOG='{}' && at() {{ echo \"$1\" >\"$progress_clock\"; }} && "
                        "paced_start \"$LOG\"",
                        clock.string(), (clock.parent_path() / "boot").string()),
            fmt::format("if {}; then echo 'goes on'; else echo \"$client_hung\"; fi", each.Looks));
        EXPECT_EQ(told, each.Told + "\n") << each.Name;
        EXPECT_EQ(status, 0) << each.Name;
    }
}

// Each boot that ran played the device's character, and one that reached the first state logged in; a boot that never
// ran (no log) is no boot to judge.
TEST(SweepJudges, AccountKeptTellsTheBootThatPlayedAnotherCharacterOrNone) {
    const std::filesystem::path folder = Testing::ScratchDir() / "boots";
    const struct {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Boots;
        std::string Told;
    } cases[] = {
        {"each played the character",
         {{"[Sample] Playing as Ann\nready\n", ""}, {"ready\n", "[Sample] Playing as Ann\n"}},
         ""},
        {"one played another",
         {{"[Sample] Playing as Ann\n", ""}, {"[Sample] Playing as Bob\nready\n", ""}},
         "boot-2 played as 'Bob', not as the device's 'Ann'"},
        {"one played both",
         {{"[Sample] Playing as Bob\n[Sample] Playing as Ann\n", ""}},
         "boot-1 played as 'Ann Bob', not as the device's 'Ann'"},
        {"one ready without a login",
         {{"[Sample] Playing as Ann\n", ""}, {"ready\n", "[Boot] Home\n"}},
         "boot-2 reached the first state without logging in as the device's 'Ann'"},
        {"one that stopped at a box without a login", {{"", "kvn-client: the boot stopped. The disk is full\n"}}, ""},
    };
    for (const auto& each : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::string logs;
        for (size_t index = 0; index < each.Boots.size(); ++index) {
            const std::string log = (folder / fmt::format("boot-{}", index + 1)).string();
            std::ofstream(log + ".out") << each.Boots[index].first;
            std::ofstream(log + ".err") << each.Boots[index].second;
            logs += " " + log;
        }
        const auto [told, status] = Judged("", "account_kept Ann" + logs + " " + (folder / "never").string());
        EXPECT_EQ(told, each.Told.empty() ? "" : each.Told + "\n") << each.Name;
    }
}

// An operation's kind is its name and path from the data folder with hashes, their prefix folders and numbers made
// alike, counted within the kind; only what was met counts. The SDK's day names kinds by the same rules.
TEST(SweepJudges, WriteKindsNamesEachMetOperationByItsKindAndItsCountOfIt) {
    const std::filesystem::path log = Testing::ScratchDir() / "faults";
    std::ofstream(log) << "1 open /p/files/BundleCache/ab/0123456789abcdef0123456789abcdef/__data met\n"
                          "2 write /p/files/log/20270103-12.txt met\n"
                          "3 open /p/files/BundleCache/9f/fedcba9876543210fedcba9876543210/__data met\n"
                          "4 rename /elsewhere/kept.bin met\n"
                          "5 write /p/files/log/20270103-13.txt failed\n"
                          "6 write /p/files/log/20270104-1.txt met\n"
                          "total 6\n";
    const std::string expected = "1\topen <data>/files/BundleCache/<prefix>/<hash>/__data#1\n"
                                 "2\twrite <data>/files/log/<n>-<n>.txt#1\n"
                                 "3\topen <data>/files/BundleCache/<prefix>/<hash>/__data#2\n"
                                 "4\trename /elsewhere/kept.bin#1\n"
                                 "6\twrite <data>/files/log/<n>-<n>.txt#2\n";
    const auto [told, status] = Judged("player=/p", "write_kinds " + log.string());
    EXPECT_EQ(told, expected);
    // The day's half reads the same rules.
    EXPECT_EQ(Testing::SweepRules::KindOf("open /x/ab/0123456789abcdef0123456789abcdef/f12"),
              "open /x/<prefix>/<hash>/f<n>");
    for (const std::string kind : {"open <data>/files/BundleCache/<prefix>/<hash>/__data", "write <data>/a.b+c(1)#x"}) {
        const auto [pattern, _] = Judged("", "kind_pattern '" + kind + "'");
        EXPECT_EQ(pattern, Testing::SweepRules::PatternOf(kind) + "\n") << kind;
    }
}

// What a faulted run met beyond the count of the runs without a fault: each operation whose kind and count those never
// reached, in the order met, but those on the path of an operation the case failed first (its retries).
TEST(SweepJudges, BeyondMetNamesWhatNoRunWithoutAFaultMetTheRetriesFirst) {
    const std::filesystem::path trace = Testing::ScratchDir() / "trace";
    const std::filesystem::path kinds = Testing::ScratchDir() / "kinds";
    std::ofstream(kinds)
        << "1\topen <data>/files/a.bin#1\n2\twrite <data>/files/a.bin#1\n3\topen <data>/files/b.bin#1\n";
    std::ofstream(trace) << "1 open /p/files/a.bin met\n"
                            "2 open /p/files/b.bin met\n"
                            "3 open /p/files/b.bin met\n"
                            "4 write /p/files/a.bin met\n"
                            "5 open /p/files/a.bin met\n"
                            "6 mkdir /p/files/c met\n";
    const struct {
        const char* Name;
        std::string Failed, Told;
    } cases[] = {
        {"a's retries first", "'open <data>/files/a.bin#1'",
         "open <data>/files/a.bin#2\nopen <data>/files/b.bin#2\nmkdir <data>/files/c#1\n"},
        {"b's retries first", "'open <data>/files/b.bin#1'",
         "open <data>/files/b.bin#2\nopen <data>/files/a.bin#2\nmkdir <data>/files/c#1\n"},
        {"a further failure's path too", "'write <data>/files/c.bin#1' 'mkdir <data>/files/c#1'",
         "mkdir <data>/files/c#1\nopen <data>/files/b.bin#2\nopen <data>/files/a.bin#2\n"},
    };
    for (const auto& each : cases) {
        const auto [told, status] =
            Judged("player=/p", fmt::format("beyond_met {} {} {}", trace.string(), kinds.string(), each.Failed));
        EXPECT_EQ(told, each.Told) << each.Name;
    }
}

// After a case whose run met operations beyond the count of a run without a fault, each that no case added yet adds a
// case that fails it too, in the order met, both in the shell's sweeps and in the SDK's day: a whole sweep adds every
// one, past the caps of a sample, and one case's fourth and later too, so that it cannot fail for a cap of its own; a
// sample adds within its caps, notes what they kept a case from adding, and lets a later case that meets it add it.
TEST(SweepJudges, EveryOperationBeyondTheCountIsAddedOnceAndOnlyASamplesCapsLeaveAny) {
    using Met = std::vector<std::pair<std::string, std::vector<std::string>>>;
    std::vector<std::string> many;
    std::vector<std::string> manyAdded;
    for (int index = 1; index <= 120; ++index) {
        many.push_back(fmt::format("open <data>/y{}#1", index));
        manyAdded.push_back("b then " + many.back());
    }
    many.push_back("open <data>/x1#1");
    const std::vector<std::string> five{"open <data>/x1#1", "open <data>/x2#1", "open <data>/x3#1", "open <data>/x4#1",
                                        "open <data>/x5#1"};
    std::vector<std::string> wholeAdded;
    for (const std::string& each : five) {
        wholeAdded.push_back("a then " + each);
    }
    wholeAdded.insert(wholeAdded.end(), manyAdded.begin(), manyAdded.end());
    const struct {
        const char* Name;
        Testing::SweepRules::Beyond Bounds;
        Met Cases;
        std::vector<std::string> Added, Left;
    } cases[] = {
        {"a whole sweep adds all, a case's fourth and those past a sample's cap",
         {},
         {{"a", five}, {"b", many}},
         wholeAdded,
         {}},
        {"an added case's own further operations",
         {},
         {{"a", {five[0]}}, {"a then " + five[0], {five[0], five[1]}}},
         {"a then " + five[0], "a then " + five[0] + " then " + five[1]},
         {}},
        {"a sample's cap in all",
         {.PerCase = 3, .Cap = 2},
         {{"a", {five[0], five[1], five[2]}}, {"b", {five[2]}}},
         {"a then " + five[0], "a then " + five[1]},
         {five[2]}},
        {"a sample's cap a case, a later case adding what it left",
         {.PerCase = 3, .Cap = 10},
         {{"a", five}, {"b", {five[4], five[0]}}, {"c", {}}},
         {"a then " + five[0], "a then " + five[1], "a then " + five[2], "b then " + five[4]},
         {five[3]}},
    };
    const std::filesystem::path met = Testing::ScratchDir() / "beyond-met";
    for (const auto& each : cases) {
        Testing::SweepRules::BeyondCases beyond(each.Bounds, " then ");
        std::vector<std::string> added;
        std::string script = fmt::format("declare -A added=() trains=() chains=() && added_count=0 left=() cases=() "
                                         "beyond_per_case={} beyond_cap={}\n",
                                         each.Bounds.PerCase, each.Bounds.Cap);
        for (size_t index = 0; index < each.Cases.size(); ++index) {
            const auto& [name, operations] = each.Cases[index];
            std::ranges::move(beyond.After(name, operations), std::back_inserter(added));
            const std::string file = fmt::format("{}-{}", met.string(), index);
            std::ofstream out(file);
            for (const std::string& operation : operations) {
                out << operation << "\n";
            }
            script += fmt::format("add_beyond {} {}\n", Testing::ShellWord(name), Testing::ShellWord(file));
        }
        script += "printf 'added %s\\n' \"${cases[@]}\"; echo \"count $added_count\"; beyond_left | sed 's/^/left /'";
        std::string told;
        for (const std::string& each : each.Added) {
            told += "added " + each + "\n";
        }
        told += fmt::format("count {}\n", each.Added.size());
        for (const std::string& each : each.Left) {
            told += "left " + each + "\n";
        }
        EXPECT_EQ(added, each.Added) << each.Name;
        EXPECT_EQ(beyond.Added(), each.Added.size()) << each.Name;
        EXPECT_EQ(beyond.Left(), each.Left) << each.Name;
        EXPECT_EQ(Judged("", script).first, told) << each.Name;
    }
}

namespace {

/// Both halves' added cases over the same runs: each run's operations beyond the count go to the SDK's BeyondCases and
/// to the shell's add_beyond (through a file of their own under `scratch`), and what the shell tells, each run's folds
/// and then the cases it added and what it left, is read to compare with what the SDK's half said.
class BothHalvesBeyond {
public:
    BothHalvesBeyond(Testing::SweepRules::Beyond bounds, std::filesystem::path scratch)
        : m_Sdk(bounds, " then "), m_Scratch(std::move(scratch)),
          m_Script(fmt::format("declare -A added=() trains=() chains=() && added_count=0 left=() cases=() folds=() "
                               "beyond_per_case={} beyond_cap={}\n",
                               bounds.PerCase, bounds.Cap)) {}

    /// The SDK's half's cases after `name`, whose run met `operations`; the shell's half is given the same.
    std::vector<std::string> After(const std::string& name, const std::vector<std::string>& operations) {
        std::vector<std::string> added = m_Sdk.After(name, operations);
        const std::string file = fmt::format("{}-{}", m_Scratch.string(), m_Runs++);
        std::ofstream out(file);
        for (const std::string& operation : operations) {
            out << operation << "\n";
        }
        m_Script += fmt::format("add_beyond {} {} && for each in \"${{folds[@]}}\"; do echo \"$each\"; done\n",
                                Testing::ShellWord(name), Testing::ShellWord(file));
        return added;
    }

    [[nodiscard]] const Testing::SweepRules::BeyondCases& Sdk() const { return m_Sdk; }

    /// What the shell's half told of all the runs given.
    [[nodiscard]] std::string Shell() const {
        return Judged("", m_Script + "printf 'added %s\\n' \"${cases[@]}\"; beyond_left | sed 's/^/left /'").first;
    }

private:
    Testing::SweepRules::BeyondCases m_Sdk;
    std::filesystem::path m_Scratch;
    std::string m_Script;
    size_t m_Runs = 0;
};

/// What the shell's half tells (see BothHalvesBeyond) where it folded `folded`, added `added` and left `left`.
std::string ToldBeyond(const std::vector<std::string>& folded, const std::vector<std::string>& added,
                       const std::vector<std::string>& left) {
    std::string told;
    for (const auto& [prefix, lines] : {std::pair{"", &folded}, {"added ", &added}, {"left ", &left}}) {
        for (const std::string& line : *lines) {
            told += prefix + line + "\n";
        }
    }
    return told;
}

/// The operations KIND#FIRST to KIND#LAST.
std::vector<std::string> TrainOf(const std::string& kind, uint64_t first, uint64_t last) {
    std::vector<std::string> each;
    for (uint64_t count = first; count <= last; ++count) {
        each.push_back(fmt::format("{}#{}", kind, count));
    }
    return each;
}

/// How many of the operations of `kind` from `first` the case `whole` refused in a row, after its own.
uint64_t RefusedInARow(const std::string& whole, const std::string& kind, uint64_t first) {
    const std::vector<std::string> parts = Base::Split(whole, std::string_view(" then "));
    const std::set<std::string> thens(parts.begin() + 1, parts.end());
    uint64_t refused = 0;
    while (thens.contains(fmt::format("{}#{}", kind, first + refused))) {
        ++refused;
    }
    return refused;
}

/// The line that both halves tell of a train of `kind` from `first` to `last` that a run met, where of those that no
/// case refused alone `inARow` lie inside it within a chain's depth of 8, `past` further from its first, and `beyond`
/// past `tried`, the last of the train from that first that added its ends.
std::string FoldedLine(const std::string& kind, uint64_t first, uint64_t last, uint64_t inARow, uint64_t past,
                       uint64_t beyond = 0, uint64_t tried = 0) {
    std::vector<std::string> ways;
    if (inARow > 0) {
        ways.push_back(fmt::format("{} inside it, refused only in a row if at all", inARow));
    }
    if (past > 0) {
        ways.push_back(fmt::format("{} inside it past a chain's depth of 8", past));
    }
    if (beyond > 0) {
        ways.push_back(fmt::format("{} beyond #{}, the last that a train from its first refused alone", beyond, tried));
    }
    return fmt::format("folded: {}#{} to #{}, not refused alone: {}", kind, first, last, Base::Join("; ", ways));
}

} // namespace

// Operations of one kind beyond the count, consecutive in number, are one train, known by its kind and its first: both
// halves add a case for its first and its last, and a later case whose train of that kind starts at that first adds
// none of it however far it went, an added case's own run too; so that a product's train of any length adds a bounded
// number of cases. Each run's table tells every operation of its trains that no case refused alone, with its count and
// why: inside a train (only a chain in a row from its first refuses those, to its depth), past the chain's depth, or
// beyond the last of the train from that first that added its ends, less each that a case refused alone as an end of
// another train; never as tried. A gap starts a train of its own; a sample's cap that kept an end leaves the train to a
// later case that meets it.
TEST(SweepJudges, ATrainOfOperationsBeyondTheCountAddsItsEndsAndFoldsTheRest) {
    using Met = std::vector<std::pair<std::string, std::vector<std::string>>>;
    const std::string lock = "lock <data>/db/<n>.realm";
    const std::string unlock = "unlock <data>/db/<n>.realm";
    const Testing::SweepRules::TrainRule rule = Testing::SweepRules::TrainBounds();
    ASSERT_EQ(rule.Ends, 1u) << "the cases below are counted for one operation at the last end";
    ASSERT_EQ(rule.Depth, 8u) << "the cases below are counted for a chain of 8";
    // Two trains met in turn, a lock and its unlock, as a database met them.
    std::vector<std::string> interleaved;
    for (int index = 0; index < 1000; ++index) {
        interleaved.push_back(fmt::format("{}#{}", lock, 107 + index));
        interleaved.push_back(fmt::format("{}#{}", unlock, 77 + index));
    }
    std::vector<std::string> gaps = TrainOf(lock, 110, 112);
    gaps.insert(gaps.begin(), {lock + "#107", lock + "#108", unlock + "#5"});
    const std::string folded1000 = "folded: " + lock +
                                   "#107 to #1106, not refused alone: 7 inside it, refused only in a row if at all; "
                                   "991 inside it past a chain's depth of 8";
    const struct {
        const char* Name;
        Testing::SweepRules::Beyond Bounds;
        Met Cases;
        std::vector<std::string> Added;
        std::vector<std::vector<std::string>> Folded;
        std::vector<std::string> Left;
    } cases[] = {
        {"a train of 1,000 adds its ends",
         {},
         {{"a", TrainOf(lock, 107, 1106)}},
         {"a then " + lock + "#107", "a then " + lock + "#1106"},
         {{folded1000}},
         {}},
        {"two trains met in turn, and a later case's longer train from the same first",
         {},
         {{"a", interleaved}, {"b", TrainOf(lock, 107, 5000)}},
         {"a then " + lock + "#107", "a then " + lock + "#1106", "a then " + unlock + "#77",
          "a then " + unlock + "#1076"},
         {{folded1000, FoldedLine(unlock, 77, 1076, 7, 991)},
          {"folded: " + lock +
           "#107 to #5000, not refused alone: 7 inside it, refused only in a row if at all; 991 inside it past a "
           "chain's depth of 8; 3894 beyond #1106, the last that a train from its first refused alone"}},
         {}},
        {"the case of a train's last meets the train again from its first",
         {},
         {{"a", TrainOf(lock, 107, 1106)}, {"a then " + lock + "#1106", TrainOf(lock, 107, 1200)}},
         {"a then " + lock + "#107", "a then " + lock + "#1106"},
         {{folded1000}, {FoldedLine(lock, 107, 1200, 7, 991, 94, 1106)}},
         {}},
        {"a gap starts a train, and one of three folds the one inside it",
         {},
         {{"a", gaps}},
         {"a then " + lock + "#107", "a then " + lock + "#108", "a then " + unlock + "#5", "a then " + lock + "#110",
          "a then " + lock + "#112"},
         {{"folded: " + lock + "#110 to #112, not refused alone: 1 inside it, refused only in a row if at all"}},
         {}},
        {"a train within a chain's reach of its first tells each inside it folded",
         {},
         {{"a", TrainOf(lock, 107, 115)}},
         {"a then " + lock + "#107", "a then " + lock + "#115"},
         {{"folded: " + lock + "#107 to #115, not refused alone: 7 inside it, refused only in a row if at all"}},
         {}},
        {"a later train from the same first past the last tried, less one that a case refused alone",
         {},
         {{"a", {lock + "#5", lock + "#7"}}, {"b", TrainOf(lock, 5, 9)}},
         {"a then " + lock + "#5", "a then " + lock + "#7"},
         {{},
          {"folded: " + lock +
           "#5 to #9, not refused alone: 3 beyond #5, the last that a train from its first refused alone"}},
         {}},
        {"a sample's cap a case keeps an end, which a later case adds",
         {.PerCase = 1, .Cap = 10},
         {{"a", TrainOf(lock, 107, 1106)}, {"b", TrainOf(lock, 107, 1106)}},
         {"a then " + lock + "#107", "b then " + lock + "#1106"},
         {{folded1000}, {folded1000}},
         {}},
    };
    for (const auto& each : cases) {
        BothHalvesBeyond beyond(each.Bounds, Testing::ScratchDir() / "beyond-trains");
        std::vector<std::string> added;
        std::vector<std::vector<std::string>> folded;
        for (const auto& [name, operations] : each.Cases) {
            std::ranges::move(beyond.After(name, operations), std::back_inserter(added));
            folded.push_back(beyond.Sdk().Folded());
        }
        EXPECT_EQ(added, each.Added) << each.Name;
        EXPECT_EQ(beyond.Sdk().Added(), each.Added.size()) << each.Name;
        EXPECT_EQ(beyond.Sdk().Left(), each.Left) << each.Name;
        folded.resize(std::max(folded.size(), each.Folded.size()));
        std::vector<std::vector<std::string>> expected = each.Folded;
        expected.resize(folded.size());
        EXPECT_EQ(folded, expected) << each.Name;
        std::vector<std::string> told;
        std::ranges::copy(std::views::join(expected), std::back_inserter(told));
        EXPECT_EQ(beyond.Shell(), ToldBeyond(told, each.Added, each.Left)) << each.Name;
    }
}

// A case that refused a train's first, whose own run met the train again past it, adds one that refuses the next too,
// and so on in a row to the rules' depth: so that a download refused at each of the product's retries (the cold boot's
// faults that only six refusals in a row found) is tried to its last retry, and a train that goes on however far its
// refusals go adds its last once, a chain of the depth and no more. Each run tells folded those of its train that no
// case refused alone, the chain's links too: beyond the last of the train that added its ends, never as tried. Both
// halves, over the runs of a sweep whose every added case runs in turn, as a product of that kind meets them.
TEST(SweepJudges, AChainOfRefusalsInARowGoesOnAlongItsTrainToTheDepth) {
    const std::string open = "open <data>/files/EngineCache<n>/<prefix>/<hash>/__data_tmp";
    const std::string rename = "rename <data>/files/BundleCache/<prefix>/<hash>/__data";
    const std::string lock = "lock <data>/db/<n>.realm";
    const Testing::SweepRules::TrainRule rule = Testing::SweepRules::TrainBounds();
    ASSERT_EQ(rule.Depth, 8u) << "the chains below are counted for a chain of 8";
    // A product that tries `kind` again from `first`, each time it was refused, `retries` times at most.
    const auto retrying = [](const std::string& kind, uint64_t first, uint64_t retries) {
        return [=](const std::string& whole) {
            return TrainOf(kind, first, first + std::min(RefusedInARow(whole, kind, first), retries - 1));
        };
    };
    // The chain, "CASE then KIND#FIRST then ..." to KIND#LAST, each link a case.
    const auto chain = [](const std::string& whole, const std::string& kind, uint64_t first, uint64_t last) {
        std::vector<std::string> links;
        std::string link = whole;
        for (uint64_t count = first; count <= last; ++count) {
            link += fmt::format(" then {}#{}", kind, count);
            links.push_back(link);
        }
        return links;
    };
    const std::string download = open + "#4:once:ENOSPC";
    const std::string moved = rename + "#1:once:ENOSPC";
    std::vector<std::string> locked = chain("a", lock, 107, 114);
    locked.insert(locked.begin() + 1, "a then " + lock + "#1106");
    // Each run of it tells those inside that no case refused alone, and those past #1106 that the chain's runs met.
    std::vector<std::string> lockFolded{FoldedLine(lock, 107, 1106, 7, 991),
                                        FoldedLine(lock, 107, 1107, 7, 991, 1, 1106),
                                        FoldedLine(lock, 107, 1106, 7, 991)};
    for (uint64_t refused = 2; refused <= rule.Depth; ++refused) {
        lockFolded.push_back(FoldedLine(lock, 107, 1106 + refused, 7, 991, refused, 1106));
    }
    const struct {
        const char* Name;
        Testing::SweepRules::Beyond Bounds;
        std::string Planned;
        std::function<std::vector<std::string>(const std::string&)> Meets;
        std::vector<std::string> Added, Folded, Left;
    } sweeps[] = {
        {"a download's five retries, each refused",
         {},
         download,
         retrying(open, 5, 5),
         chain(download, open, 5, 9),
         {FoldedLine(open, 5, 6, 0, 0, 1, 5), FoldedLine(open, 5, 7, 0, 0, 2, 5), FoldedLine(open, 5, 8, 0, 0, 3, 5),
          FoldedLine(open, 5, 9, 0, 0, 4, 5), FoldedLine(open, 5, 9, 0, 0, 4, 5)},
         {}},
        {"a bundle's rename, tried five times, each refused",
         {},
         moved,
         retrying(rename, 2, 4),
         chain(moved, rename, 2, 5),
         {FoldedLine(rename, 2, 3, 0, 0, 1, 2), FoldedLine(rename, 2, 4, 0, 0, 2, 2),
          FoldedLine(rename, 2, 5, 0, 0, 3, 2), FoldedLine(rename, 2, 5, 0, 0, 3, 2)},
         {}},
        {"a train of 1,000 that goes on as far as its refusals go",
         {},
         "a",
         [&](const std::string& whole) { return TrainOf(lock, 107, 1106 + RefusedInARow(whole, lock, 107)); },
         locked,
         lockFolded,
         {}},
        {"a sample's cap in all ends a chain and notes its next",
         {.PerCase = 3, .Cap = 2},
         download,
         retrying(open, 5, 5),
         chain(download, open, 5, 6),
         {FoldedLine(open, 5, 6, 0, 0, 1, 5), FoldedLine(open, 5, 7, 0, 0, 2, 5)},
         {open + "#7"}},
    };
    for (const auto& each : sweeps) {
        BothHalvesBeyond beyond(each.Bounds, Testing::ScratchDir() / "beyond-chains");
        std::vector<std::string> cases{each.Planned};
        std::vector<std::string> folded;
        // Far more runs than a bounded sweep makes, so that one that went on without end fails here and ends.
        for (size_t index = 0; index < cases.size() && index < 100; ++index) {
            std::ranges::move(beyond.After(cases[index], each.Meets(cases[index])), std::back_inserter(cases));
            std::ranges::copy(beyond.Sdk().Folded(), std::back_inserter(folded));
        }
        const std::vector<std::string> added(cases.begin() + 1, cases.end());
        EXPECT_EQ(added, each.Added) << each.Name;
        EXPECT_LE(added.size(), rule.Ends + rule.Depth) << each.Name;
        EXPECT_EQ(beyond.Sdk().Added(), each.Added.size()) << each.Name;
        EXPECT_EQ(folded, each.Folded) << each.Name;
        EXPECT_EQ(beyond.Sdk().Left(), each.Left) << each.Name;
        EXPECT_EQ(beyond.Shell(), ToldBeyond(each.Folded, each.Added, each.Left)) << each.Name;
    }
}

// The cases of a sweep of the client's boot are named from one count of a build, so that shards side by side and later
// runs list the same ones though each boot's total differs by the threads' pace: of two boots without a fault, the
// operations of the one that met more, numbered as it met them, and what either met. The count is made once, also by
// shards that ask for it at once; a failed count keeps nothing; a rebuild's key is another, and its count replaces the
// older one.
TEST(SweepOptions, EveryShardAndRunOfABuildNamesItsCasesFromOneKeptCount) {
    namespace fs = std::filesystem;
    const fs::path folder = Testing::ScratchDir() / "counts";
    fs::create_directories(folder / "bin");
    fs::create_directories(folder / "app");
    std::ofstream(folder / "bin" / "kvn-client") << "client 1\n";
    std::ofstream(folder / "app" / "content.bin") << "content 1\n";
    const fs::path first = folder / "first.faults";
    const fs::path again = folder / "again.faults";
    std::ofstream(first) << "1 open /p/files/a.bin met\n2 write /p/files/a.bin met\ntotal 2\n";
    std::ofstream(again) << "1 open /p/files/b.bin met\n2 open /p/files/a.bin met\n3 write /p/files/a.bin met\n"
                         << "total 3\n";
    // The boots are stand-ins: the caller's was `first`, and each second one is `again`, noted in `made`.
    const std::string fixture = fmt::format("bin={0}/bin out={0} player=/p count={0}/count made={0}/made; cp {1} "
                                            "{0}/count.faults; fresh_player() {{ :; }}; "
                                            "faulted_boot() {{ echo \"$1\" >>\"$made\"; cp {2} \"$1.faults\"; }}",
                                            folder.string(), first.string(), again.string());
    const auto [kept, keyed] = Judged(fixture, "count_folder writes-cold");
    ASSERT_EQ(keyed, 0) << kept;
    const std::string at = kept.substr(0, kept.size() - 1);
    EXPECT_TRUE(at.starts_with((folder / "soak-counts" / "writes-cold-").string())) << at;
    // Three shards at once.
    const auto [told, status] = Judged(
        fixture,
        fmt::format("for shard in 1 2 3; do made_once {0} count_again & done; wait; made_once {0} count_again", at));
    EXPECT_EQ(status, 0) << told;
    EXPECT_EQ(Base::File::ReadText((folder / "made").string()), (folder / "count-again").string() + "\n")
        << "the second boot ran once";
    EXPECT_EQ(Base::File::ReadText((fs::path(at) / "total").string()), "3\n");
    EXPECT_EQ(Base::File::ReadText((fs::path(at) / "kinds").string()),
              "1\topen <data>/files/b.bin#1\n2\topen <data>/files/a.bin#1\n3\twrite <data>/files/a.bin#1\n");
    EXPECT_EQ(Base::File::ReadText((fs::path(at) / "sound").string()),
              "1\topen <data>/files/a.bin#1\n2\twrite <data>/files/a.bin#1\n"
              "1\topen <data>/files/b.bin#1\n2\topen <data>/files/a.bin#1\n3\twrite <data>/files/a.bin#1\n");
    // A count that failed keeps nothing, and the next asks again.
    const auto [unkept, unkeptStatus] =
        Judged(fixture, fmt::format("made_once {0}-failed false; echo $?; ls {0}-failed 2>&1 | wc -l", at));
    EXPECT_EQ(unkept, "1\n1\n") << "a failed count is no count";
    // The same build and sample keep their key; another client is another key, whose count replaces the older one.
    EXPECT_EQ(Judged(fixture, "count_folder writes-cold").first, kept);
    EXPECT_NE(Judged(fixture, "count_folder writes-warm").first, kept);
    std::ofstream(folder / "bin" / "kvn-client") << "client 2\n";
    const auto [rekeyed, _] = Judged(fixture, "count_folder writes-cold");
    EXPECT_NE(rekeyed, kept);
    const std::string newer = rekeyed.substr(0, rekeyed.size() - 1);
    EXPECT_EQ(Judged(fixture, fmt::format("made_once {} count_again", newer)).second, 0);
    EXPECT_TRUE(fs::exists(fs::path(newer) / "whole"));
    EXPECT_FALSE(fs::exists(at)) << "the older build's count is left";
}

// The writes sweep's halves: --start chooses the boot's starts and the SDK's days alike (a warm start's day is the
// returning player's second), and a named case runs only the half whose rows it names.
TEST(SweepOptions, TheWritesSweepRunsTheHalvesThatItsStartOrItsCaseNames) {
    const std::string halves = "sweep_writes_client() { echo \"boot $1\"; }; sweep_writes_day() { echo \"day $1\"; }";
    const struct {
        const char* Case;
        const char* Start;
        const char* Told;
    } cases[] = {
        {"", "", "boot cold,boot warm,day cold,day warm"},
        {"", "cold", "boot cold,day cold"},
        {"", "warm", "boot warm,day warm"},
        {"warm open <data>/a#1:once:ENOSPC", "", "boot warm"},
        {"sdk/warm open <data>/a#1:once:ENOSPC", "cold", "day warm"},
        {"sdk/open <data>/a#1:once:ENOSPC", "warm", "day cold"},
        {"open <data>/a#1:once:ENOSPC", "", "boot cold"},
    };
    for (const auto& each : cases) {
        const auto [told, status] = Judged(
            halves, fmt::format("sweep_case=\"{}\" sweep_start={} sweep_writes | paste -sd,", each.Case, each.Start));
        EXPECT_EQ(told, std::string(each.Told) + "\n") << each.Case << " " << each.Start;
    }
}

// The SDK's day keeps its count as the boot's sweep does: the first run to ask makes it of its days (the operations
// of the one that met more, and each that either met), and every shard and later run reads the same, whatever days of
// its own it played, also when they ask at once.
TEST(SweepOptions, TheDaysCountIsMadeOnceAndEveryShardReadsTheSame) {
    namespace fs = std::filesystem;
    using Testing::SweepRules::KeptCount;
    const fs::path folder = Testing::ScratchDir() / "soak-counts" / "writes-day-cold-0123";
    const std::vector<std::string> shorter{"open <data>/a#1", "write <data>/a#1"};
    const std::vector<std::string> longer{"open <data>/b#1", "open <data>/a#1", "write <data>/a#1"};
    const Testing::SweepRules::Count alone = KeptCount("", {shorter, longer});
    EXPECT_EQ(alone.Kinds, longer);
    EXPECT_EQ(alone.Sound, (std::set<std::string>{"open <data>/a#1", "open <data>/b#1", "write <data>/a#1"}));
    EXPECT_FALSE(fs::exists(folder.parent_path())) << "an empty folder keeps nothing";
    std::vector<Testing::SweepRules::Count> shards(4);
    {
        std::vector<std::jthread> asking;
        for (size_t shard = 0; shard < shards.size(); ++shard) {
            asking.emplace_back([&, shard] {
                // Each shard's own days differ by the threads' pace.
                std::vector<std::string> own = shard % 2 == 0 ? longer : shorter;
                own.push_back("write <data>/log#" + std::to_string(shard + 1));
                shards[shard] = KeptCount(folder, {own, shorter});
            });
        }
    }
    for (const Testing::SweepRules::Count& each : shards) {
        EXPECT_EQ(each.Kinds, shards.front().Kinds);
        EXPECT_EQ(each.Sound, shards.front().Sound);
    }
    EXPECT_TRUE(fs::exists(folder / "whole"));
    const Testing::SweepRules::Count later = KeptCount(folder, {longer, longer, {"mkdir <data>#1"}});
    EXPECT_EQ(later.Kinds, shards.front().Kinds) << "a later run reads the kept count";
    EXPECT_EQ(later.Sound, shards.front().Sound);
}

// What the shards of a sweep share is made whole or not at all: a make that fails keeps nothing of its own and drops
// nothing, and the next to ask makes it; once made, it is read and made no more, and what an older key of the same
// stem left goes, while another stem's stays.
TEST(SweepOptions, WhatTheShardsShareIsMadeWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    const fs::path folder = Testing::ScratchDir() / "shared" / "late-routes-0002";
    const fs::path older = folder.parent_path() / "late-routes-0001";
    const fs::path other = folder.parent_path() / "late-listeners-0001";
    fs::create_directories(older);
    fs::create_directories(other);
    EXPECT_THROW(Testing::MadeOnce(folder,
                                   [](const fs::path& fresh) {
                                       std::ofstream(fresh / "table") << "half a row";
                                       throw std::runtime_error("no space");
                                   }),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(folder)) << "a failed make kept a folder";
    EXPECT_FALSE(fs::exists(folder.string() + ".new")) << "a failed make left its fresh folder";
    EXPECT_TRUE(fs::exists(older)) << "a failed make dropped the older key's";
    EXPECT_TRUE(Testing::MadeOnce(folder, [](const fs::path& fresh) { std::ofstream(fresh / "table") << "row\n"; }));
    EXPECT_FALSE(Testing::MadeOnce(folder, [](const fs::path&) { ADD_FAILURE() << "made twice"; }));
    EXPECT_EQ(Base::File::ReadText((folder / "table").string()), "row\n");
    EXPECT_FALSE(fs::exists(older)) << "the older key's is left";
    EXPECT_TRUE(fs::exists(other)) << "another stem's went";
}

// The shell's half and the SDK's read one file of rules: the bounds of added cases and a train's ends, the damages of
// each kind of entry, the identity file, the damages that may lose a record or take only rights, and the cache folders.
TEST(SweepJudges, TheShellAndTheSdksSweepsReadTheSameRules) {
    for (const size_t sample : {0, 1, 3, 8, 16, 40, 1000}) {
        const auto [told, status] = Judged(fmt::format("sweep_sample={}", sample), "beyond_bounds");
        const Testing::SweepRules::Beyond bounds = Testing::SweepRules::BeyondBounds(sample);
        EXPECT_EQ(told, fmt::format("{} {}\n", bounds.PerCase, bounds.Cap)) << sample;
    }
    // A whole sweep is bound by neither; a sample by a quarter of its size in all, and never past the rules' cap.
    EXPECT_EQ(Testing::SweepRules::BeyondBounds(0).Cap, 0u);
    EXPECT_EQ(Testing::SweepRules::BeyondBounds(0).PerCase, 0u);
    EXPECT_EQ(Testing::SweepRules::BeyondBounds(8).Cap, 2u);
    EXPECT_EQ(Testing::SweepRules::BeyondBounds(8).PerCase, 3u);
    EXPECT_EQ(Testing::SweepRules::BeyondBounds(1000).Cap, 100u);
    EXPECT_EQ(Judged("", "rule train").first, fmt::format("{}\t{}\n", Testing::SweepRules::TrainBounds().Ends,
                                                          Testing::SweepRules::TrainBounds().Depth));
    for (const char* entry : {"data", "folder", "file"}) {
        std::string listed;
        for (const std::string& damage : Testing::SweepRules::DamagesOf(entry)) {
            listed += damage + "\n";
        }
        EXPECT_EQ(Judged("", std::string("damages_of ") + entry).first, listed) << entry;
    }
    const std::string identity = Testing::SweepRules::IdentityFile();
    const struct {
        std::string Path;
        const char* Damage;
    } damaged[] = {
        {identity, "flipped"}, {identity + ".last", "missing"}, {".", "missing"},       {".", "file"}, {".", "link"},
        {"nyx", "missing"},    {"preferences", "missing"},      {"other.bin", "zeroed"}};
    for (const auto& each : damaged) {
        // The client's boot keeps the SDK's data folder as files/.
        const std::string path = each.Path == "." ? "files" : "files/" + each.Path;
        const bool shell = Judged("", fmt::format("identity_file '{}' {}", path, each.Damage)).second == 0;
        EXPECT_EQ(shell, Testing::SweepRules::ReachesTheIdentity(each.Path, each.Damage)) << path << ":" << each.Damage;
    }
    EXPECT_TRUE(Judged("", "identity_file . missing").second == 0);
    // Which damages may lose an analytics record, and which leave every file below a folder kept.
    const std::string record = "KinesisCachedData/KinesisRecord_1.bin";
    std::set<std::string> every;
    for (const char* entry : {"data", "folder", "file"}) {
        for (const std::string& damage : Testing::SweepRules::DamagesOf(entry)) {
            every.insert(damage);
        }
    }
    for (const std::string& path : {std::string("."), std::string("KinesisCachedData"), record,
                                    std::string("KinesisCached"), std::string("nyx"), std::string()}) {
        for (const std::string& damage : every) {
            const std::string shellPath = path.empty() ? "" : path == "." ? "files" : "files/" + path;
            const bool shell =
                Judged("", fmt::format("record_reached '{}' {} 'files/{}'", shellPath, damage, record)).second == 0;
            EXPECT_EQ(shell, Testing::SweepRules::MayLoseTheRecord(path, damage, record)) << path << ":" << damage;
        }
    }
    for (const std::string& damage : every) {
        EXPECT_EQ(Judged("", "rights_only " + damage).second == 0, Testing::SweepRules::RightsOnly(damage)) << damage;
    }
    EXPECT_TRUE(Testing::SweepRules::MayLoseTheRecord(".", "file", record));
    EXPECT_TRUE(Testing::SweepRules::MayLoseTheRecord(record, "link", record));
    EXPECT_FALSE(Testing::SweepRules::MayLoseTheRecord("KinesisCachedData", "link", record));
    EXPECT_FALSE(Testing::SweepRules::MayLoseTheRecord(".", "unreadable", record));
    EXPECT_TRUE(Judged("", fmt::format("record_reached . missing 'files/{}'", record)).second == 0);
    EXPECT_TRUE(Testing::SweepRules::RightsOnly("writeonly"));
    EXPECT_FALSE(Testing::SweepRules::RightsOnly("link"));
    const std::filesystem::path folder = Testing::ScratchDir() / "client";
    const std::vector<std::string> files{"cache/a",
                                         "files/KinesisCachedData/r.bin",
                                         "files/BundleCache/ab/c",
                                         "files/extract/d",
                                         "files/nyx/mail/box",
                                         "files/nyx/log/e",
                                         "files/kept.bin",
                                         "files/cachey/f",
                                         "files/sub/cache/g",
                                         "files/Extracted/h",
                                         "files/nyx/mailbox/i"};
    std::set<std::string> kept;
    for (const std::string& file : files) {
        std::filesystem::create_directories((folder / file).parent_path());
        std::ofstream(folder / file) << "kept\n";
        const std::string fromData = file.starts_with("files/") ? file.substr(6) : "../" + file;
        if (!Testing::SweepRules::InACache(fromData)) {
            kept.insert("./" + file);
        }
    }
    std::string outside;
    for (const std::string& file : kept) {
        outside += file + "\n";
    }
    EXPECT_EQ(Judged("", "outside_caches " + folder.string() + " | LC_ALL=C sort").first, outside);
    EXPECT_EQ(outside, "./files/Extracted/h\n./files/kept.bin\n./files/nyx/log/e\n./files/nyx/mailbox/i\n"
                       "./files/sub/cache/g\n");
}

// A damage that could not be made, or that left its entry byte for byte as it stood, is no case: damage_entry says so
// with status 1 (both halves of the kept-files sweep then break the case), and a damage of no such name with 2. A file
// of no bytes is listed with none of the damages that change bytes alone, which are the ones that leave it as it was,
// and a file of zeros without the damage that zeroes it.
TEST(SweepJudges, DamageEntryRefusesADamageThatCouldNotBeMadeOrChangedNothing) {
    const std::filesystem::path root = Testing::ScratchDir();
    const struct {
        const char* Path;
        const char* Damage;
        int Status;
        const char* Told;
    } cases[] = {
        {"empty", "empty", 1, "The damage 'empty' left 'empty' as it stood"},
        {"empty", "zeroed", 1, "The damage 'zeroed' left 'empty' as it stood"},
        {"empty", "halved", 1, "The damage 'halved' left 'empty' as it stood"},
        {"empty", "flipped", 1, "The damage 'flipped' left 'empty' as it stood"},
        {"zeros", "zeroed", 1, "The damage 'zeroed' left 'zeros' as it stood"},
        {"empty", "missing", 0, ""},
        {"empty", "folder", 0, ""},
        {"empty", "unreadable", 0, ""},
        {"text", "zeroed", 0, ""},
        {"text", "halved", 0, ""},
        {"text", "flipped", 0, ""},
        {"sub", "writeonly", 0, ""},
        {"sub", "link", 1, "The damage 'link' of 'sub' could not be made"},
        {"text", "bitten", 2, "No damage named 'bitten'"},
    };
    int made = 0;
    for (const auto& each : cases) {
        const std::filesystem::path player = root / std::to_string(made++);
        std::filesystem::create_directories(player / "sub");
        std::ofstream(player / "empty").flush();
        std::ofstream(player / "zeros") << std::string(16, '\0');
        std::ofstream(player / "text") << "kept\n";
        // The link's copy goes to a folder that is not there, as a full or gone disk leaves it.
        const auto [told, status] = Judged(fmt::format("player='{}' elsewhere='{}' work='{}' seed=3", player.string(),
                                                       (player / "nowhere").string(), player.string()),
                                           fmt::format("damage_entry {} {}", each.Path, each.Damage));
        EXPECT_EQ(status, each.Status) << each.Path << ":" << each.Damage << ": " << told;
        EXPECT_NE(told.find(each.Told), std::string::npos) << each.Path << ":" << each.Damage << ": " << told;
    }

    const std::filesystem::path sound = root / "sound";
    std::filesystem::create_directories(sound / "folder");
    std::ofstream(sound / "empty").flush();
    std::ofstream(sound / "text") << "kept\n";
    std::ofstream(sound / "zeros") << std::string(4, '\0');
    std::filesystem::create_directories(root / "cdn" / "android" / "manifest");
    const auto [listed, status] =
        Judged(fmt::format("cdn='{}'", (root / "cdn").string()),
               fmt::format("sweep_cases_files '{}' | grep -E '^(empty|text|zeros):'", sound.string()));
    EXPECT_EQ(status, 0) << listed;
    std::string expected;
    for (const std::string& name : {std::string("empty"), std::string("text"), std::string("zeros")}) {
        for (const std::string& damage : Testing::SweepRules::DamagesOf("file")) {
            if ((name != "empty" || !Testing::SweepRules::BytesOnly(damage)) &&
                (name != "zeros" || !Testing::SweepRules::WritesZeros(damage))) {
                expected += name + ":" + damage + "\n";
            }
        }
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.find("zeros:zeroed"), std::string::npos) << listed;
    EXPECT_NE(listed.find("zeros:halved"), std::string::npos) << listed;
    for (const char* damage : {"empty", "zeroed", "halved", "flipped"}) {
        EXPECT_TRUE(Testing::SweepRules::BytesOnly(damage)) << damage;
    }
    for (const char* damage : {"missing", "folder", "link", "unreadable"}) {
        EXPECT_FALSE(Testing::SweepRules::BytesOnly(damage)) << damage;
    }
}

// A refusal of the device's is told by its own box: a full disk by the out-of-space box, an I/O error by the storage
// box and never by the network's, which sends the player to mend a network that is sound. Other errors have no box of
// their own.
TEST(SweepJudges, BoxMistoldNeedsTheStorageBoxForAnIoErrorAndNeverTheNetworks) {
    const struct {
        const char* Error;
        const char* Stops;
        const char* Told;
    } cases[] = {
        {"ENOSPC", "Stopped: The disk is full: 'a'", ""},
        {"ENOSPC", "Stopped: The disk is full", ""},
        {"ENOSPC", "Stopped: Network error: 'a'",
         "a full disk was told as another failure: Stopped: Network error: 'a'"},
        {"EIO", "Stopped: The device's storage failed: 'a'", ""},
        {"EIO", "Stopped: Network error: 'a'",
         "an I/O error of the device was told as the network's: Stopped: "
         "Network error: 'a'"},
        {"EIO", "Stopped: Internal error: b",
         "an I/O error of the device was told as another failure: Stopped: Internal error: b"},
        {"EIO", "Stopped: The disk is full: 'a'",
         "an I/O error of the device was told as another failure: Stopped: The disk is full: 'a'"},
        {"EIO",
         "kvn-client: the boot stopped. The device's storage failed: 'a'\nkvn-client: the boot stopped. Network "
         "error: 'b'",
         "an I/O error of the device was told as the network's: kvn-client: the boot stopped. Network error: 'b'"},
        {"EAGAIN", "Stopped: Network error: 'a'", ""},
        {"ENOLCK", "Stopped: Internal error: b", ""},
    };
    for (const auto& each : cases) {
        const auto [told, status] =
            Judged("", fmt::format("box_mistold {} {}", each.Error, Testing::ShellWord(each.Stops)));
        EXPECT_EQ(told, *each.Told ? std::string(each.Told) + "\n" : "") << each.Error << ": " << each.Stops;
        EXPECT_EQ(status, 0) << each.Error << ": " << each.Stops;
    }
}

// Without root's rights, find cannot enter a folder at mode 000 or 300: the files below a folder whose rights alone
// were taken would be listed neither before the boot nor after it, and "nothing deleted below it" could not fail. The
// listing gives the folder its rights for the while, and takes them again, or keeps them given once the boots are over;
// the plain listing names the folder that it could not list.
TEST(SweepJudges, OutsideCachesGivenListsBelowAFolderWithoutRightsWhenUnprivileged) {
    const auto [told, status] = SweepsScriptInAFolderOfItsOwn(
        R"sh(mkdir -p "$folder/files/sub/inner" &&
echo kept >"$folder/files/kept.bin" && echo kept >"$folder/files/sub/inner/note" &&
for mode in 000 300; do
    chmod "$mode" "$folder/files/sub"
    echo "plain $mode: $(outside_caches "$folder" 2>"$folder.err" | paste -sd " ");" "$(cat "$folder.err")"
    echo "given $mode: $(outside_caches_given "$folder" files/sub 755 | paste -sd " ") $(stat -c %a "$folder/files/sub")"
done
echo "kept: $(outside_caches_given "$folder" files/sub 755 kept | paste -sd " ") $(stat -c %a "$folder/files/sub")")sh");
    EXPECT_EQ(status, 0) << told;
    EXPECT_EQ(told, "plain 000: ./files/kept.bin; could not list ./files/sub: Permission denied\n"
                    "given 000: ./files/kept.bin ./files/sub/inner/note 0\n"
                    "plain 300: ./files/kept.bin; could not list ./files/sub: Permission denied\n"
                    "given 300: ./files/kept.bin ./files/sub/inner/note 300\n"
                    "kept: ./files/kept.bin ./files/sub/inner/note 755\n");
}

// The late and spoiled sweeps learn their tables from the day in the SDK's test process, which tells a case that is
// none of them (a route, step, listener, event or spoiling it has not) on a "No case" line: the soak then ends with
// status 2, as for the other sweeps. A case of the table that the day no longer meets fails with status 1.
TEST(SweepOptions, ALateOrSpoiledCaseThatIsNoneOfTheLearnedTableEndsWithStatusTwo) {
    const std::string sweeps = (Testing::SourceDir() / "scripts" / "sweeps.sh").string();
    const std::filesystem::path folder = Testing::ScratchDir();
    const std::filesystem::path bin = folder / "bin";
    std::filesystem::create_directories(bin);
    const struct {
        const char* Sweep;
        const char* Case;
        std::string Told;
        int Status;
    } cases[] = {
        {"late", "/auth2/authorize:logot",
         "No case '/auth2/authorize:logot' in the late sweep: its cases are ROUTE:EVENT, such as "
         "'/auth2/authorize:logout'",
         2},
        {"late", "listener:Nobody.call/onNothing:logout",
         "No case 'listener:Nobody.call/onNothing:logout' in the late sweep: its cases are "
         "listener:CLASS.METHOD/CALLED:"
         "EVENT, such as 'listener:NyxSdk.Init/onSuccess:logout'",
         2},
        {"late", "/auth2/authorize@next-login:logout",
         "broke: /auth2/authorize@next-login:logout: the day never asked the route from its step on\n"
         "Late answers: 0 of 1 cases held every invariant.",
         1},
        {"spoiled", "/sdkswitch:emtpy",
         "No case '/sdkswitch:emtpy' in the spoiled sweep: its cases are ROUTE:SPOILING, such as '/sdkswitch:empty'",
         2},
        {"spoiled", "/sdkswitch@nowhere:empty",
         "No case '/sdkswitch@nowhere:empty' in the spoiled sweep: its cases are ROUTE:SPOILING, such as "
         "'/sdkswitch:empty'",
         2},
        {"spoiled", "/sdkswitch@next-start:empty",
         "broke: /sdkswitch@next-start:empty: the day never asked the route from its step on\n"
         "Spoiled answers: 0 of 1 cases held every invariant.",
         1},
    };
    for (const auto& each : cases) {
        // The SDK's test process, as it ends such a case: it prints what it found, and fails.
        const std::filesystem::path told = folder / "told.txt";
        std::ofstream(told) << each.Told << "\n";
        std::ofstream(bin / "sdk-tests") << "#!/bin/sh\ncat '" << told.string() << "'\nexit 1\n";
        std::filesystem::permissions(bin / "sdk-tests", std::filesystem::perms::owner_all);
        const auto [said, status] =
            Bash(fmt::format("source \"{}\" && bin={} logs={} preset=asan seed=1 limit=60 sweep={} sweep_sample=0 "
                             "shard= sweep_case=\"{}\" && sweep_{}",
                             sweeps, bin.string(), folder.string(), each.Sweep, each.Case, each.Sweep));
        EXPECT_EQ(status, each.Status) << each.Case << ": " << said;
        EXPECT_EQ(said.find("No case '" + std::string(each.Case) + "'") != std::string::npos, each.Status == 2)
            << each.Case << ": " << said;
    }
}
