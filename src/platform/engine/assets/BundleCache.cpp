/*
 * Keeps downloaded bundles on disk and drops those that have gone unused for too long. The list of
 * cache folders is shared state, made on first use and guarded by a mutex; callers copy out what
 * they need, so the mutex is not held during file work. A lookup tries the folders in order and
 * removes unreadable entries on its way. A store writes the data file before the info file, whose
 * second line records the last use and decides when the entry expires.
 */
#include "platform/engine/assets/BundleCache.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/Renewable.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/BundleArchive.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {
namespace {

constexpr const char* DataFile = "/__data";
constexpr const char* InfoFile = "/__info";
// The downloader writes info files too, and its time counts tens of seconds since 1970.
constexpr int64_t SecondsPerStamp = 10;

// The division drops the remainder: 1,234 seconds after the start of 1970 give stamp 123.
int64_t StampOf(Base::DateTime time) {
    return (time.Ticks() - Base::DateTime::UnixEpochTicks) / (Base::TimeSpan::TicksPerSecond * SecondsPerStamp);
}

void WriteInfo(const std::string& entry) {
    Base::File::WriteAtomic(entry + InfoFile, fmt::format("-1\n{}\n1\n__data\n", StampOf(Base::DateTime::UtcNow())));
}

// When the second line is missing or is no number, the info file's modification time stands in, so
// an entry with a garbled info file still ages.
int64_t LastUse(const std::string& infoPath) {
    const std::string info = Base::File::ReadText(infoPath);
    const auto lines = Base::SplitLines(info);
    const std::optional<int64_t> stamp = lines.size() > 1 ? Base::TryParse<int64_t>(lines[1]) : std::nullopt;
    return stamp ? *stamp : StampOf(Base::File::LastWriteTime(infoPath));
}

/// Runs a file operation whose failure is worth a warning but must not stop the rest.
template <class F>
bool Attempt(F&& operation) {
    try {
        operation();
        return true;
    } catch (const Base::IOException& error) {
        Log::Warning(fmt::format("Bundle cache: {}", error.Message()));
        return false;
    }
}

// A download in progress has no info file yet, and so is left alone.
bool RemoveUnused(const std::string& folder, int seconds) {
    std::vector<std::string> infos;
    // A folder that is not there counts as success; one that cannot be listed gives false and
    // leaves the list empty.
    bool succeeded = !Base::Directory::Exists(folder) || Attempt([&] {
        infos = Base::Directory::Files(folder, "__info", Base::Directory::Depth::Recursive);
    });
    // Both sides count in stamps: 25 seconds make 2, so an entry last used in stamp 100 goes once
    // the clock reaches 102. A delay of 0 to 9 seconds makes 0, and then even an entry used in the
    // current stamp goes.
    const int64_t limit = StampOf(Base::DateTime::UtcNow()) - seconds / SecondsPerStamp;
    for (const std::string& info : infos) {
        // Each entry is attempted by itself, so that one which cannot be read or deleted does not
        // keep the others from being handled.
        succeeded &= Attempt([&] {
            if (LastUse(info) <= limit) {
                Base::Directory::Delete(Base::Path::DirectoryName(info));
            }
        });
    }
    return succeeded;
}

/// The expiration delay of each folder, the default one first.
using Delays = Base::OrderedMap<std::string, int>;

struct State {
    std::mutex Mutex;
    Delays Folders;

