#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

/// The rules by which the sweeps judge their cases, as scripts/sweep-rules.tsv holds them for both halves of the
/// sweeps: the shell's, which judges the client's boot, and the SDK's day here. A rule that the file lacks throws, so
/// that no sweep judges by an empty one.
namespace Testing::SweepRules {

/// The fields of each line of the rule `name`, but the name, in the file's order.
[[nodiscard]] std::vector<std::vector<std::string>> Lines(std::string_view name);

/// An operation and its path, "<name> <path>" with the path from "<data>" (or "<cache>"), named as its kind: hashes,
/// their prefix folders and numbers made alike, so that "the m-th operation of a kind" names one operation however
/// the threads interleave.
[[nodiscard]] std::string KindOf(const std::string& operation);

/// The expression for the write faults' KVN_FAULT_MATCH that matches the operations of a kind.
[[nodiscard]] std::string PatternOf(const std::string& kind);

/// How many cases beyond the count of a run without a fault a sample of N cases may add, one case and all together:
/// N/Share of them in all, one at least and the rules' cap at most, so that CI's sample keeps its time. A whole sweep
/// (N of 0) is bound by neither, both 0: it tries every operation that it meets beyond the count but what a train
/// folds (see BeyondCases), which it tells.
struct Beyond {
    size_t PerCase = 0;
    size_t Cap = 0;
};
[[nodiscard]] Beyond BeyondBounds(size_t sample);

/// How a sweep tries a train (see BeyondCases), as the rules' train line says: how many operations at its last end
/// alone, and how many in a row from its first, as far as the runs go on along it.
struct TrainRule {
    size_t Ends = 0;
    size_t Depth = 0;
};
[[nodiscard]] TrainRule TrainBounds();

/// The cases that a sweep adds for the operations that its faulted runs met beyond the count of a run without a fault
/// (a retry, a repair, a file written again), which only a faulted run makes: after a case whose run met some, a case
/// that fails each of them too, once, after the case's own ("CASE then KIND#COUNT"), each operation added once, by the
/// first case that met it. Operations of one kind that a run met consecutive in number are one train (a retry that
/// goes on, a file locked again and again), known by its kind and its first: it adds its first and its last Ends (the
/// first beyond the count is the new path, the last where it ended), and a later train of that kind from that first
/// adds none, however far it went, but for a chain of refusals in a row: the case that refused the train's first is the
/// chain's tip, and a tip whose own run met the train again past the last it refused adds one that refuses the next
/// too ("CASE then KIND#5 then KIND#6"), which is the tip then, until Depth refused in a row; so that a retry refused
/// each time is tried to where the product gives up, and a train adds at most Depth + Ends cases however long, which
/// makes a sweep that ends though a product goes on for ever. What of a train no case refused alone is folded, told
/// with its count (see Folded). An added case's own run adds the same way, so that a whole sweep goes on until no case
/// meets a new train. Under bounds (a sample's) a case adds at most PerCase and all together at most Cap; what they
/// kept a case from adding is noted, and a later case that meets it may still add it.
class BeyondCases {
public:
    BeyondCases(Beyond bounds, std::string_view then);

    /// The cases to add after `whole`, whose run met `beyond` (each KIND#COUNT, in the order met).
    [[nodiscard]] std::vector<std::string> After(const std::string& whole, const std::vector<std::string>& beyond);

    /// What the last After folded, a line for each train of its run with operations that no case refused alone
    /// (but for an end that a sample's bounds left, which Left tells): "folded: KIND#FIRST to #LAST, not refused
    /// alone: " and each way with its count, "; " between them: "N inside it, refused only in a row if at all" (between
    /// the first and the last Ends of the train from that first that added its ends, within the chain's Depth from the
    /// first), "N inside it past a chain's depth of D" (there, further from the first), "N beyond #T, the last that a
    /// train from its first refused alone" (a train met again that went further than the one that added its ends).
    [[nodiscard]] const std::vector<std::string>& Folded() const { return m_Folded; }

    /// How many cases were added.
    [[nodiscard]] size_t Added() const { return m_Count; }

    /// What the bounds left untried: each operation that a case met and none added, once, in the order first met.
    [[nodiscard]] std::vector<std::string> Left() const;

private:
    /// Adds to Folded the line of the train of `kind` from `first` to `last` that the run met, where the train from
    /// that first whose ends were added (or this one, if none has yet) ended at `tried`.
    void Fold(const std::string& kind, uint64_t first, uint64_t last, uint64_t tried);

