/*
 * Answers a sweep's questions from the tab-separated rules in scripts/sweep-rules.tsv: which kind
 * an operation is of, which further cases to run, what a damage can reach, and which files lie
 * below a folder or in a cache. Lines reads the file again on each call, while the kind rules are
 * compiled once for the process. BeyondCases carries state from one call of After to the next:
 * each call takes the operations that a case's run met, groups them into trains of consecutive
 * numbers, and turns some into new cases. What it leaves out is told as folded, or noted for Left.
 * KeptCount shares one count among processes through MadeOnce.
 */
#include "support/main/SweepRules.h"

#include "support/main/Folders.h"
#include "support/main/Soak.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <stdexcept>

#include <fnmatch.h>

namespace Testing::SweepRules {

// Each line given back has lost the rule's name and holds at least one field, though that may be
// empty, so callers may take its front unasked. A line of the name alone is passed over, and a
// rule without lines throws, so that a mistyped name does not pass for an empty rule.
std::vector<std::vector<std::string>> Lines(std::string_view name) {
    const std::filesystem::path file = SourceDir() / "scripts" / "sweep-rules.tsv";
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("The sweeps' rules cannot be read from " + file.string());
    }
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        for (size_t start = 0;;) {
            const size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        if (fields.size() > 1 && fields.front() == name) {
            fields.erase(fields.begin());
            lines.push_back(std::move(fields));
        }
    }
    if (lines.empty()) {
        throw std::runtime_error("The sweeps' rules in " + file.string() + " have no line of " + std::string(name));
    }
    return lines;
}

namespace {

/// The rule's one line, with at least `fields` fields.
std::vector<std::string> OneLine(std::string_view name, size_t fields) {
    std::vector<std::vector<std::string>> lines = Lines(name);
    if (lines.size() != 1 || lines.front().size() < fields) {
        throw std::runtime_error("The sweeps' rule " + std::string(name) + " is one line of " + std::to_string(fields) +
                                 " fields");
    }
    return std::move(lines.front());
}

/// Each kind line: its token, its expression, and the literal on either side of it, if any; compiled once, what
/// names an operation's kind (the expression between its sides) and what finds the token in a kind, as a sweep names
/// the kinds of every operation that each of its runs met.
struct KindRule {
    std::string Token;
    std::string Expression;
    std::string Side;
    std::regex Names;
    std::regex Finds;
};
const std::vector<KindRule>& KindRules() {
    static const std::vector<KindRule> rules = [] {
        std::vector<KindRule> read;
        for (std::vector<std::string>& line : Lines("kind")) {
            // The side is optional: a line without it gets an empty one, and its expression then
            // matches anywhere.
            line.resize(3);
            read.push_back({.Token = line[0],
                            .Expression = line[1],
                            .Side = line[2],
                            .Names = std::regex(line[2] + line[1] + line[2], std::regex::extended),
                            .Finds = std::regex(line[0])});
        }
        return read;
    }();
    return rules;
}

} // namespace

std::string KindOf(const std::string& operation) {
    std::string kind = operation;
    // The rules work in the order of their lines, each on what the one before left. The match
    // takes in both sides, so they are written back: with token N, expression [0-9]+ and side "-",
    // "write a-12-b" becomes "write a-N-b".
    for (const KindRule& rule : KindRules()) {
        kind = std::regex_replace(kind, rule.Names, rule.Side + rule.Token + rule.Side);
    }
    return kind;
}

// The way back from KindOf: an anchored expression for the operations of a kind. Under a rule of
// token N and expression [0-9]+, "a-N.txt" gives "^a-[0-9]+\.txt$".
std::string PatternOf(const std::string& kind) {
    // Each character that an expression reads otherwise stands for itself.
    std::string pattern;
    for (const char each : kind) {
        if (std::string_view("[]\\.*^$+?(){}|").find(each) != std::string_view::npos) {
            pattern += '\\';
        }
        pattern += each;
    }
    // Must follow the escaping, which would else turn the brackets and signs of these expressions
    // into plain characters.
    for (const KindRule& rule : KindRules()) {
        pattern = std::regex_replace(pattern, rule.Finds, rule.Expression);
    }
    return "^" + pattern + "$";
}

