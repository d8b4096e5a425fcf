#include "base/io/KeptFile.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace Base {
namespace {

enum class Standing { Nothing, AFile, AFolder, Other };

/// What stands at `path`, following a link; a link that leads nowhere is something other than a file.
Standing StandingAt(const std::string& path) noexcept {
    struct stat64 status{};
    if (stat64(path.c_str(), &status) == 0) {
        return S_ISREG(status.st_mode)   ? Standing::AFile
               : S_ISDIR(status.st_mode) ? Standing::AFolder
                                         : Standing::Other;
    }
    return lstat64(path.c_str(), &status) == 0 ? Standing::Other : Standing::Nothing;
}

/// The folders within which rights are given back; empty until they are named.
struct OwnFolders {
    std::mutex Mutex;
    std::vector<std::filesystem::path> Folders;
};

OwnFolders& TheOwnFolders() {
    static Immortal<OwnFolders> s_Folders;
    return *s_Folders;
}

/// The folders from the own folder that holds `path` down to the one that `path` lies in, the outermost first; only the
/// one it lies in while no own folder is named; none when `path` lies outside every own folder.
std::vector<std::string> WayTo(const std::string& path) {
    std::vector<std::filesystem::path> roots;
    {
        OwnFolders& own = TheOwnFolders();
        const std::lock_guard lock(own.Mutex);
        roots = own.Folders;
    }
    if (roots.empty()) {
        const std::string folder = Path::DirectoryName(path);
        return folder.empty() ? std::vector<std::string>() : std::vector<std::string>{folder};
    }
    for (const std::filesystem::path& root : roots) {
        if (std::vector<std::string> way = Path::FoldersDownTo(root.string(), path); !way.empty()) {
            return way;
        }
    }
    return {};
}

/// Gives the owner back the rights to list, enter and change each folder on the way to the file, the outermost first,
/// since a folder that its owner may not enter hides every one below it. The folders are the application's own, as the
/// file is.
void MendFolderOf(const std::string& path) noexcept {
    try {
        for (const std::string& folder : WayTo(path)) {
            Directory::GiveOwnerRights(folder);
        }
    } catch (const std::exception&) {
        // Only memory can fail here; the file's own use then says why.
    }
}

/// Whether the file lies where its rights are the application's to give back.
bool IsOurs(const std::string& path) noexcept {
    try {
        return !WayTo(path).empty();
    } catch (const std::exception&) {
        return false;
    }
}

/// Makes the folder that the file lies in, setting aside a file that stands in its place; a folder made for an
/// owner-only file is its owner's alone too.
void MakeFolderOf(const std::string& path, FileRights rights) {
    const std::string folder = Path::DirectoryName(path);
    MendFolderOf(path);
    if (folder.empty() || Directory::Exists(folder)) {
        return;
    }
    KeptFile::MakeFolder(folder);
    if (rights == FileRights::OwnerOnly && chmod(folder.c_str(), S_IRWXU) != 0) {
        ThrowFileError(errno, folder);
    }
}

/// A write that the disk refused.
struct HeldWrite {
    /// The order in which it was first held.
    uint64_t Order = 0;
    Bytes Content;
    FileRights Rights = FileRights::Usual;
};

/// Writes that the disk refused, by path.
struct Held {
    std::mutex Mutex;
    std::map<std::string, HeldWrite> Writes;
    uint64_t Next = 0;
};

Held& TheHeld() {
    static Immortal<Held> s_Held;
    return *s_Held;
}

} // namespace

std::string KeptFile::AsidePath(const std::string& path) {
    return path + ".damaged";
}

bool KeptFile::SetAside(const std::string& path) {
    return !File::SetAside(path).empty();
}

std::string KeptFile::MakeFolder(const std::string& folder) {
    // The folders above it first, without which it cannot be reached; within the application's own folders a file in
    // place of one of them is set aside as one in the folder's own place is, or the folder could never be made.
    MendFolderOf(folder);
    std::vector<std::string> done;
    for (const std::string& above : WayTo(folder)) {
        if (std::string line = Directory::Reclaim(above); !line.empty()) {
            done.push_back(std::move(line));
        }
    }
    if (std::string line = Directory::Reclaim(folder); !line.empty()) {
        done.push_back(std::move(line));
    }
    Directory::MendRights(folder);
    return Join(" ", done);
}

