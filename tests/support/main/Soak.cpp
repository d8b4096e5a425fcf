/*
 * Damages kept files, picks a process's share of a sweep's cases, watches a running case for a
 * hang, and lets concurrent runs share one prepared folder. Settings come from environment
 * variables that are read again on each call. What must stay the same from run to run, a case's
 * shard and its random source, is drawn from a hash of the case's name. A SweepCase starts its
 * watchdog thread as it is built and joins it as it ends; between the two, Progressed moves a
 * process-wide counter that the thread compares with the value it last saw.
 */
#include "support/main/Soak.h"

#include "base/Exception.h"
#include "base/ScopeExit.h"
#include "base/io/File.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Testing {
namespace {

/// The marks of progress of the sweep case that runs, which its watchdog reads.
std::atomic<uint64_t> g_Progress{0};

} // namespace

// The fallback stands in only for a variable that is not set: atoi turns an empty or non-numeric
// value into 0.
int SoakNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

std::string NameOf(Harm harm) {
    switch (harm) {
    case Harm::Removed:
        return "removed";
    case Harm::Truncated:
        return "truncated";
    case Harm::Zeroed:
        return "zeroed";
    case Harm::Flipped:
        return "flipped";
    case Harm::Folder:
        return "a folder in its place";
    }
    return "?";
}

void Damage(const std::filesystem::path& file, Harm harm, std::mt19937& random) {
    namespace fs = std::filesystem;
    // Comes before the look for the file, so that removing one that is not there is no error.
    if (harm == Harm::Removed) {
        fs::remove_all(file);
        return;
    }
    if (!fs::exists(fs::symlink_status(file))) {
        throw Base::FileNotFoundException("Could not find file '" + file.string() + "'.");
    }
    if (harm == Harm::Folder) {
        fs::remove(file);
        fs::create_directories(file);
        Base::File::WriteAtomic((file / "inside").string(), Base::AsBytes(std::string_view("not the file")));
        return;
    }
    Base::Bytes bytes = Base::File::ReadBytes(file.string());
    // An empty file draws nothing, as a remainder by zero is undefined. With 100 bytes and a draw
    // of 257, `at` is 57: a cut keeps bytes 0 to 56, always fewer than before, and a flip turns
    // over bytes 57 to 64.
    const size_t at = bytes.empty() ? 0 : random() % bytes.size();
    switch (harm) {
    case Harm::Truncated:
        bytes.resize(at);
        break;
    case Harm::Zeroed:
        std::fill(bytes.begin(), bytes.end(), uint8_t{0});
        break;
    default:
        // Every bit of eight bytes turned over, as a sector gone bad or a bit rot that no length check sees.
        for (size_t index = at; index < std::min(bytes.size(), at + 8); ++index) {
            bytes[index] ^= uint8_t{0xFF};
        }
        break;
    }
    Base::File::WriteAtomic(file.string(), bytes);
}

namespace {

/// FNV-1a, whose value is the same in every build and on every platform, unlike std::hash's.
uint64_t HashOf(std::string_view text) {
    uint64_t hash = 14695981039346656037ULL;
    for (const char each : text) {
        // The cast matters where char is signed: a byte above 127 would else be widened with its
        // sign and give another hash on such platforms.
        hash = (hash ^ static_cast<uint8_t>(each)) * 1099511628211ULL;
    }
    return hash;
}

} // namespace

// K counts from 1 and the remainder from 0, so shard 2/4 takes the names whose hash leaves 1. Each
// name falls to exactly one of the N shards.
bool InShard(const Shard& shard, std::string_view name) {
    return shard.N <= 1 || HashOf(name) % shard.N == shard.K - 1;
}

std::mt19937 RandomOfCase(int seed, std::string_view name) {
    // The colon keeps seed 1 with case "2x" apart from seed 12 with case "x".
    const uint64_t hash = HashOf(std::to_string(seed) + ":" + std::string(name));
    std::seed_seq sequence{static_cast<uint32_t>(hash), static_cast<uint32_t>(hash >> 32)};
    return std::mt19937(sequence);
}