Beyond BeyondBounds(size_t sample) {
    if (sample == 0) {
        return {};
    }
    const std::vector<std::string> line = OneLine("beyond", 3);
    // With fields 3, 40 and 10, a sample of 250 gives a cap of 25, one of 5 is raised from 0 to 1,
    // and one of 1000 is held to 40. A cap of 0 would mean no bounds to After. The inner max keeps
    // the upper limit from falling below the lower, which clamp does not allow.
    return {.PerCase = std::stoul(line[0]),
            .Cap = std::clamp<size_t>(sample / std::stoul(line[2]), 1, std::max<size_t>(1, std::stoul(line[1])))};
}

TrainRule TrainBounds() {
    const std::vector<std::string> line = OneLine("train", 2);
    const TrainRule rule{.Ends = std::stoul(line[0]), .Depth = std::stoul(line[1])};
    // After and Fold count on both being at least one: with Ends at zero After's jump would pass
    // over a train's last number, and with Depth at zero the reach in Fold would end before the
    // train's first.
    if (rule.Ends == 0 || rule.Depth == 0) {
        throw std::runtime_error(
            "The sweeps' rule train tries one operation at the last end of a train and a chain of one at least");
    }
    return rule;
}

BeyondCases::BeyondCases(Beyond bounds, std::string_view then)
    : m_Bounds(bounds), m_Then(then), m_Train(TrainBounds()) {}

namespace {

/// Operations of one kind, consecutive in number, as a run met them; an operation that names no count is a train of
/// its own.
struct Train {
    std::string Kind;
    bool Counted = false;
    uint64_t First = 0;
    uint64_t Last = 0;

    // Must give back the very text that the run reported, as After and TrainsOf look operations up
    // by it.
    [[nodiscard]] std::string Named(uint64_t count) const {
        return Counted ? Kind + "#" + std::to_string(count) : Kind;
    }
};

/// The trains of `beyond` (each KIND#COUNT), in the order in which their first operations were met.
std::vector<Train> TrainsOf(const std::vector<std::string>& beyond) {
    std::map<std::string, std::set<uint64_t>> counts;
    std::vector<Train> kinds;
    std::set<std::string> listed;
    for (const std::string& each : beyond) {
        const size_t mark = each.rfind('#');
        const std::string digits = mark == std::string::npos ? "" : each.substr(mark + 1);
        // At most 15 digits, so that stoull cannot overflow. A leading zero is refused because
        // "w#07" would come back from Named as "w#7" and not be found; such an operation stands as
        // a train of its own.
        const bool counted = !digits.empty() && digits.size() < 16 && digits.front() != '0' &&
                             std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
        const Train train{.Kind = counted ? each.substr(0, mark) : each, .Counted = counted};
        // The "#" in front keeps the counted kind "w" apart from an operation that is plainly
        // called "w".
        if (listed.insert((counted ? "#" : "") + train.Kind).second) {
            kinds.push_back(train);
        }
        if (counted) {
            counts[train.Kind].insert(std::stoull(digits));
        }
    }
    std::vector<Train> trains;
    for (const Train& kind : kinds) {
        if (!kind.Counted) {
            trains.push_back(kind);
            continue;
        }
        const size_t from = trains.size();
        for (const uint64_t count : counts.at(kind.Kind)) {
            // The set gives the counts in rising order and without repeats: 3, 4, 5 and 9 make the
            // trains 3 to 5 and 9 to 9. `from` keeps a train from joining on to the one of the
            // kind before.
            if (trains.size() > from && trains.back().Last + 1 == count) {
                trains.back().Last = count;
            } else {
                trains.push_back({.Kind = kind.Kind, .Counted = true, .First = count, .Last = count});
            }
        }
    }
    std::map<std::string, size_t> firstMet;
    for (size_t index = 0; index < beyond.size(); ++index) {
        firstMet.emplace(beyond[index], index);
    }
    // A train's place is that of its lowest number: for w#4, x#1, w#3 the train of x comes first,
    // as w#3 was met last.
    std::ranges::stable_sort(trains, {}, [&](const Train& train) { return firstMet.at(train.Named(train.First)); });
    return trains;
}

} // namespace

