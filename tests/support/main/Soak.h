#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Testing {

/// A number that scripts/soak sets in the environment, such as how many kills a round does, or the fallback.
[[nodiscard]] int SoakNumber(const char* name, int fallback);

/// What a crash, a full disk or a failing card does to a kept file; or a folder that stands in its place. The soaks
/// draw these at random; the kept-files sweep's damages, every one of its table's, are made by the shell's
/// damage_entry alone (scripts/sweeps.sh), for both of its halves.
enum class Harm { Removed, Truncated, Zeroed, Flipped, Folder };

[[nodiscard]] std::string NameOf(Harm harm);

/// Does the harm to the file at a place that `random` chooses: cut to a shorter length, every byte zeroed, up to eight
/// bytes with every bit turned over, or the file replaced by a folder that holds a file. Throws IOException when the
/// file is not there, but for Removed.
void Damage(const std::filesystem::path& file, Harm harm, std::mt19937& random);

/// The random source for one case of a sweep, drawn from the seed and the case's own name alone: the same case
/// damages the same bytes on every run with that seed, whichever cases came before it or were left out.
[[nodiscard]] std::mt19937 RandomOfCase(int seed, std::string_view name);

/// The harms a soak round does to each kept file: every one when KVN_SOAK_HARMS is "all", else one that `random`
/// chooses.
[[nodiscard]] std::vector<Harm> HarmsToDo(std::mt19937& random);

/// The shard of a sweep that KVN_SWEEP_SHARD names, "K/N", so that N runs side by side make one whole sweep. 1/1
/// without it; throws std::invalid_argument for anything but K/N with 1 <= K <= N.
struct Shard {
    size_t K = 1;
    size_t N = 1;
};
[[nodiscard]] Shard SweepShard();

/// Whether the case of that name is the shard's. A case's shard comes from its name alone, never from its place in
/// the list: each shard lists its cases from a run of its own, whose order the threads may change.
[[nodiscard]] bool InShard(const Shard& shard, std::string_view name);

/// Of a sweep's cases, those of its shard (see SweepShard), each named by `nameOf`.
template <class Case, class NameOf>
[[nodiscard]] std::vector<Case> ShardOf(std::vector<Case> cases, NameOf nameOf) {
    const Shard shard = SweepShard();
    std::erase_if(cases, [&](const Case& each) { return !InShard(shard, nameOf(each)); });
    return cases;
}
[[nodiscard]] inline std::vector<std::string> ShardOf(std::vector<std::string> cases) {
    return ShardOf(std::move(cases), [](const std::string& name) -> const std::string& { return name; });
}

/// One case of a sweep while it runs. It prints "case: NAME" and flushes it at once, so that a run that a sanitizer
/// ends or that hangs still names the case it was in. A case is hung when it goes `limit` without progress (a case that
/// never marks any, see Progressed, has `limit` in all) or outlasts five times `limit` whatever it marks: it prints
/// "hung: NAME" and aborts the process, as a deadlocked case would else wait out the whole run, while a case that a
/// loaded machine slows but that goes on is not cut off. KVN_SWEEP_CRASH_IN=NAME aborts the process as that case
/// starts: a crash planted, so that the script's going on past one can be seen.
class SweepCase {
public:
    /// The watchdog's clock: the steady clock, or one that a test steps.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    SweepCase(std::string name, std::chrono::seconds limit, Clock clock = {});
    SweepCase(const SweepCase&) = delete;
    SweepCase& operator=(const SweepCase&) = delete;
    ~SweepCase();

    /// Marks that the running case goes on (a step of its day answered, say); one made while no case runs means
    /// nothing.
    static void Progressed() noexcept;

private:
    std::string m_Name;
    std::mutex m_Mutex;
    std::condition_variable m_Over;
    bool m_Done = false;
    std::thread m_Watchdog;
};

/// The cases that earlier runs of a sweep settled, by name, each with its cell in the sweep's table ("held", "FAILED",
/// "crashed"...): a run that goes on after one that crashed skips them, and shows and counts them as they ended.
/// KVN_SWEEP_SETTLED names a file of "NAME<tab>CELL" lines, which scripts/soak writes from the runs before (see
/// TellSettled) and the case that crashed; none without it. Throws std::invalid_argument for a file it cannot read.
[[nodiscard]] std::map<std::string, std::string> SettledCases();

/// Prints "settled: NAME<tab>CELL" for a case that is over, with its cell in the sweep's table, and flushes it: a run
/// that crashes in a later case still tells what the cases before it came to.
void TellSettled(std::string_view name, std::string_view cell);

/// How long one case of a sweep may run: KVN_SWEEP_LIMIT seconds, which scripts/soak sets, or the fallback.
[[nodiscard]] std::chrono::seconds SweepCaseLimit(int fallback);

/// Makes what the shards of a sweep and its later runs share once in `folder`, named "STEM-KEY" by its user so that
/// what another key decides is another folder, as made_once in scripts/sweeps.sh does for the shell's half: where no
/// whole one is there, the first to ask runs `make` on a fresh folder beside it ("<folder>.new"), under a lock on
/// "<folder>.lock" that every other waits on, marks it whole and moves it in place, and drops what the folders of
/// other keys of the same stem left; the others then find it whole and make nothing. A make that throws keeps
/// nothing, and what it threw is passed on. Returns whether this call made it; throws std::runtime_error where the
/// lock cannot be had.
bool MadeOnce(const std::filesystem::path& folder, const std::function<void(const std::filesystem::path&)>& make);

} // namespace Testing