std::vector<Harm> HarmsToDo(std::mt19937& random) {
    const std::vector<Harm> all{Harm::Removed, Harm::Truncated, Harm::Zeroed, Harm::Flipped, Harm::Folder};
    const char* chosen = std::getenv("KVN_SOAK_HARMS");
    if (chosen && std::string_view(chosen) == "all") {
        return all;
    }
    return {all[random() % all.size()]};
}

Shard SweepShard() {
    const char* shard = std::getenv("KVN_SWEEP_SHARD");
    if (shard == nullptr || *shard == 0) {
        return {};
    }
    size_t k = 0;
    size_t n = 0;
    char more = 0;
    // The extra %c catches text after the numbers: "2/4" converts two fields, "2/4x" three. N of
    // zero is refused too, since K is then above it.
    if (std::sscanf(shard, "%zu/%zu%c", &k, &n, &more) != 2 || k == 0 || k > n) {
        throw std::invalid_argument(std::string("A shard is K/N, with K from 1 to N: ") + shard);
    }
    return {k, n};
}

SweepCase::SweepCase(std::string name, std::chrono::seconds limit, Clock clock) : m_Name(std::move(name)) {
    std::fprintf(stdout, "case: %s\n", m_Name.c_str());
    // Flushed before anything can abort, as abort need not write out what stdio still holds.
    std::fflush(stdout);
    if (const char* crash = std::getenv("KVN_SWEEP_CRASH_IN"); crash != nullptr && m_Name == crash) {
        std::fprintf(stderr, "The case %s crashes here, as KVN_SWEEP_CRASH_IN asks.\n", m_Name.c_str());
        std::abort();
    }
    if (!clock) {
        clock = [] { return std::chrono::steady_clock::now(); };
    }
    // Started last, when the members it uses are built. It holds `this`, which stays valid because
    // the destructor joins the thread.
    m_Watchdog = std::thread([this, limit, clock = std::move(clock)] {
        using Steady = std::chrono::steady_clock;
        // Five limits in all stay within what scripts/soak allows between two cases settled (six of a case's limits),
        // so that a case which goes on and on is told as that case hung, not as the run stopped.
        constexpr int Cap = 5;
        const Steady::time_point start = clock();
        // Looked at several times a limit, so that a case which stops is caught soon after a limit without progress.
        const Steady::duration look = std::max<Steady::duration>(std::chrono::seconds(1), limit / 8);
        // The counter is never set back between cases, so only a change from this value counts as
        // progress.
        uint64_t seen = g_Progress.load();
        Steady::time_point progressedAt = start;
        std::unique_lock lock(m_Mutex);
        // The wait runs in real time even where a clock was passed in; that clock decides only how
        // much time is taken to have gone by.
        while (!m_Over.wait_for(lock, look, [this] { return m_Done; })) {
            const Steady::time_point now = clock();
            if (const uint64_t marks = g_Progress.load(); marks != seen) {
                seen = marks;
                // Progress is dated by the look that sees it, not by the mark. With a limit of 80
                // s the looks are 10 s apart: a mark made at 31 s is seen at 40 s, and the case is
                // hung from 120 s on.
                progressedAt = now;
            }
            const bool still = now - progressedAt >= limit;
            if (still || now - start >= Cap * limit) {
                std::fprintf(stdout, "hung: %s\n", m_Name.c_str());
                std::fflush(stdout);
                std::fprintf(stderr,
                             still ? "The case %s went %lld s without progress.\n"
                                   : "The case %s ran for more than %lld s.\n",
                             m_Name.c_str(), static_cast<long long>((still ? limit : Cap * limit).count()));
                std::abort();
            }
        }
    });
}

void SweepCase::Progressed() noexcept {
    g_Progress.fetch_add(1);
}