// `whole` is the case whose run met `beyond`. For each train the call first lengthens a chain that
// this case is the tip of, then tries the train's ends alone, then tells what was folded. Only the
// folded notes start afresh; the counts, chains and tried trains last as long as the object.
std::vector<std::string> BeyondCases::After(const std::string& whole, const std::vector<std::string>& beyond) {
    std::vector<std::string> cases;
    m_Folded.clear();
    // Adds "whole then operation" unless a sample's bounds keep it, which notes the operation untried (once, and not
    // one added alone).
    const auto add = [&](const std::string& operation) {
        // A cap of zero lifts both bounds. PerCase limits the cases of this one call, Cap those of
        // all calls together.
        if (m_Bounds.Cap > 0 && (m_Count >= m_Bounds.Cap || cases.size() >= m_Bounds.PerCase)) {
            if (!m_Added.contains(operation) && m_NotedOnce.insert(operation).second) {
                m_Noted.push_back(operation);
            }
            return false;
        }
        ++m_Count;
        cases.push_back(whole + m_Then + operation);
        return true;
    };
    for (const Train& train : TrainsOf(beyond)) {
        const std::string from = train.Named(train.First);
        // The chain's tip, whose own run met the train past the last it refused, adds one that refuses the next too.
        if (const auto chain = m_Chains.find(from); chain != m_Chains.end() && chain->second.Tip == whole &&
                                                    chain->second.Last < train.Last &&
                                                    chain->second.Refused < m_Train.Depth) {
            const std::string next = train.Named(chain->second.Last + 1);
            if (add(next)) {
                chain->second = {
                    .Refused = chain->second.Refused + 1, .Last = chain->second.Last + 1, .Tip = cases.back()};
            }
        }
        // The ends are tried once for each first operation. A later train from the same first that
        // runs further adds no new ends; Fold counts its surplus.
        if (!m_Trains.contains(from)) {
            bool tried = true;
            for (uint64_t count = train.First; count <= train.Last; ++count) {
                if (count > train.First && train.Last - count >= m_Train.Ends) {
                    // Jumps to just before the last Ends numbers, and the loop's step lands on the
                    // first of them. With Ends at 2, a train of 1 to 10 tries 1, 9 and 10, and one
                    // of 1 to 3 tries all three.
                    count = train.Last - m_Train.Ends;
                    continue;
                }
                const std::string each = train.Named(count);
                if (m_Added.contains(each)) {
                    continue;
                }
                if (!add(each)) {
                    // A train that the bounds cut short is not marked as tried, so a later run
                    // that meets it takes up the rest; what was already added is passed over
                    // above.
                    tried = false;
                    continue;
                }
                // Only operations refused alone are entered here; those that a chain adds are not,
                // as they are refused along with others.
                m_Added.insert(each);
                if (train.Counted) {
                    m_Alone[train.Kind].insert(count);
                    if (count == train.First) {
                        m_Chains[from] = {.Refused = 1, .Last = count, .Tip = cases.back()};
                    }
                }
            }
            if (tried) {
                m_Trains.emplace(from, train.Last);
            }
        }
        if (train.Counted) {
            Fold(train.Kind, train.First, train.Last, m_Trains.contains(from) ? m_Trains.at(from) : train.Last);
        }
    }
    return cases;
}

