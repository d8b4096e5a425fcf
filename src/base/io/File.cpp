/*
 * Reads, writes, lists and repairs files and folders, and turns errno values into exceptions
 * through ThrowFileError. Whole files are written by WriteAtomic, which fills and syncs a
 * temporary file, renames it over the target and syncs the folder, so that a reader meets the old
 * content or the new but no mixture. RemoveStaleTemporaries knows leftovers by the names that
 * TemporaryPath gives, so the two must change together. ClearWayDownTo and Reclaim, which remove
 * or move what stands in a folder's place, take turns through one mutex.
 */
#include "base/io/File.h"

#include "base/Immortal.h"
#include "base/io/Path.h"
#include "base/io/Stream.h"
#include "base/text/Strings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <fmt/format.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Base {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowMissingFolder(const std::string& path) {
    throw DirectoryNotFoundException("Could not find a part of the path '" + path + "'.");
}

void Check(const std::error_code& error, const std::string& path) {
    if (error) {
        ThrowFileError(error.value(), path);
    }
}

// Follows symbolic links, so the size and times are those of the file that a link leads to.
struct statx Status(const std::string& path) {
    struct statx status;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_SIZE | STATX_MTIME | STATX_BTIME, &status) != 0) {
        ThrowFileError(errno, path);
    }
    return status;
}

DateTime ToDateTime(const statx_timestamp& time) {
    // A tick is 100 nanoseconds: 1500 of them past the second add 15 ticks.
    return DateTime::FromUnixSeconds(time.tv_sec).AddTicks(time.tv_nsec / 100);
}

// Beside the target, so that the rename stays on one file system, but not named after it, which could be too long.
std::string TemporaryPath(const std::string& target) {
    // The count keeps the threads of this process apart, and the process id keeps processes apart.
    static std::atomic<unsigned> s_Count = 0;
    return Path::Combine(Path::DirectoryName(target), fmt::format(".{}-{}.tmp", getpid(), s_Count++));
}

/// The process that wrote a temporary file, when the name is one that WriteAtomic gives.
std::optional<pid_t> TemporaryOwner(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(".tmp")) {
        return std::nullopt;
    }
    // Cuts off the leading dot and the ending: of the 11 characters in ".1234-7.tmp", the 6 from
    // index 1 are "1234-7". For a bare ".tmp" the length wraps round to a huge one, substr answers
    // "tmp", and the digit check refuses it.
    name = name.substr(1, name.size() - 5);
    const size_t dash = name.find('-');
    const std::string_view pid = name.substr(0, dash);
    const std::string_view count = dash == std::string_view::npos ? std::string_view() : name.substr(dash + 1);
    const auto digits = [](std::string_view text) {
        // Nine digits at most keep the number within pid_t, so that the conversion below cannot
        // overflow.
        return !text.empty() && text.size() < 10 &&
               std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(pid) || !digits(count)) {
        return std::nullopt;
    }
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

/// Makes a rename in the folder last through a power cut: until the folder itself is synced, the new entry may be lost
/// though the file's content is on disk. A file system that cannot sync a folder says so with EINVAL, and has
/// nothing to sync.
void SyncFolder(const std::string& filePath) {
    const std::string folder = Path::DirectoryName(filePath);
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        ThrowFileError(errno, filePath);
    }
    const int result = fsync(descriptor);
    // Saved at once, because close may change errno.
    const int error = errno;
    close(descriptor);
    if (result != 0 && error != EINVAL) {
        ThrowFileError(error, filePath);
    }
}

bool IsRunning(pid_t process) {
    // Signal 0 is not delivered and just tests for the process. EPERM means that it exists but
    // belongs to someone else, so ESRCH alone counts as gone.
    return kill(process, 0) == 0 || errno != ESRCH;
}

template <class Iterator>
std::vector<std::string> List(const std::string& path, const std::string& pattern, bool wantFolders) {
    if (!Directory::Exists(path)) {
        ThrowMissingFolder(path);
    }
    // Leaves * and ? as the wildcards. A bracket would open a set, so it becomes a set that holds
    // itself: "a[1]*" turns into "a[[]1]*". FNM_NOESCAPE makes a backslash an ordinary character
    // too.
    const std::string glob = Replace(pattern, "[", "[[]");
    std::vector<std::string> paths;
    std::error_code error;
    for (Iterator entry(path, error); !error && entry != Iterator(); entry.increment(error)) {
        // An entry may go away between being listed and being looked at. That error is dropped and
        // the entry skipped, while an error of the walk itself ends the loop and is thrown by
        // Check.
        std::error_code vanished;
        const bool wanted = wantFolders ? entry->is_directory(vanished) : entry->is_regular_file(vanished);
        if (wanted && fnmatch(glob.c_str(), entry->path().filename().c_str(), FNM_NOESCAPE) == 0) {
            paths.push_back(entry->path().string());
        }
    }
    Check(error, path);
    // A file system lists entries in no set order; sorting makes the result repeatable.
    std::ranges::sort(paths);
    return paths;
}