SweepCase::~SweepCase() {
    {
        // Set under the mutex, so that the watchdog cannot miss the notice between testing the
        // flag and going to sleep. The join must follow before the mutex and the condition go.
        const std::lock_guard lock(m_Mutex);
        m_Done = true;
    }
    m_Over.notify_one();
    m_Watchdog.join();
}

std::map<std::string, std::string> SettledCases() {
    const char* file = std::getenv("KVN_SWEEP_SETTLED");
    std::map<std::string, std::string> settled;
    if (file == nullptr || *file == 0) {
        return settled;
    }
    std::ifstream in(file);
    if (!in) {
        throw std::invalid_argument(std::string("The settled cases cannot be read from ") + file);
    }
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0) {
            // The first tab splits the line, so a cell may hold further tabs; a later line of the
            // same name replaces an earlier one.
            settled[line.substr(0, tab)] = line.substr(tab + 1);
        }
    }
    return settled;
}

void TellSettled(std::string_view name, std::string_view cell) {
    std::fprintf(stdout, "settled: %.*s\t%.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(cell.size()), cell.data());
    std::fflush(stdout);
}

std::chrono::seconds SweepCaseLimit(int fallback) {
    const int seconds = SoakNumber("KVN_SWEEP_LIMIT", fallback);
    return std::chrono::seconds(seconds > 0 ? seconds : fallback);
}

namespace {

/// Removes each folder beside `folder` of the same stem (its name up to its last '-') and another key, with what was
/// beside it; its own lock and fresh folder stay.
void DropOtherKeys(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const std::string name = folder.filename().string();
    const size_t dash = name.rfind('-');
    if (dash == std::string::npos || dash == 0) {
        return;
    }
    const std::string stem = name.substr(0, dash + 1);
    std::error_code ignored;
    for (const fs::directory_entry& each : fs::directory_iterator(folder.parent_path(), ignored)) {
        const std::string other = each.path().filename().string();
        // For "day-12" this drops "day-11" and "day-11.lock", but keeps "day-12.lock", which the
        // caller holds, and "day-12.new", which it is about to move.
        if (other.starts_with(stem) && other != name && !other.starts_with(name + ".")) {
            fs::remove_all(each.path(), ignored);
        }
    }
}

} // namespace

bool MadeOnce(const std::filesystem::path& folder, const std::function<void(const std::filesystem::path&)>& make) {
    namespace fs = std::filesystem;
    const auto whole = [&] { return fs::exists(folder / "whole"); };
    if (whole()) {
        return false;
    }
    fs::create_directories(folder.parent_path());
    const int lock = ::open((folder.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock < 0) {
        throw std::runtime_error("The lock beside " + folder.string() + " cannot be opened");
    }
    // Closing the descriptor gives up the lock on every way out, a throw included.
    const Base::ScopeExit unlock([lock] { ::close(lock); });
    if (::flock(lock, LOCK_EX) != 0) {
        throw std::runtime_error("The lock beside " + folder.string() + " cannot be had");
    }
    // Asked again under the lock, as another process may have made the folder while this one
    // waited.
    if (whole()) {
        return false;
    }
    const fs::path fresh = folder.string() + ".new";
    // What a process that died while making it left behind.
    fs::remove_all(fresh);
    fs::create_directories(fresh);
    try {
        make(fresh);
        // The mark is written after `make` has returned, and the rename below carries it along
        // with the contents, so a folder under the final name that bears it is complete.
        std::ofstream marked(fresh / "whole");
        if (!marked.flush()) {
            throw std::runtime_error("The folder " + fresh.string() + " cannot be marked whole");
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(fresh, ignored);
        throw;
    }
    DropOtherKeys(folder);
    // A rename cannot replace a folder that holds anything, so one without the mark goes first.
    fs::remove_all(folder);
    fs::rename(fresh, folder);
    return true;
}

} // namespace Testing