void BeyondCases::Fold(const std::string& kind, uint64_t first, uint64_t last, uint64_t tried) {
    // Those between the first and the last Ends of the train that refused its ends, within the chain's reach from its
    // first or past it, and those past that train's last: each range less what a case refused alone.
    const uint64_t reach = first + m_Train.Depth - 1;
    // For a train 1 to 10 with Ends 2, Depth 3, and 1, 9 and 10 refused alone, reach is 3 and
    // inside is 8: 2 operations (2 and 3) lie within the chain's reach and 5 (4 to 8) past it. If
    // a later run meets 1 to 12, two more lie beyond #10.
    const uint64_t inside = std::min(last, tried >= m_Train.Ends ? tried - m_Train.Ends : 0);
    const std::set<uint64_t>& alone = m_Alone[kind];
    const auto unrefused = [&](uint64_t from, uint64_t to) -> uint64_t {
        // An empty range is met often, and the unsigned difference below would wrap round for it.
        if (from > to) {
            return 0;
        }
        return to - from + 1 - static_cast<uint64_t>(std::distance(alone.lower_bound(from), alone.upper_bound(to)));
    };
    std::string parts;
    const auto part = [&](uint64_t count, const std::string& how) {
        if (count > 0) {
            parts += fmt::format("{}{} {}", parts.empty() ? "" : "; ", count, how);
        }
    };
    part(unrefused(first + 1, std::min(inside, reach)), "inside it, refused only in a row if at all");
    part(unrefused(reach + 1, inside), fmt::format("inside it past a chain's depth of {}", m_Train.Depth));
    part(unrefused(tried + 1, last),
         fmt::format("beyond #{}, the last that a train from its first refused alone", tried));
    if (!parts.empty()) {
        m_Folded.push_back(fmt::format("folded: {}#{} to #{}, not refused alone: {}", kind, first, last, parts));
    }
}

std::vector<std::string> BeyondCases::Left() const {
    std::vector<std::string> left;
    // An operation noted when the bounds were full for one case may have been added alone after a
    // later one, so it is checked again here.
    std::ranges::copy_if(m_Noted, std::back_inserter(left),
                         [&](const std::string& each) { return !m_Added.contains(each); });
    return left;
}

std::vector<std::string> DamagesOf(std::string_view entry) {
    for (const std::vector<std::string>& line : Lines("damage")) {
        if (line.front() == entry) {
            // The first line for the entry decides. One that lists nothing gives an empty answer,
            // while an entry without a line throws.
            return {line.begin() + 1, line.end()};
        }
    }
    throw std::runtime_error("The sweeps' rules name no damages of a " + std::string(entry));
}

std::string IdentityFile() {
    return OneLine("identity", 1).front();
}

bool ReachesTheIdentity(const std::string& path, std::string_view damage) {
    const std::vector<std::string> line = OneLine("identity", 1);
    const std::string& file = line.front();
    // A prefix is enough, so a path that goes on after the file's own name counts too, whatever
    // the damage.
    if (path.starts_with(file)) {
        return true;
    }
    // A folder above the file counts only with the damages listed after it in the rule. The slash
    // keeps "a" from passing for a parent of "ab/id"; "." stands for the whole tree.
    return (path == "." || file.starts_with(path + "/")) &&
           std::find(line.begin() + 1, line.end(), damage) != line.end();
}

namespace {

/// Whether the rule's one line names the damage.
bool Names(std::string_view rule, std::string_view damage) {
    const std::vector<std::string> line = OneLine(rule, 1);
    return std::ranges::find(line, damage) != line.end();
}

} // namespace

bool MayLoseTheRecord(const std::string& path, std::string_view damage, const std::string& file) {
    if (path.empty()) {
        return false;
    }
    // Any damage to the file itself may lose the record; one to a folder above it must be named by
    // the rule "records".
    if (file == path) {
        return true;
    }
    return (path == "." || file.starts_with(path + "/")) && Names("records", damage);
}