std::vector<std::string> List(const std::string& path, const std::string& pattern, Directory::Depth depth,
                              bool wantFolders) {
    // The recursive walk lists a symbolic link to a folder but does not go into it.
    return depth == Directory::Depth::Recursive ? List<fs::recursive_directory_iterator>(path, pattern, wantFolders)
                                                : List<fs::directory_iterator>(path, pattern, wantFolders);
}

} // namespace

// These say that locking is not to be had at all, unlike EWOULDBLOCK, which says that another
// holds the lock.
bool LocksUnsupported(int error) noexcept {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

void ThrowFileError(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
        // ENOENT does not tell which part of the path is missing. If the folder is there, it was
        // the file; if not, the case falls through to the missing folder.
        if (const std::string folder = Path::DirectoryName(path); folder.empty() || Directory::Exists(folder)) {
            throw FileNotFoundException("Could not find file '" + path + "'.");
        }
        [[fallthrough]];
    case ENOTDIR:
        ThrowMissingFolder(path);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        throw IOException("Access to the path '" + path + "' is denied.", ResultCode::AccessDenied);
    case ENOSPC:
    case EDQUOT:
        throw IOException("Disk full. Path " + path, ResultCode::DiskFull);
    default:
        throw IOException(std::generic_category().message(error) + ": '" + path + "'");
    }
}