    /// The chain of refusals in a row along a train: how many its tip refused, the last of them, and the tip's case.
    struct Chain {
        size_t Refused = 0;
        uint64_t Last = 0;
        std::string Tip;
    };

    Beyond m_Bounds;
    std::string m_Then;
    TrainRule m_Train;
    size_t m_Count = 0;
    std::set<std::string> m_Added;
    /// Each train whose ends were added, by its kind and first: the last of the train that added them.
    std::map<std::string, uint64_t> m_Trains;
    /// The counts of the operations that a case refused alone (that were added), by their kind.
    std::map<std::string, std::set<uint64_t>> m_Alone;
    std::map<std::string, Chain> m_Chains;
    std::vector<std::string> m_Noted;
    std::set<std::string> m_NotedOnce;
    std::vector<std::string> m_Folded;
};

/// The damages of a kind of entry of the kept-files sweep ("data" for the data folder itself, "folder", "file"), by
/// their names, in the order in which the sweep lists its cases.
[[nodiscard]] std::vector<std::string> DamagesOf(std::string_view entry);

/// The name of the file that holds the device identifier, in the data folder.
[[nodiscard]] std::string IdentityFile();

/// Whether damaging the entry (its path from the data folder, "." for the folder itself) that way reaches the file
/// that holds the device identifier, the one case in which a start may make a new one.
[[nodiscard]] bool ReachesTheIdentity(const std::string& path, std::string_view damage);

/// Whether damaging the entry `path` (from the data folder, "." for the folder itself, "" for no damage) the way
/// `damage` may have lost the analytics record kept in `file`: any damage of its own file, and of a folder above it
/// those that take away what the folder held. A link keeps the records whole behind it, a folder's mode deletes none.
[[nodiscard]] bool MayLoseTheRecord(const std::string& path, std::string_view damage, const std::string& file);

/// Whether that damage of a folder takes its rights away and nothing else, so that every file below it is kept.
[[nodiscard]] bool RightsOnly(std::string_view damage);

/// Whether that damage of a file changes its bytes and nothing else, so that it leaves a file of no bytes as it was and
/// is not listed for one.
[[nodiscard]] bool BytesOnly(std::string_view damage);

/// Whether that damage of a file writes zeros over its bytes, so that it leaves a file of nothing but zeros as it was
/// and is not listed for one.
[[nodiscard]] bool WritesZeros(std::string_view damage);

/// How often an analytics record may reach its service: once, and where the end of a process cut its answer after
/// the service took it, up to Cut times.
struct Sends {
    int64_t Once = 0;
    int64_t Cut = 0;
};
[[nodiscard]] Sends SentAtMost();

/// Whether a file, by its path from the data folder, lies in a cache folder, whose files the client may let go.
[[nodiscard]] bool InACache(const std::string& path);

/// The files below a folder, by their paths from it, and each folder there (the folder itself too, as ".") that could
/// not be listed for another reason than its going: a judge that holds a folder to what it keeps cannot pass unseen
/// where it could not look. The walk stands a folder's files coming and going while a day writes there; it follows no
/// link to a folder, and counts a link to a file as a file.
struct Walk {
    std::set<std::string> Files;
    std::vector<std::string> Unread;
};
[[nodiscard]] Walk FilesBelow(const std::filesystem::path& folder);

/// The count that a sweep's cases are named by: the operations of a run without a fault, each "KIND#COUNT" in the
/// order met, and each that any such run met, beyond which an operation adds its case.
struct Count {
    std::vector<std::string> Kinds;
    std::set<std::string> Sound;
};
/// The count kept in `folder` for every shard and every later run of one build, as the soak names the folder (see
/// count_folder in scripts/sweeps.sh), so that they all list the same cases though each run's total differs by the
/// threads' pace; where none is whole there yet, it is made of `runs`: the operations of the run that met the most,
/// and each that any met. It is made once (see MadeOnce), and a shard started beside waits for it; an empty `folder`
/// keeps nothing and gives what `runs` make.
[[nodiscard]] Count KeptCount(const std::filesystem::path& folder, const std::vector<std::vector<std::string>>& runs);

} // namespace Testing::SweepRules
