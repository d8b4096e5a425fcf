// Preloaded into a program under test (LD_PRELOAD), it fails one of the program's writes, or all of them from one on,
// the way a full or failing disk does, or kills the program there. It counts every operation that a full disk can
// refuse, each named by its kind: "open" (a file opened to be written or made), "write" (write, pwrite, writev and
// fwrite, a copy into a descriptor by copy_file_range or sendfile, and space taken for a file by fallocate or
// posix_fallocate), "truncate" (ftruncate, and truncate by path), "sync" (fsync, fdatasync), "rename", "link" (a new
// name made for a file, by link, linkat, symlink or symlinkat, named by its new name: a name made, as a rename makes
// one, but where the old one stays) and "mkdir" (a folder made). Only those under one folder count, so that the log,
// sockets and pipes do not. In a mode of its own it counts the program's lock calls
// instead, and fails one the way a file system that cannot lock, a lock another holds or a failing disk does; in
// another it counts the removals of files, and refuses one the way a folder whose rights are not the program's does.
//
//   KVN_FAULT_OPS    writes (the default), locks or removes: the lock calls alone count, "flock" (flock(2) taking a
//                    lock), "lock" (fcntl(2) taking a byte-range lock, F_SETLK, F_SETLKW, F_OFD_SETLK or
//                    F_OFD_SETLKW) and "unlock" (either letting one go), the database library's through its own table
//                    of calls too; or the removals of a file alone, "unlink" (unlink, unlinkat and remove(3) of a
//                    file, which std::filesystem::remove uses; a folder's removal is not counted)
//
//   KVN_FAULT_ROOT   the folders whose operations count (absolute, separated by ':'); nothing is failed without it
//   KVN_FAULT_AT     which operation is the first to fail, from 1
//   KVN_FAULT_MATCH  an extended regular expression: only operations whose "<operation> <path>" it matches count,
//                    with the path written from "<data>" for the first folder of KVN_FAULT_ROOT and from "<name>",
//                    its last part, for each other ("<cache>"), so that "the third write of a record" names one
//                    operation however the program's threads interleave
//   KVN_FAULT_MODE   once (the default): that one alone; until: that one and every later one, of any kind, until the
//                    file KVN_FAULT_CUE exists; kill: the program is killed as that operation starts; once-kill:
//                    that one fails once, and the program is killed as the next operation on its path, or the next
//                    that KVN_FAULT_MATCH matches (a new name of its kind), starts, so that no retry of it lands and
//                    the next start finds what the refusal left, logged as "retry <operation> <path> killed"; quit: the
//                    program is sent SIGTERM as that operation starts, and the operation goes on, so that its
//                    graceful quit runs while the writes around it are half done; list: none fails, and each from
//                    that one on is logged as "met"; pause: that one waits, logged as "paused", until the file
//                    KVN_FAULT_CUE exists, and then goes on unfailed, so that a moment of a run can be held while
//                    something else is done
//   KVN_FAULT_ERROR  ENOSPC (the default), EIO, for a lock ENOLCK, EOPNOTSUPP or EAGAIN, for a removal EACCES (the
//                    default of the removes) or EPERM
//   KVN_FAULT_LOG    a file that gets a line for each operation failed, killed or quit at,
//                    "<n> <operation> <path> failed" (or "killed", "quit"), and as the program exits the count of
//                    operations it met, "total <n>"
//   KVN_FAULT_THEN   more operations to fail once each, as a run whose first fault took another path meets them (a
//                    retry, a repair): lines "<m> <expression>", the m-th operation that the expression matches as
//                    KVN_FAULT_MATCH does, counted apart; each is logged as "then <operation> <path> failed"
//   KVN_FAULT_TRACE  a file that gets "<n> <operation> <path> met" for every operation under KVN_FAULT_ROOT, matched
//                    or not, n counting them all, as mode list logs them: what a faulted run met, retries included
//
// A process is one run however often it execs itself, as a game that starts itself again does: what it has counted goes
// with it (in KVN_FAULT_CARRIED, through execve, execv, execvp, execvpe and fexecve), so that the new program counts
// on from there, and an operation failed once, or a further one, is not failed again because the count began anew.
// The counts go with a digest of the KVN_FAULT_* settings, and the new program takes them only where its own settings
// are the same (a caller that passes an environment of its own may set others: that program's run is another, and
// counts from 1) and the carried text reads whole. What goes is what was counted as the exec began: an operation that
// another thread counts between then and the exec is not among it, and its number is given again to the new program's
// next operation. That is accepted, as the game's client execs itself from its main thread as it ends, no other
// thread writing then.
//
// A mode, family or error that names none of those above ends the program as it starts, before any code of its own,
// with status 2 and a line on its standard error that says which setting it was.
//
// Nothing in the framework knows of it: the program's calls into the C library meet it first. It stands in front of
// the C library rather than in the framework's own file layer, so that it sees every write of the process, those of
// the libraries that write for themselves (the database, the HTTP cache, the log) too, and the product carries no
// hook for tests, and a later change that writes another way (a copy, a resize or a link made through the standard
// library's file system calls) is counted without a word here. What it leaves out: a close that fails (where a network
// file system tells a write's failure late), writes through a mapped file, which the framework does not use, and
// system calls made directly rather than through the C library (the C library's own copy_file_range or sendfile
// counts; a raw syscall(2) does not).

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <regex.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum class Mode { Once, Until, Kill, OnceKill, Quit, List, Pause };

