#include "base/io/KeptFile.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/Path.h"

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

/// Makes the folder that the file lies in, setting aside a file that stands in its place.
void MakeFolderOf(const std::string& path) {
    const std::string folder = Path::DirectoryName(path);
    if (folder.empty() || Directory::Exists(folder)) {
        return;
    }
    KeptFile::MakeFolder(folder);
}

/// Writes that the disk refused, by path, each with the order in which it was first held.
struct Held {
    std::mutex Mutex;
    std::map<std::string, std::pair<uint64_t, Bytes>> Writes;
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
    std::string done = Directory::Reclaim(folder);
    Directory::MendRights(folder);
    return done;
}

void KeptFile::MendRights(const std::string& path) noexcept {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (fs::is_regular_file(path, ignored)) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ignored);
    }
}

bool KeptFile::SetAsideUnlessFile(const std::string& path) {
    const Standing standing = StandingAt(path);
    return standing != Standing::Nothing && standing != Standing::AFile && SetAside(path);
}

void KeptFile::Write(const std::string& path, ByteView bytes) {
    MakeFolderOf(path);
    SetAsideUnlessFile(path);
    File::WriteAtomic(path, bytes);
}

void KeptFile::Write(const std::string& path, std::string_view text) {
    Write(path, AsBytes(text));
}

std::optional<Bytes> KeptFile::Read(const std::string& path) {
    {
        Held& held = TheHeld();
        const std::lock_guard lock(held.Mutex);
        if (const auto found = held.Writes.find(path); found != held.Writes.end()) {
            return found->second.second;
        }
    }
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

bool KeptFile::WriteOrHold(const std::string& path, ByteView bytes, std::string* why) {
    Held& held = TheHeld();
    // Under the lock, so that an older write being retried never lands after this one.
    const std::lock_guard lock(held.Mutex);
    try {
        Write(path, bytes);
        held.Writes.erase(path);
        return true;
    } catch (const IOException& error) {
        if (why) {
            *why = error.Message();
        }
        auto [place, added] = held.Writes.try_emplace(path, held.Next, Bytes());
        if (added) {
            ++held.Next;
        }
        place->second.second.assign(bytes.begin(), bytes.end());
        return false;
    }
}

size_t KeptFile::RetryHeld() {
    Held& held = TheHeld();
    const std::lock_guard lock(held.Mutex);
    std::vector<std::map<std::string, std::pair<uint64_t, Bytes>>::iterator> order;
    for (auto write = held.Writes.begin(); write != held.Writes.end(); ++write) {
        order.push_back(write);
    }
    std::ranges::sort(order, {}, [](const auto& write) { return write->second.first; });
    for (const auto& write : order) {
        try {
            Write(write->first, write->second.second);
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