bool File::Exists(const std::string& path) noexcept {
    struct stat64 status;
    // Whatever is not a folder counts, even a device or a socket. A link that leads nowhere does
    // not, because stat64 follows it.
    return stat64(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

int64_t File::Size(const std::string& path) {
    return static_cast<int64_t>(Status(path).stx_size);
}

DateTime File::LastWriteTime(const std::string& path) {
    return ToDateTime(Status(path).stx_mtime);
}

DateTime File::CreationTime(const std::string& path) {
    const struct statx status = Status(path);
    // Some file systems record no time of birth. The mask tells whether the field was filled, and
    // the last write stands in when it was not.
    return ToDateTime(status.stx_mask & STATX_BTIME ? status.stx_btime : status.stx_mtime);
}

Bytes File::ReadBytes(const std::string& path) {
    return FileStream(path, FileMode::Read).ReadToEnd();
}

std::string File::ReadText(const std::string& path) {
    return DecodeText(ReadBytes(path));
}

void File::WriteAtomic(const std::string& path, ByteView bytes, FileRights rights) {
    WriteAtomic(path, [bytes](Stream& stream) { stream.Write(bytes); }, rights);
}

void File::WriteAtomic(const std::string& path, std::string_view text) {
    WriteAtomic(path, AsBytes(text));
}

void File::WriteAtomic(const std::string& path, const std::function<void(Stream&)>& write, FileRights rights) {
    // Looked at first, so that the exception names the target and not the temporary file.
    if (const std::string folder = Path::DirectoryName(path); !folder.empty() && !Directory::Exists(folder)) {
        ThrowMissingFolder(path);
    }
    const std::string temporary = TemporaryPath(path);
    try {
        FileStream stream(temporary, FileMode::Create, rights);
        write(stream);
        // The content must be on the disk before the name changes over, or a power cut could leave
        // the target's name on an empty or partial file.
        stream.Sync();
        Move(temporary, path);
    } catch (...) {
        // Also reached when the caller's `write` throws. The stream is closed by then, and the
        // half-made file goes.
        unlink(temporary.c_str());
        throw;
    }
    // Outside the try block, as the new content is in place by now: a failure is reported, but
    // nothing is undone.
    SyncFolder(path);
}

int File::RemoveStaleTemporaries(const std::string& folder) {
    int removed = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code vanished;
        if (!entry->is_regular_file(vanished)) {
            continue;
        }
        const std::optional<pid_t> owner = TemporaryOwner(entry->path().filename().native());
        // Another thread may still be writing a temporary of this process, and so may any process
        // that runs. An id that has since passed to a new process just keeps the file until a
        // later call.
        if (owner && *owner != getpid() && !IsRunning(*owner) && unlink(entry->path().c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

void File::Append(const std::string& path, ByteView bytes) {
    // Goes straight to the target, without the temporary file and the rename of WriteAtomic.
    FileStream(path, FileMode::Append).Write(bytes);
}

void File::Append(const std::string& path, std::string_view text) {
    Append(path, AsBytes(text));
}

void File::Copy(const std::string& from, const std::string& to) {
    // Opened before WriteAtomic starts, so that a missing source throws before anything is made
    // beside the target.
    FileStream source(from, FileMode::Read);
    WriteAtomic(to, [&](Stream& stream) { source.CopyTo(stream); });
}

void File::Move(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) == 0) {
        return;
    }
    if (const int error = errno; error != EXDEV) {
        // errno does not say which of the two paths it is about: when the source exists, the
        // target is named.
        ThrowFileError(error, Exists(from) ? to : from);
    }
    // A rename cannot cross file systems. The source is deleted only once the copy is in place, so
    // a failure on the way leaves it whole.
    Copy(from, to);
    Delete(from);
}

bool File::Delete(const std::string& path) {
    if (unlink(path.c_str()) == 0) {
        return true;
    }
    // A file that is already gone, or whose folder is, answers false and does not throw.
    if (errno != ENOENT && errno != ENOTDIR) {
        ThrowFileError(errno, path);
    }
    return false;
}

bool Directory::Exists(const std::string& path) noexcept {
    struct stat64 status;
    return stat64(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void Directory::Create(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error.value() == ENOTDIR) {
        // A file where the folder, or a folder on its way, should be: said as it is, and left as it stands.
        for (fs::path part = path; !part.empty() && part != part.parent_path(); part = part.parent_path()) {
            // The search goes up from the path itself. For /a/b/c with a file at /a/b, c does not
            // exist, so /a/b is the one named.
            if (std::error_code ignored; fs::exists(part, ignored) && !fs::is_directory(part, ignored)) {
                throw DirectoryNotFoundException(
                    part == fs::path(path)
                        ? fmt::format("The folder '{}' cannot be made: a file stands in its place.", path)
                        : fmt::format("The folder '{}' cannot be made: a file stands in place of the folder '{}'.",
                                      path, part.string()));
            }
        }
    }
    Check(error, path);
}

void Directory::CreateParent(const std::string& filePath) {
    // A bare file name has no folder part, and there is nothing to make.
    if (const std::string folder = Path::DirectoryName(filePath); !folder.empty()) {
        Create(folder);
    }
}

bool Directory::Delete(const std::string& path) {
    if (!Exists(path)) {
        return false;
    }
    std::error_code error;
    // Exists has followed the link, while lstat looks at the link itself, and remove_all would
    // take away just the link.
    if (struct stat status{}; lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        // Whoever made the link meant the folder to lie elsewhere: what it holds goes, the link stays.
        std::vector<fs::path> children;
        for (fs::directory_iterator child(path, error), end; !error && child != end; child.increment(error)) {
            // Collected first, so that the folder does not change under the iterator.
            children.push_back(child->path());
        }
        for (const fs::path& child : children) {
            // A later remove_all that succeeds would reset `error` and hide the first failure, so
            // the rest is left alone after one.
            if (!error) {
                fs::remove_all(child, error);
            }
        }
    } else {
        fs::remove_all(path, error);
    }
    Check(error, path);
    return true;
}

namespace {

bool IsSymbolicLink(const std::string& path) noexcept {
    struct stat status{};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

void MendBelow(const std::string& path) noexcept {
    std::error_code error;
    // Filled before going deeper, so that no folder handle stays open for the levels above.
    std::vector<std::string> children;
    for (fs::directory_iterator child(path, error), end; !error && child != end; child.increment(error)) {
        children.push_back(child->path().string());
    }
    // A link below leads wherever its maker chose, perhaps into itself: only the folder asked for is followed.
    for (const std::string& child : children) {
        // The rights come first, since a folder without them could not be listed. For a file the
        // answer is false, which ends the descent.
        if (!IsSymbolicLink(child) && Directory::GiveOwnerRights(child)) {
            MendBelow(child);
        }
    }
}

/// Held while a folder's place is cleared and the folder made: writers that need one folder may come at once, and one
/// that took the folder another has just made for something standing in its place would take it from under the
/// other's write.
std::mutex& MakingFolders() {
    static Immortal<std::mutex> s_Making;
    return *s_Making;
}

} // namespace

// True means that a folder is there, not that its rights were changed: the result of chmod is not
// looked at.
bool Directory::GiveOwnerRights(const std::string& path) noexcept {
    struct stat status{};
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return false;
    }
    if ((status.st_mode & S_IRWXU) != S_IRWXU) {
        // Adds the owner's three bits and keeps the others: 0555 becomes 0755.
        chmod(path.c_str(), (status.st_mode & 07777) | S_IRWXU);
    }
    return true;
}

void Directory::MendRights(const std::string& path) noexcept {
    if (GiveOwnerRights(path)) {
        MendBelow(path);
    }
}

void Directory::ClearWayDownTo(const std::string& root, const std::string& path) noexcept {
    for (const std::string& folder : Path::FoldersDownTo(root, path)) {
        if (GiveOwnerRights(folder)) {
            continue;
        }
        // The look above was taken without the lock, so it is repeated under it before anything is
        // removed.
        const std::lock_guard making(MakingFolders());
        struct stat status{};
        if (lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            // Another writer has made it since it was looked at.
            GiveOwnerRights(folder);
            continue;
        }
        // A symbolic link was made by someone who meant it, whatever it leads to now: it is never removed.
        if (lstat(folder.c_str(), &status) == 0 && !S_ISLNK(status.st_mode)) {
            // Only a folder belongs here, and what stands in its place hides all below it.
            std::error_code ignored;
            // Unlike remove_all, this does not take a folder that has content.
            fs::remove(folder, ignored);
        }
        // The walk ends at the first place where no folder was found, whether it was empty, a link
        // or has just been cleared. Making the folder is left to the caller.
        return;
    }
}

// Renames what stands at the path to the first free name and answers that name, or an empty text
// when nothing was there. If "a.damaged" is taken, "a" becomes "a.damaged.2".
std::string File::SetAside(const std::string& path) {
    struct stat status{};
    if (lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        ThrowFileError(errno, path);
    }
    for (int number = 1;; ++number) {
        const std::string aside = number == 1 ? path + ".damaged" : fmt::format("{}.damaged.{}", path, number);
        // Tests for the name and renames in one step, so that something set aside earlier is not
        // overwritten, even when another process picks the same name.
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // A file system that cannot be told not to replace: the name is looked at first.
            if (lstat(aside.c_str(), &status) == 0) {
                continue;
            }
            if (rename(path.c_str(), aside.c_str()) == 0) {
                return aside;
            }
            error = errno;
        }
        // A name that is taken leads on to the next number. ENOTEMPTY can come from the plain
        // rename, when a folder with content has taken the name since the look.
        if (error != EEXIST && error != ENOTEMPTY) {
            ThrowFileError(error, aside);
        }
    }
}

// Sees to it that a folder stands at the path, and answers a sentence about what was moved for it,
// or an empty text when nothing was.
std::string Directory::Reclaim(const std::string& path) {
    std::string done;
    if (GiveOwnerRights(path)) {
        return done;
    }
    const std::lock_guard making(MakingFolders());
    // Another thread may have made the folder while this one waited for the lock; setting it aside
    // would pull it from under that thread's files.
    if (struct stat status{}; lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        GiveOwnerRights(path);
        return done;
    }
    // GiveOwnerRights follows links, so one that is met here led to no folder. It is reported and
    // left in place.
    if (IsSymbolicLink(path)) {
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        throw DirectoryNotFoundException(
            fmt::format("The folder '{}' is a symbolic link to '{}', which is not a folder.", path, target.string()));
    }
    if (const std::string aside = File::SetAside(path); !aside.empty()) {
        done = fmt::format("A file stood in place of the folder '{}' and has been set aside as '{}'.", path, aside);
    }
    Create(path);
    return done;
}

void Directory::Move(const std::string& from, const std::string& to) {
    if (!Exists(from)) {
        ThrowMissingFolder(from);
    }
    // An empty folder at `to` is replaced, and one with content makes this fail. Unlike
    // File::Move, there is no copying to another file system: EXDEV throws.
    if (rename(from.c_str(), to.c_str()) != 0) {
        ThrowFileError(errno, to);
    }
}

std::vector<std::string> Directory::Files(const std::string& path, const std::string& pattern, Depth depth) {
    return List(path, pattern, depth, false);
}

std::vector<std::string> Directory::Directories(const std::string& path, const std::string& pattern, Depth depth) {
    return List(path, pattern, depth, true);
}

} // namespace Base