    State() {
        const std::string path = Application::PersistentDataPath() + "/BundleCache";
        Folders.Set(path, BundleCache::DefaultExpirationDelay);
        Attempt([&] { Base::Directory::Create(path); });
        // Takes the path directly, because the functions that go through TheState() would need the
        // object that is still being made here.
        RemoveUnused(path, BundleCache::DefaultExpirationDelay);
    }
};

Base::Renewals& Renewal() {
    static Base::Immortal<Base::Renewals> s_Renewal;
    return *s_Renewal;
}

State& TheState() {
    static Base::Renewable<State> s_State(Renewal());
    return *s_State;
}

// Runs `use` under the lock. The mutex is not recursive, so `use` must not call anything that
// comes back here, such as AllPaths. The plain auto return type makes the result a copy, never a
// reference into the guarded list.
template <class F>
auto WithFolders(F&& use) {
    const std::lock_guard lock(TheState().Mutex);
    return use(TheState().Folders);
}

// A snapshot, so that callers can loop over the folders and touch the disk without holding the
// lock.
Delays Folders() {
    return WithFolders([](const Delays& folders) { return folders; });
}

/// Closes a descriptor on every path out.
struct Descriptor {
    int Value;
    explicit Descriptor(int value) : Value(value) {}
    // A copy would close the same number a second time, perhaps after the system had given it to
    // another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (Value >= 0) {
            close(Value);
        }
    }
};

