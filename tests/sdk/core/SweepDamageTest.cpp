#include "base/io/File.h"
#include "support/main/Folders.h"
#include "support/main/Soak.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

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