/// The kind of operations that count: KVN_FAULT_OPS.
enum class Family { Writes, Locks, Removes };

/// A folder whose operations count, and the name that a matched path is written from.
struct Root {
    std::string Path;
    std::string Name;
};

/// One more operation to fail once: the At-th that Match matches.
struct Then {
    long At = 0;
    regex_t Match{};
    std::atomic<long> Count{0};
};

struct Settings {
    std::vector<Root> Roots;
    std::vector<Then*> Thens;
    std::string Trace;
    long At = 0;
    /// Which operations count.
    Family Counted = Family::Writes;
    Mode How = Mode::Once;
    int Error = ENOSPC;
    std::string Cue;
    std::string Log;
    bool Matching = false;
    regex_t Match{};
    /// A line for each setting whose value names nothing known.
    std::string Mistyped;
    /// A digest of every KVN_FAULT_* setting but the carried counts, which the counts carried through an exec name.
    std::string Digest;
};

/// The environment variable that hands what this process has counted to the program it becomes (see Carried).
constexpr const char* CarriedName = "KVN_FAULT_CARRIED";

/// FNV-1a of the KVN_FAULT_* entries of the environment, sorted, but the carried counts, in hexadecimal.
std::string DigestOfTheSettings() {
    const std::string carried = std::string(CarriedName) + "=";
    std::vector<std::string> entries;
    for (char** each = environ; each != nullptr && *each != nullptr; ++each) {
        if (std::strncmp(*each, "KVN_FAULT_", 10) == 0 && std::strncmp(*each, carried.c_str(), carried.size()) != 0) {
            entries.emplace_back(*each);
        }
    }
    std::sort(entries.begin(), entries.end());
    uint64_t hash = 14695981039346656037ULL;
    for (const std::string& entry : entries) {
        // Each entry ends with a byte that none holds, so that the list cannot be read another way.
        for (const char byte : entry + '\0') {
            hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Never destroyed: the operations of the program's own exit, and the count noted after it, still read them.
const Settings& Read() {
    static const Settings& s_Settings = *[] {
        auto* made = new Settings;
        Settings& settings = *made;
        const auto text = [](const char* name) {
            const char* value = std::getenv(name);
            return std::string(value != nullptr ? value : "");
        };
        const std::string roots = text("KVN_FAULT_ROOT");
        for (size_t start = 0; start <= roots.size();) {
            const size_t end = std::min(roots.find(':', start), roots.size());
            std::string path = roots.substr(start, end - start);
            while (path.size() > 1 && path.back() == '/') {
                path.pop_back();
            }
            if (!path.empty()) {
                const std::string name = path.substr(path.rfind('/') + 1);
                settings.Roots.push_back({path, settings.Roots.empty() ? "<data>" : "<" + name + ">"});
            }
            start = end + 1;
        }
        settings.At = std::strtol(text("KVN_FAULT_AT").c_str(), nullptr, 10);
        // A setting left out takes its default; one that names nothing known is refused (see RefuseMistyped), so that
        // a run never goes on with another fault than the one asked for.
        const auto choose = [&](const char* name, const auto& known, auto fallback) {
            const std::string value = text(name);
            if (value.empty()) {
                return fallback;
            }
            for (const auto& [word, meaning] : known) {
                if (value == word) {
                    return meaning;
                }
            }
            settings.Mistyped += std::string(name) + "=" + value + " names none of";
            for (const auto& each : known) {
                settings.Mistyped += std::string(" ") + each.first;
            }
            settings.Mistyped += "\n";
            return fallback;
        };
        settings.How = choose("KVN_FAULT_MODE",
                              std::initializer_list<std::pair<const char*, Mode>>{{"once", Mode::Once},
                                                                                  {"until", Mode::Until},
                                                                                  {"kill", Mode::Kill},
                                                                                  {"once-kill", Mode::OnceKill},
                                                                                  {"quit", Mode::Quit},
                                                                                  {"list", Mode::List},
                                                                                  {"pause", Mode::Pause}},
                              Mode::Once);
        settings.Counted =
            choose("KVN_FAULT_OPS",
                   std::initializer_list<std::pair<const char*, Family>>{
                       {"writes", Family::Writes}, {"locks", Family::Locks}, {"removes", Family::Removes}},
                   Family::Writes);
        settings.Error = choose("KVN_FAULT_ERROR",
                                std::initializer_list<std::pair<const char*, int>>{{"ENOSPC", ENOSPC},
                                                                                   {"EIO", EIO},
                                                                                   {"ENOLCK", ENOLCK},
                                                                                   {"EOPNOTSUPP", EOPNOTSUPP},
                                                                                   {"EAGAIN", EAGAIN},
                                                                                   {"EACCES", EACCES},
                                                                                   {"EPERM", EPERM}},
                                // A refused removal is mostly a folder's rights.
                                settings.Counted == Family::Removes ? EACCES : ENOSPC);
        settings.Cue = text("KVN_FAULT_CUE");
        settings.Log = text("KVN_FAULT_LOG");
        settings.Trace = text("KVN_FAULT_TRACE");
        settings.Digest = DigestOfTheSettings();
        const std::string thens = text("KVN_FAULT_THEN");
        for (size_t start = 0; start < thens.size();) {
            const size_t end = std::min(thens.find('\n', start), thens.size());
            const std::string line = thens.substr(start, end - start);
            start = end + 1;
            const size_t space = line.find(' ');
            if (space == std::string::npos) {
                continue;
            }
            auto* then = new Then;
            then->At = std::strtol(line.substr(0, space).c_str(), nullptr, 10);
            // As for KVN_FAULT_MATCH, an expression that does not compile fails nothing.
            if (then->At <= 0 || regcomp(&then->Match, line.substr(space + 1).c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
                delete then;
                continue;
            }
            settings.Thens.push_back(then);
        }
        if (const std::string match = text("KVN_FAULT_MATCH"); !match.empty()) {
            // An expression that does not compile matches nothing, so that no operation fails where none was meant.
            settings.Matching = true;
            if (regcomp(&settings.Match, match.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
                settings.At = 0;
            }
        }
        return made;
    }();
    return s_Settings;
}

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::atomic<long> s_Count{0};

/// The folder of KVN_FAULT_ROOT that holds the path; none where no operation on it counts.
const Root* Under(const std::string& path) {
    for (const Root& root : Read().Roots) {
        if (path.compare(0, root.Path.size(), root.Path) == 0 &&
            (path.size() == root.Path.size() || path[root.Path.size()] == '/')) {
            return &root;
        }
    }
    return nullptr;
}

std::string Absolute(const char* path) {
    if (path == nullptr) {
        return "";
    }
    if (path[0] == '/') {
        return path;
    }
    char folder[4096];
    return getcwd(folder, sizeof folder) != nullptr ? std::string(folder) + "/" + path : path;
}

std::string PathOf(int descriptor);

/// A path given relative to an open folder, as the *at calls take it.
std::string AtPath(int folder, const char* path) {
    return path != nullptr && path[0] != '/' && folder != AT_FDCWD ? PathOf(folder) + "/" + path : Absolute(path);
}

std::string PathOf(int descriptor) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
}

/// Appends a line to a log file, past this file's own counting.
void AppendTo(const std::string& file, const std::string& line) {
    if (file.empty()) {
        return;
    }
    using Open = int (*)(const char*, int, ...);
    using Write = ssize_t (*)(int, const void*, size_t);
    static const auto s_Open = Next<Open>("open");
    static const auto s_Write = Next<Write>("write");
    const int log = s_Open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (log >= 0) {
        [[maybe_unused]] const ssize_t written = s_Write(log, line.data(), line.size());
        close(log);
    }
}

void AppendToLog(const std::string& line) {
    AppendTo(Read().Log, line);
}

std::atomic<long> s_Traced{0};

void Note(long count, const char* operation, const std::string& path, const char* outcome) {
    AppendToLog(std::to_string(count) + " " + operation + " " + path + " " + outcome + "\n");
}

/// Fails an operation that KVN_FAULT_THEN names.
bool FailThen(const char* operation, const std::string& path) {
    AppendToLog(std::string("then ") + operation + " " + path + " failed\n");
    errno = Read().Error;
    return true;
}

/// The path of the operation that mode once-kill refused, once it has: the next operation on it, or of its kind, is
/// the retry, which the process dies at. Written once, before the flag says so.
char s_Refused[4096];
std::atomic<bool> s_HasRefused{false};

/// A disk full from one operation on (mode until) refuses every later one, of whatever kind, until the cue.
std::atomic<bool> s_Full{false};

void RefusedOnce(const std::string& path) {
    std::snprintf(s_Refused, sizeof s_Refused, "%s", path.c_str());
    s_HasRefused = true;
}

void KillAtTheRetry(const char* operation, const std::string& path, bool sameKind) {
    if (s_HasRefused && (sameKind || path == s_Refused)) {
        AppendToLog(std::string("retry ") + operation + " " + path + " killed\n");
        raise(SIGKILL);
    }
}

/// Holds the calling thread until the cue exists, which whoever asked for the pause makes.
void PauseUntilTheCue() {
    const std::string& cue = Read().Cue;
    for (struct stat made{}; !cue.empty() && stat(cue.c_str(), &made) != 0;) {
        const timespec step{0, 10'000'000};
        nanosleep(&step, nullptr);
    }
}

/// Whether the operation on `path`, of the family given, is to fail; kills the process where it is to die. Only the
/// family that KVN_FAULT_OPS names counts.
bool Fails(const char* operation, const std::string& path, Family family = Family::Writes) {
    const Settings& settings = Read();
    const Root* root = Under(path);
    if (settings.At <= 0 || root == nullptr || family != settings.Counted) {
        return false;
    }
    if (!settings.Trace.empty()) {
        AppendTo(settings.Trace, std::to_string(++s_Traced) + " " + operation + " " + path + " met\n");
    }
    const std::string named = std::string(operation) + " " + root->Name + path.substr(root->Path.size());
    // Each further operation to fail counts its own matches, whatever the first fault does with this one.
    bool then = false;
    for (Then* each : settings.Thens) {
        if (regexec(&each->Match, named.c_str(), 0, nullptr, 0) == 0 && ++each->Count == each->At) {
            then = true;
        }
    }
    const bool matches = !settings.Matching || regexec(&settings.Match, named.c_str(), 0, nullptr, 0) == 0;
    if (settings.How == Mode::OnceKill) {
        // Without an expression every operation would be of its kind: only its path tells the retry then.
        KillAtTheRetry(operation, path, settings.Matching && matches);
    }
    if (!s_Full && !matches) {
        return then && FailThen(operation, path);
    }
    const long count = ++s_Count;
    if (count < settings.At) {
        return then && FailThen(operation, path);
    }
    switch (settings.How) {
    case Mode::List:
        Note(count, operation, path, "met");
        return then && FailThen(operation, path);
    case Mode::Pause:
        if (count == settings.At) {
            Note(count, operation, path, "paused");
            PauseUntilTheCue();
        }
        return then && FailThen(operation, path);
    case Mode::Kill:
        if (count == settings.At) {
            Note(count, operation, path, "killed");
            raise(SIGKILL);
        }
        return then && FailThen(operation, path);
    case Mode::Quit:
        // To the process, not this thread: whichever thread the program keeps for its signals takes it, as it takes
        // a quit that the system asks for.
        if (count == settings.At) {
            Note(count, operation, path, "quit");
            kill(getpid(), SIGTERM);
        }
        return then && FailThen(operation, path);
    case Mode::Once:
    case Mode::OnceKill:
        if (count != settings.At) {
            return then && FailThen(operation, path);
        }
        break;
    case Mode::Until:
        s_Full = true;
        if (struct stat cue; !settings.Cue.empty() && stat(settings.Cue.c_str(), &cue) == 0) {
            return then && FailThen(operation, path);
        }
        break;
    }
    if (settings.How == Mode::OnceKill) {
        RefusedOnce(path);
    }
    Note(count, operation, path, "failed");
    errno = settings.Error;
    return true;
}

/// Whether an fcntl(2) command takes or lets go a lock, and which: "lock", "unlock", or null for any other command.
const char* LockCall(int command, const void* argument) {
    switch (command) {
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
#if F_SETLK64 != F_SETLK
    // A 32-bit library built for large files names the 64-bit commands, whose lock is a flock64: its type comes first
    // as in a flock.
    case F_SETLK64:
    case F_SETLKW64:
#endif
        return argument != nullptr && static_cast<const struct flock*>(argument)->l_type == F_UNLCK ? "unlock" : "lock";
    default:
        return nullptr;
    }
}

/// Whether an fcntl(2) call on the descriptor is a lock call to fail.
bool LockFails(int descriptor, int command, const void* argument) {
    const char* operation = LockCall(command, argument);
    return operation != nullptr && Fails(operation, PathOf(descriptor), Family::Locks);
}

bool Writes(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

bool Writes(const char* mode) {
    return mode != nullptr && std::strpbrk(mode, "wa+") != nullptr;
}

/// A mistyped setting ends the program before any of its own code runs, saying which, with status 2: run on with a
/// default in its place, it would meet another fault than the one asked for and be judged as if it had met that one.
__attribute__((constructor)) void RefuseMistyped() {
    const std::string& mistyped = Read().Mistyped;
    if (mistyped.empty()) {
        return;
    }
    const std::string told = "the write faults refuse their settings: " + mistyped;
    using Write = ssize_t (*)(int, const void*, size_t);
    [[maybe_unused]] const ssize_t written = Next<Write>("write")(STDERR_FILENO, told.data(), told.size());
    _exit(2);
}

/// What the process has counted, as the program that an exec makes of it reads it back (see TakeCarried): the digest
/// of the settings it counted under, the operations, those traced, whether the disk is full, each further operation's
/// matches, and the path that mode once-kill refused, last, as it may hold spaces.
std::string CountedSoFar() {
    std::string counted = Read().Digest + " " + std::to_string(s_Count.load()) + " " + std::to_string(s_Traced.load()) +
                          " " + (s_Full ? "1" : "0") + " " + std::to_string(Read().Thens.size());
    for (const Then* then : Read().Thens) {
        counted += " " + std::to_string(then->Count.load());
    }
    counted += s_HasRefused ? std::string(" 1 ") + s_Refused : std::string(" 0");
    return counted;
}

/// What an exec carried, as CountedSoFar wrote it.
struct CarriedCounts {
    long Count = 0;
    long Traced = 0;
    bool Full = false;
    std::vector<long> Thens;
    bool HasRefused = false;
    std::string Refused;
};

/// Reads the whole of `text` into `counts`: false, and nothing to take, where any of it does not read as CountedSoFar
/// writes it, or it was counted under other settings than these.
bool ReadCarried(const std::string& text, const Settings& settings, CarriedCounts& counts) {
    size_t at = 0;
    // The next field, after the space that ends the one before.
    const auto field = [&](std::string& word) {
        if (at > 0) {
            if (at >= text.size() || text[at] != ' ') {
                return false;
            }
            ++at;
        }
        const size_t end = std::min(text.find(' ', at), text.size());
        word = text.substr(at, end - at);
        at = end;
        return !word.empty();
    };
    const auto number = [&](long& value) {
        std::string word;
        // Of at most 18 digits, which a long holds.
        if (!field(word) || word.size() > 18 || word.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        value = std::strtol(word.c_str(), nullptr, 10);
        return true;
    };
    std::string digest;
    long full = 0;
    long thens = 0;
    long refused = 0;
    if (!field(digest) || digest != settings.Digest || !number(counts.Count) || !number(counts.Traced) ||
        !number(full) || full > 1 || !number(thens) || thens != static_cast<long>(settings.Thens.size())) {
        return false;
    }
    counts.Full = full == 1;
    counts.Thens.resize(static_cast<size_t>(thens));
    for (long& each : counts.Thens) {
        if (!number(each)) {
            return false;
        }
    }
    if (!number(refused) || refused > 1) {
        return false;
    }
    counts.HasRefused = refused == 1;
    if (!counts.HasRefused) {
        return at == text.size();
    }
    // The path, last, may hold spaces.
    if (at + 1 >= text.size() || text[at] != ' ') {
        return false;
    }
    counts.Refused = text.substr(at + 1);
    return counts.Refused.size() < sizeof s_Refused;
}

/// An exec ends none of the run: the process goes on as another program (a game that starts itself again does so),
/// and the disk it writes to has not changed. So that the new program does not count from 1 again, meeting a fault
/// that the run met once a second time, the counts go with it. Read as this library is loaded, before the program's
/// own code runs, and taken out of the environment, so that only an exec that this library saw hands counts on; added
/// to what this program counted before (another library's constructor may write), and taken only whole and only
/// where the settings are those the counts were made under.
__attribute__((constructor)) void TakeCarried() {
    const char* carried = std::getenv(CarriedName);
    if (carried == nullptr) {
        return;
    }
    const std::string text = carried;
    unsetenv(CarriedName);
    const Settings& settings = Read();
    CarriedCounts counts;
    if (!ReadCarried(text, settings, counts)) {
        return;
    }
    s_Count += counts.Count;
    s_Traced += counts.Traced;
    if (counts.Full) {
        s_Full = true;
    }
    for (size_t each = 0; each < counts.Thens.size(); ++each) {
        settings.Thens[each]->Count += counts.Thens[each];
    }
    if (counts.HasRefused) {
        RefusedOnce(counts.Refused);
    }
}

/// The environment `environment` with what this process has counted so far in CarriedName, in place of any value it
/// had; `storage` keeps the added entry.
std::vector<char*> Carried(char* const* environment, std::string& storage) {
    std::vector<char*> entries;
    const std::string prefix = std::string(CarriedName) + "=";
    for (char* const* each = environment; each != nullptr && *each != nullptr; ++each) {
        if (std::strncmp(*each, prefix.c_str(), prefix.size()) != 0) {
            entries.push_back(*each);
        }
    }
    if (Read().At > 0) {
        storage = prefix + CountedSoFar();
        entries.push_back(storage.data());
    }
    entries.push_back(nullptr);
    return entries;
}

/// Runs `exec` with the environment `environment` and the counts so far; where the exec fails, the error it told is
/// still errno once what was made for it is let go.
template <class Exec>
int ExecCarrying(char* const* environment, const Exec& exec) {
    int result = 0;
    int error = 0;
    {
        std::string storage;
        const std::vector<char*> entries = Carried(environment, storage);
        result = exec(entries.data());
        error = errno;
    }
    errno = error;
    return result;
}

/// So that a run without a fault tells how many operations a sweep can fail.
__attribute__((destructor)) void NoteTotal() {
    if (Read().At > 0) {
        AppendToLog("total " + std::to_string(s_Count.load()) + "\n");
    }
}

} // namespace

extern "C" {

#define KVN_NEXT(name, type) static const auto s_Next = Next<type>(name)
// The mode that an open which may make a file passes after its flags.
#define KVN_MODE(flags)                                                                                                \
    va_list arguments;                                                                                                 \
    va_start(arguments, flags);                                                                                        \
    const mode_t mode = ((flags) & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(arguments, mode_t) : 0;                        \
    va_end(arguments)

int open(const char* path, int flags, ...) {
    using Function = int (*)(const char*, int, ...);
    KVN_NEXT("open", Function);
    KVN_MODE(flags);
    return Writes(flags) && Fails("open", Absolute(path)) ? -1 : s_Next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    using Function = int (*)(const char*, int, ...);
    KVN_NEXT("open64", Function);
    KVN_MODE(flags);
    return Writes(flags) && Fails("open", Absolute(path)) ? -1 : s_Next(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    using Function = int (*)(int, const char*, int, ...);
    KVN_NEXT("openat", Function);
    KVN_MODE(flags);
    return Writes(flags) && Fails("open", AtPath(folder, path)) ? -1 : s_Next(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    using Function = int (*)(int, const char*, int, ...);
    KVN_NEXT("openat64", Function);
    KVN_MODE(flags);
    return Writes(flags) && Fails("open", AtPath(folder, path)) ? -1 : s_Next(folder, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
    using Function = FILE* (*)(const char*, const char*);
    KVN_NEXT("fopen", Function);
    if (Writes(mode) && Fails("open", Absolute(path))) {
        return nullptr;
    }
    return s_Next(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    using Function = FILE* (*)(const char*, const char*);
    KVN_NEXT("fopen64", Function);
    if (Writes(mode) && Fails("open", Absolute(path))) {
        return nullptr;
    }
    return s_Next(path, mode);
}

ssize_t write(int descriptor, const void* bytes, size_t count) {
    using Function = ssize_t (*)(int, const void*, size_t);
    KVN_NEXT("write", Function);
    if (descriptor > 2 && Fails("write", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor, bytes, count);
}

ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t at) {
    using Function = ssize_t (*)(int, const void*, size_t, off_t);
    KVN_NEXT("pwrite", Function);
    if (Fails("write", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor, bytes, count, at);
}

ssize_t pwrite64(int descriptor, const void* bytes, size_t count, off64_t at) {
    using Function = ssize_t (*)(int, const void*, size_t, off64_t);
    KVN_NEXT("pwrite64", Function);
    if (Fails("write", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor, bytes, count, at);
}

ssize_t writev(int descriptor, const struct iovec* parts, int count) {
    using Function = ssize_t (*)(int, const struct iovec*, int);
    KVN_NEXT("writev", Function);
    if (descriptor > 2 && Fails("write", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor, parts, count);
}

size_t fwrite(const void* bytes, size_t size, size_t count, FILE* file) {
    using Function = size_t (*)(const void*, size_t, size_t, FILE*);
    KVN_NEXT("fwrite", Function);
    const int descriptor = file != nullptr ? fileno(file) : -1;
    if (descriptor > 2 && Fails("write", PathOf(descriptor))) {
        return 0;
    }
    return s_Next(bytes, size, count, file);
}

int ftruncate(int descriptor, off_t length) {
    using Function = int (*)(int, off_t);
    KVN_NEXT("ftruncate", Function);
    if (Fails("truncate", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor, length);
}

int ftruncate64(int descriptor, off64_t length) {
    using Function = int (*)(int, off64_t);
    KVN_NEXT("ftruncate64", Function);
    if (Fails("truncate", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor, length);
}

int truncate(const char* path, off_t length) {
    using Function = int (*)(const char*, off_t);
    KVN_NEXT("truncate", Function);
    if (Fails("truncate", Absolute(path))) {
        return -1;
    }
    return s_Next(path, length);
}

int truncate64(const char* path, off64_t length) {
    using Function = int (*)(const char*, off64_t);
    KVN_NEXT("truncate64", Function);
    if (Fails("truncate", Absolute(path))) {
        return -1;
    }
    return s_Next(path, length);
}

// Space taken for a file is a write of it as a full disk sees it: it refuses both alike.
int fallocate(int descriptor, int mode, off_t at, off_t length) {
    using Function = int (*)(int, int, off_t, off_t);
    KVN_NEXT("fallocate", Function);
    if (Fails("write", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor, mode, at, length);
}

int fallocate64(int descriptor, int mode, off64_t at, off64_t length) {
    using Function = int (*)(int, int, off64_t, off64_t);
    KVN_NEXT("fallocate64", Function);
    if (Fails("write", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor, mode, at, length);
}

// posix_fallocate gives its error back rather than in errno, and leaves errno as it was.
int posix_fallocate(int descriptor, off_t at, off_t length) {
    using Function = int (*)(int, off_t, off_t);
    KVN_NEXT("posix_fallocate", Function);
    const int before = errno;
    if (Fails("write", PathOf(descriptor))) {
        const int error = errno;
        errno = before;
        return error;
    }
    return s_Next(descriptor, at, length);
}

int posix_fallocate64(int descriptor, off64_t at, off64_t length) {
    using Function = int (*)(int, off64_t, off64_t);
    KVN_NEXT("posix_fallocate64", Function);
    const int before = errno;
    if (Fails("write", PathOf(descriptor))) {
        const int error = errno;
        errno = before;
        return error;
    }
    return s_Next(descriptor, at, length);
}

// A copy in the kernel is a write of the descriptor it copies into.
ssize_t copy_file_range(int from, off64_t* fromAt, int to, off64_t* toAt, size_t count, unsigned flags) {
    using Function = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned);
    KVN_NEXT("copy_file_range", Function);
    if (Fails("write", PathOf(to))) {
        return -1;
    }
    return s_Next(from, fromAt, to, toAt, count, flags);
}

ssize_t sendfile(int to, int from, off_t* fromAt, size_t count) {
    using Function = ssize_t (*)(int, int, off_t*, size_t);
    KVN_NEXT("sendfile", Function);
    if (Fails("write", PathOf(to))) {
        return -1;
    }
    return s_Next(to, from, fromAt, count);
}

ssize_t sendfile64(int to, int from, off64_t* fromAt, size_t count) {
    using Function = ssize_t (*)(int, int, off64_t*, size_t);
    KVN_NEXT("sendfile64", Function);
    if (Fails("write", PathOf(to))) {
        return -1;
    }
    return s_Next(to, from, fromAt, count);
}

int fsync(int descriptor) {
    using Function = int (*)(int);
    KVN_NEXT("fsync", Function);
    if (Fails("sync", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor);
}

int fdatasync(int descriptor) {
    using Function = int (*)(int);
    KVN_NEXT("fdatasync", Function);
    if (Fails("sync", PathOf(descriptor))) {
        return -1;
    }
    return s_Next(descriptor);
}

int rename(const char* from, const char* to) {
    using Function = int (*)(const char*, const char*);
    KVN_NEXT("rename", Function);
    if (Fails("rename", Absolute(to))) {
        return -1;
    }
    return s_Next(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    using Function = int (*)(int, const char*, int, const char*);
    KVN_NEXT("renameat", Function);
    const std::string full = AtPath(toFolder, to);
    if (Fails("rename", full)) {
        return -1;
    }
    return s_Next(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    using Function = int (*)(int, const char*, int, const char*, unsigned);
    KVN_NEXT("renameat2", Function);
    const std::string full = AtPath(toFolder, to);
    if (Fails("rename", full)) {
        return -1;
    }
    return s_Next(fromFolder, from, toFolder, to, flags);
}

// A link, hard or symbolic, makes a name as a rename does, and is counted at the name it makes.
int link(const char* from, const char* to) {
    using Function = int (*)(const char*, const char*);
    KVN_NEXT("link", Function);
    if (Fails("link", Absolute(to))) {
        return -1;
    }
    return s_Next(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    using Function = int (*)(int, const char*, int, const char*, int);
    KVN_NEXT("linkat", Function);
    if (Fails("link", AtPath(toFolder, to))) {
        return -1;
    }
    return s_Next(fromFolder, from, toFolder, to, flags);
}

int symlink(const char* target, const char* to) {
    using Function = int (*)(const char*, const char*);
    KVN_NEXT("symlink", Function);
    if (Fails("link", Absolute(to))) {
        return -1;
    }
    return s_Next(target, to);
}

int symlinkat(const char* target, int toFolder, const char* to) {
    using Function = int (*)(const char*, int, const char*);
    KVN_NEXT("symlinkat", Function);
    if (Fails("link", AtPath(toFolder, to))) {
        return -1;
    }
    return s_Next(target, toFolder, to);
}

int flock(int descriptor, int operation) {
    using Function = int (*)(int, int);
    KVN_NEXT("flock", Function);
    if (Fails((operation & LOCK_UN) != 0 ? "unlock" : "flock", PathOf(descriptor), Family::Locks)) {
        return -1;
    }
    return s_Next(descriptor, operation);
}

// fcntl(2) takes one argument after its command, of a type that the command says, or none: it is passed on as the
// word it came in, as the C library's own wrapper does. The database library calls the 64-bit name.
#define KVN_FCNTL(name)                                                                                                \
    int name(int descriptor, int command, ...) {                                                                       \
        using Function = int (*)(int, int, ...);                                                                       \
        KVN_NEXT(#name, Function);                                                                                     \
        va_list arguments;                                                                                             \
        va_start(arguments, command);                                                                                  \
        void* const argument = va_arg(arguments, void*);                                                               \
        va_end(arguments);                                                                                             \
        return LockFails(descriptor, command, argument) ? -1 : s_Next(descriptor, command, argument);                  \
    }
KVN_FCNTL(fcntl)
KVN_FCNTL(fcntl64)

int mkdir(const char* path, mode_t mode) {
    using Function = int (*)(const char*, mode_t);
    KVN_NEXT("mkdir", Function);
    if (Fails("mkdir", Absolute(path))) {
        return -1;
    }
    return s_Next(path, mode);
}

int mkdirat(int folder, const char* path, mode_t mode) {
    using Function = int (*)(int, const char*, mode_t);
    KVN_NEXT("mkdirat", Function);
    const std::string full = AtPath(folder, path);
    if (Fails("mkdir", full)) {
        return -1;
    }
    return s_Next(folder, path, mode);
}

int execve(const char* path, char* const arguments[], char* const environment[]) {
    using Function = int (*)(const char*, char* const[], char* const[]);
    KVN_NEXT("execve", Function);
    return ExecCarrying(environment, [&](char* const* carried) { return s_Next(path, arguments, carried); });
}

// The C library's own execv and execvp reach its execve through no call that can be stood in front of.
int execv(const char* path, char* const arguments[]) {
    using Function = int (*)(const char*, char* const[], char* const[]);
    static const auto s_Execve = Next<Function>("execve");
    return ExecCarrying(environ, [&](char* const* carried) { return s_Execve(path, arguments, carried); });
}

int execvpe(const char* file, char* const arguments[], char* const environment[]) {
    using Function = int (*)(const char*, char* const[], char* const[]);
    KVN_NEXT("execvpe", Function);
    return ExecCarrying(environment, [&](char* const* carried) { return s_Next(file, arguments, carried); });
}

int execvp(const char* file, char* const arguments[]) {
    using Function = int (*)(const char*, char* const[], char* const[]);
    static const auto s_Execvpe = Next<Function>("execvpe");
    return ExecCarrying(environ, [&](char* const* carried) { return s_Execvpe(file, arguments, carried); });
}

int fexecve(int descriptor, char* const arguments[], char* const environment[]) {
    using Function = int (*)(int, char* const[], char* const[]);
    KVN_NEXT("fexecve", Function);
    return ExecCarrying(environment, [&](char* const* carried) { return s_Next(descriptor, arguments, carried); });
}

int unlink(const char* path) {
    using Function = int (*)(const char*);
    KVN_NEXT("unlink", Function);
    if (Fails("unlink", Absolute(path), Family::Removes)) {
        return -1;
    }
    return s_Next(path);
}

int remove(const char* path) {
    using Function = int (*)(const char*);
    KVN_NEXT("remove", Function);
    // It unlinks a file, and removes a folder, through calls of the C library's own that are not interposed. A
    // folder's removal is no file's.
    struct stat status{};
    const bool folder = path != nullptr && lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
    if (!folder && Fails("unlink", Absolute(path), Family::Removes)) {
        return -1;
    }
    return s_Next(path);
}

int unlinkat(int folder, const char* path, int flags) {
    using Function = int (*)(int, const char*, int);
    KVN_NEXT("unlinkat", Function);
    // A folder's removal (AT_REMOVEDIR) is no file's.
    if ((flags & AT_REMOVEDIR) == 0 && Fails("unlink", AtPath(folder, path), Family::Removes)) {
        return -1;
    }
    return s_Next(folder, path, flags);
}

} // extern "C"