void KeptFile::SetOwnFolders(std::vector<std::string> folders) {
    OwnFolders& own = TheOwnFolders();
    const std::lock_guard lock(own.Mutex);
    own.Folders.clear();
    for (const std::string& folder : folders) {
        if (!folder.empty()) {
            std::filesystem::path root = std::filesystem::path(folder).lexically_normal();
            // "/data/" names the folder that "/data" does.
            own.Folders.push_back(root.has_filename() ? root : root.parent_path());
        }
    }
}

void KeptFile::MendRights(const std::string& path) noexcept {
    namespace fs = std::filesystem;
    MendFolderOf(path);
    std::error_code ignored;
    if (IsOurs(path) && fs::is_regular_file(path, ignored)) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ignored);
    }
}

bool KeptFile::SetAsideUnlessFile(const std::string& path) {
    const Standing standing = StandingAt(path);
    return standing != Standing::Nothing && standing != Standing::AFile && SetAside(path);
}

void KeptFile::Write(const std::string& path, ByteView bytes, FileRights rights) {
    MakeFolderOf(path, rights);
    SetAsideUnlessFile(path);
    File::WriteAtomic(path, bytes, rights);
}

void KeptFile::Write(const std::string& path, std::string_view text, FileRights rights) {
    Write(path, AsBytes(text), rights);
}

FileStream KeptFile::OpenToAppend(const std::string& path) {
    MakeFolderOf(path, FileRights::Usual);
    SetAsideUnlessFile(path);
    try {
        return FileStream(path, FileMode::Append);
    } catch (const IOException& error) {
        if (error.Code() != ResultCode::AccessDenied) {
            throw;
        }
        MendRights(path);
        return FileStream(path, FileMode::Append);
    }
}

std::optional<Bytes> KeptFile::Read(const std::string& path) {
    {
        Held& held = TheHeld();
        const std::lock_guard lock(held.Mutex);
        if (const auto found = held.Writes.find(path); found != held.Writes.end()) {
            return found->second.Content;
        }
    }
    MendFolderOf(path);
    SetAsideUnlessFile(path);
    if (!File::Exists(path)) {
        return std::nullopt;
    }
    try {
        return File::ReadBytes(path);
    } catch (const IOException& error) {
        if (error.Code() != ResultCode::AccessDenied) {
            throw;
        }
        MendRights(path);
        return File::ReadBytes(path);
    }
}

bool KeptFile::WriteOrHold(const std::string& path, ByteView bytes, std::string* why, FileRights rights,
                           std::exception_ptr* refusal) {
    Held& held = TheHeld();
    // Under the lock, so that an older write being retried never lands after this one.
    const std::lock_guard lock(held.Mutex);
    try {
        Write(path, bytes, rights);
        held.Writes.erase(path);
        return true;
    } catch (const IOException& error) {
        if (why) {
            *why = error.Message();
        }
        if (refusal) {
            *refusal = std::current_exception();
        }
        auto [place, added] = held.Writes.try_emplace(path, HeldWrite{.Order = held.Next});
        if (added) {
            ++held.Next;
        }
        place->second.Content.assign(bytes.begin(), bytes.end());
        place->second.Rights = rights;
        return false;
    }
}

size_t KeptFile::RetryHeld() {
    Held& held = TheHeld();
    const std::lock_guard lock(held.Mutex);
    std::vector<std::map<std::string, HeldWrite>::iterator> order;
    for (auto write = held.Writes.begin(); write != held.Writes.end(); ++write) {
        order.push_back(write);
    }
    std::ranges::sort(order, {}, [](const auto& write) { return write->second.Order; });
    for (const auto& write : order) {
        try {
            Write(write->first, write->second.Content, write->second.Rights);
            held.Writes.erase(write);
        } catch (const IOException&) {
            // Held still; the next retry tries it again.
        }
    }
    return held.Writes.size();
}

bool KeptFile::Delete(const std::string& path) {
    Held& held = TheHeld();
    const std::lock_guard lock(held.Mutex);
    const bool dropped = held.Writes.erase(path) != 0;
    // A folder of ours that a restore left unwritable (mode 555) would keep the file for ever: a record sent and then
    // kept would be sent again on every start.
    MendFolderOf(path);
    const bool deleted = File::Exists(path);
    File::Delete(path);
    return dropped || deleted;
}

bool KeptFile::IsHeld(const std::string& path) {
    Held& held = TheHeld();
    const std::lock_guard lock(held.Mutex);
    return held.Writes.contains(path);
}

} // namespace Base