std::optional<std::string> FindEntry(std::string_view name, const Hash128& hash) {
    if (!Base::Path::IsSafeName(name)) {
        return std::nullopt;
    }
    for (const std::string& folder : BundleCache::AllPaths()) {
        // The downloader names the entry by the manifest's own spelling of the hash.
        for (const std::string& digits : {hash.ToString(), Base::ToUpper(hash.ToString())}) {
            std::string entry = fmt::format("{}/{}/{}", folder, name, digits);
            // An absent entry counts as readable, so only damage is removed here. The search then
            // goes on with the next spelling or folder, where a good copy may lie.
            if (BundleCache::RemoveIfUnreadable(entry)) {
                continue;
            }
            if (Base::File::Exists(entry + InfoFile) && Base::File::Exists(entry + DataFile)) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

} // namespace

void BundleCache::ForgetFolders() {
    Renewal().RenewAll();
}

BundleCache BundleCache::Default() {
    return BundleCache(WithFolders([](const Delays& folders) { return folders.begin()->first; }));
}

BundleCache BundleCache::Add(const std::string& path) {
    WithFolders([&](Delays& folders) { folders.TryAdd(path, DefaultExpirationDelay); });
    return BundleCache(path);
}

std::vector<std::string> BundleCache::AllPaths() {
    std::vector<std::string> paths;
    // The loop runs over this call's own snapshot, so the paths can be moved out of it.
    for (auto& [path, delay] : Folders()) {
        paths.push_back(std::move(path));
    }
    return paths;
}

bool BundleCache::IsVersionCached(std::string_view name, const Hash128& hash) {
    return FindEntry(name, hash).has_value();
}

std::optional<std::string> BundleCache::FindFile(std::string_view name, const Hash128& hash) {
    const std::optional<std::string> entry = FindEntry(name, hash);
    return entry ? std::optional(*entry + DataFile) : std::nullopt;
}

bool BundleCache::MarkAsUsed(std::string_view name, const Hash128& hash) {
    const std::optional<std::string> entry = FindEntry(name, hash);
    if (entry) {
        Attempt([&] {
            // An entry used many times within the same ten seconds is written once. If the write
            // fails, that is logged and the entry still counts as found.
            if (LastUse(*entry + InfoFile) != StampOf(Base::DateTime::UtcNow())) {
                WriteInfo(*entry);
            }
        });
    }
    return entry.has_value();
}

void BundleCache::Store(std::string_view name, const Hash128& hash, Base::ByteView bundle) {
    if (!Base::Path::IsSafeName(name)) {
        throw Base::ArgumentException(fmt::format("'{}' cannot name a cache entry.", name));
    }
    StoreAt(fmt::format("{}/{}/{}", CurrentForWriting().Path(), name, hash.ToString()), bundle);
}

void BundleCache::StoreAt(const std::string& entry, Base::ByteView bundle) {
    // Made only for the checks in its constructor, which throws before anything is written. It
    // needs no owner, as it does not outlive this call.
    const BundleArchive checked({.View = bundle});
    Base::Directory::Create(entry);
    // Data first, info last: a lookup wants both, so a new entry stays invisible until it is
    // complete. A stop between the two writes leaves what EntriesWithoutInfo reports.
    Base::File::WriteAtomic(entry + DataFile, bundle);
    WriteInfo(entry);
}

bool BundleCache::IsReadable(const std::string& entry) {
    struct stat status{};
    // lstat does not follow links, so a symbolic link in the entry's place is no folder and counts
    // as unreadable.
    if (lstat(entry.c_str(), &status) != 0) {
        return errno == ENOENT;
    }
    const Descriptor folder(S_ISDIR(status.st_mode) ? open(entry.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    if (folder.Value < 0) {
        return false;
    }
    // Only the two files that a load reads; a partial download is the downloader's to judge.
    for (const char* name : {DataFile + 1, InfoFile + 1}) {
        struct stat file{};
        if (fstatat(folder.Value, name, &file, 0) != 0) {
            if (errno != ENOENT) {
                return false;
            }
            continue;
        }
        // The type is tested before opening, since opening a named pipe for reading would wait for
        // a writer. The open itself proves the right to read.
        const Descriptor opened(S_ISREG(file.st_mode) ? openat(folder.Value, name, O_RDONLY | O_CLOEXEC) : -1);
        if (opened.Value < 0) {
            return false;
        }
    }
    return true;
}

bool BundleCache::RemoveEntry(const std::string& entry) {
    // A folder above the entry that the owner may not enter, or a file in its place, hides it as well as its own rights
    // would.
    for (const std::string& folder : AllPaths()) {
        Base::Directory::ClearWayDownTo(folder, entry);
    }
    struct stat status{};
    if (lstat(entry.c_str(), &status) != 0) {
        return false;
    }
    Base::Directory::MendRights(entry);
    std::error_code error;
    // The overload with an error code does not throw filesystem_error for a failed removal. The
    // failure becomes an IOException instead, the kind that Attempt catches.
    std::filesystem::remove_all(entry, error);
    if (error) {
        throw Base::IOException(fmt::format("The cache entry '{}' cannot be removed: {}", entry, error.message()));
    }
    return true;
}

bool BundleCache::RemoveIfUnreadable(const std::string& entry) {
    if (IsReadable(entry)) {
        return false;
    }
    Log::Warning(fmt::format("Bundle cache: the entry '{}' cannot be read; it is removed", entry));
    Attempt([&] { RemoveEntry(entry); });
    // True even when the removal failed, so that FindEntry passes over the entry either way.
    return true;
}

std::vector<std::string> BundleCache::EntriesWithoutInfo() {
    std::vector<std::string> entries;
    for (const std::string& folder : AllPaths()) {
        std::vector<std::string> datas;
        if (!Base::Directory::Exists(folder) ||
            !Attempt([&] { datas = Base::Directory::Files(folder, "__data", Base::Directory::Depth::Recursive); })) {
            continue;
        }
        for (const std::string& data : datas) {
            if (std::string entry = Base::Path::DirectoryName(data); !Base::File::Exists(entry + InfoFile)) {
                entries.push_back(std::move(entry));
            }
        }
    }
    return entries;
}

// A folder is made again by the first entry written into it, so a full disk cannot fail the clearing.
bool BundleCache::Clear() {
    bool succeeded = true;
    for (const std::string& folder : AllPaths()) {
        // &= always evaluates its right side, so a folder that fails does not stop the rest from
        // being cleared.
        succeeded &= Attempt([&] { Base::Directory::Delete(folder); });
    }
    return succeeded;
}

bool BundleCache::Clear(int expiration) {
    bool succeeded = true;
    for (const std::string& folder : AllPaths()) {
        succeeded &= RemoveUnused(folder, expiration);
    }
    return succeeded;
}

int BundleCache::ExpirationDelay() const {
    // The delay lives in the shared list and not in the handle, so all handles to one folder see
    // the same value.
    return Folders().At(m_Path);
}

void BundleCache::SetExpirationDelay(int seconds) const {
    WithFolders([&](Delays& folders) { folders.At(m_Path) = seconds; });
    // Runs after the lock is released. A delay of 0 would put the limit at the current stamp and
    // empty the folder, so such values are only stored.
    if (seconds > 0) {
        RemoveUnused(m_Path, seconds);
    }
}

} // namespace Engine