bool RightsOnly(std::string_view damage) {
    return Names("rights", damage);
}

bool BytesOnly(std::string_view damage) {
    return Names("bytes", damage);
}

bool WritesZeros(std::string_view damage) {
    return Names("zeros", damage);
}

Sends SentAtMost() {
    const std::vector<std::string> line = OneLine("sent", 2);
    return {.Once = std::stoll(line[0]), .Cut = std::stoll(line[1])};
}

Walk FilesBelow(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    Walk walk;
    std::vector<fs::path> folders{"."};
    while (!folders.empty()) {
        const fs::path below = std::move(folders.back());
        folders.pop_back();
        std::error_code error;
        fs::directory_iterator it(folder / below, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            // Paths are kept relative to `folder`, and normalizing drops the leading "./" that the
            // starting point brings.
            const fs::path path = (below / it->path().filename()).lexically_normal();
            std::error_code gone;
            // The link test comes first because is_directory follows links: a link to a folder is
            // never entered, so a loop of links cannot trap the walk. A link to a regular file is
            // listed as a file, and an entry that has gone by now is passed over.
            if (it->is_symlink(gone) || !it->is_directory(gone)) {
                if (it->is_regular_file(gone)) {
                    walk.Files.insert(path.string());
                }
            } else {
                folders.push_back(path);
            }
        }
        // A folder that went while it was listed held nothing that is kept; any other error is a look not taken.
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
            walk.Unread.push_back(below.string());
        }
    }
    std::ranges::sort(walk.Unread);
    return walk;
}

bool InACache(const std::string& path) {
    return std::ranges::any_of(Lines("cache"), [&](const std::vector<std::string>& line) {
        // A folder and all below it: the pattern is matched against as many parts of the path as it has.
        const std::string& folder = line.front();
        const auto parts = static_cast<size_t>(std::ranges::count(folder, '/')) + 1;
        size_t end = std::string::npos;
        for (size_t part = 0, from = 0; part < parts; ++part, from = end + 1) {
            if (end = path.find('/', from); end == std::string::npos) {
                return false;
            }
        }
        return fnmatch(folder.c_str(), path.substr(0, end).c_str(), FNM_PATHNAME | FNM_CASEFOLD) == 0;
    });
}

namespace {

std::vector<std::string> LinesOf(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void WriteLines(const std::filesystem::path& file, const auto& lines) {
    std::ofstream out(file);
    for (const std::string& line : lines) {
        out << line << "\n";
    }
    // The flush brings out a failed open as well as a failed write. Under MadeOnce the throw
    // discards the fresh folder, so no half-written count is kept.
    if (!out.flush()) {
        throw std::runtime_error("The sweep's count cannot be written to " + file.string());
    }
}

} // namespace

Count KeptCount(const std::filesystem::path& folder, const std::vector<std::vector<std::string>>& runs) {
    Count made;
    for (const std::vector<std::string>& run : runs) {
        // The kinds are those of the longest run, the first of them on a tie, while the sound ones
        // are gathered from all runs.
        if (run.size() > made.Kinds.size()) {
            made.Kinds = run;
        }
        made.Sound.insert(run.begin(), run.end());
    }
    if (folder.empty()) {
        return made;
    }
    MadeOnce(folder, [&](const std::filesystem::path& fresh) {
        WriteLines(fresh / "kinds", made.Kinds);
        WriteLines(fresh / "sound", made.Sound);
    });
    // Read back even when another process made the folder from runs of its own, so that all who
    // share it work from the same count and not each from its own.
    Count kept{LinesOf(folder / "kinds"), {}};
    const std::vector<std::string> sound = LinesOf(folder / "sound");
    kept.Sound.insert(sound.begin(), sound.end());
    return kept;
}

} // namespace Testing::SweepRules
