#pragma once

#include "base/Bytes.h"
#include "base/Exception.h"
#include "base/io/Stream.h"
#include "base/time/DateTime.h"

#include <functional>
#include <string>
#include <vector>

namespace Base {

/// Throws what stands for an errno value: FileNotFoundException, DirectoryNotFoundException, or an IOException whose
/// code may be ResultCode::DiskFull or AccessDenied. Everything in this header fails this way.
[[noreturn]] void ThrowFileError(int error, const std::string& path);
/// Whether a lock refused with that errno value says that the file system takes no locks at all, as network and shared
/// folders answer, rather than that another holder has it.
[[nodiscard]] bool LocksUnsupported(int error) noexcept;

namespace File {

/// False for a folder.
[[nodiscard]] bool Exists(const std::string& path) noexcept;
[[nodiscard]] int64_t Size(const std::string& path);
/// Both in UTC. Where the file system keeps no creation time, the last write stands in.
[[nodiscard]] DateTime LastWriteTime(const std::string& path);
[[nodiscard]] DateTime CreationTime(const std::string& path);

[[nodiscard]] Bytes ReadBytes(const std::string& path);
/// Decoded as by DecodeText.
[[nodiscard]] std::string ReadText(const std::string& path);

/// Replaces the file in one step: after any failure or crash it is either the old file or the new. On return the new
/// file and its folder entry are on disk, so that it outlasts a power cut too; a failure to sync the folder throws,
/// though the file may then already be the new one. Like Append, Copy and Move, it needs the folder to exist. The
/// temporary file that becomes the new one is opened with `rights`, so an owner-only file is never anyone else's.
void WriteAtomic(const std::string& path, ByteView bytes, FileRights rights = FileRights::Usual);
void WriteAtomic(const std::string& path, std::string_view text);
void WriteAtomic(const std::string& path, const std::function<void(Stream&)>& write,
                 FileRights rights = FileRights::Usual);
/// Deletes, anywhere under the folder, the temporary files that WriteAtomic calls of processes no longer running
/// have left behind, and answers how many. Nothing else would ever reuse or remove them.
int RemoveStaleTemporaries(const std::string& folder);

void Append(const std::string& path, ByteView bytes);
void Append(const std::string& path, std::string_view text);
/// Both replace `to` in one step.
void Copy(const std::string& from, const std::string& to);
void Move(const std::string& from, const std::string& to);
/// False when there was no such file.
bool Delete(const std::string& path);
/// Moves whatever stands at `path` (a file, a folder, a symbolic link as it is) to the first free one of
/// "<path>.damaged", "<path>.damaged.2", "<path>.damaged.3", ..., and answers that name; empty when nothing stood
/// there. What was set aside before is never replaced: nothing is deleted to make way.
std::string SetAside(const std::string& path);

} // namespace File

namespace Directory {

enum class Depth { TopOnly, Recursive };

[[nodiscard]] bool Exists(const std::string& path) noexcept;
/// Creates missing parents too; an existing folder is fine.
void Create(const std::string& path);
/// Creates the folder that a file is to lie in.
void CreateParent(const std::string& filePath);
/// Deletes the folder with all it holds; false when there was none. Of a symbolic link to a folder, what the folder
/// holds is deleted and the link stays.
bool Delete(const std::string& path);
/// Gives the owner the rights to list, enter and change the folder at `path` itself, a symbolic link followed, as a
/// folder that the application keeps must allow. What is not the owner's to change is left as it is. False when no
/// folder stands there.
bool GiveOwnerRights(const std::string& path) noexcept;
/// Gives the owner the rights to list, enter and change the folder at `path` and every folder below it, so that what
/// they hold can be read, replaced or removed. What is not a folder, or not the owner's to change, is left as it is.
/// A symbolic link at `path` is followed; those below it are not.
void MendRights(const std::string& path) noexcept;
/// The same for each folder from `root` down to the one that holds `path`, without which `path` cannot be reached, and
/// removes a file that stands in place of one of those folders; nothing when `path` does not lie below `root`. Only for
/// folders whose content may be taken again, such as caches. A symbolic link on the way is followed and never removed.
void ClearWayDownTo(const std::string& root, const std::string& path) noexcept;
/// Makes `path` a folder that its owner can list, enter and change, for a folder whose content cannot be taken again,
/// such as the player's own: a symbolic link is followed and never removed, and anything else in its place is moved
/// aside by File::SetAside. Answers a line that says what was set aside, empty when nothing was. Throws where a link
/// leads to no folder, or the folder cannot be made.
[[nodiscard]] std::string Reclaim(const std::string& path);
void Move(const std::string& from, const std::string& to);

/// The sorted paths, each starting with `path`, of the entries whose name matches the `*` and `?` pattern.
[[nodiscard]] std::vector<std::string> Files(const std::string& path, const std::string& pattern = "*",
                                             Depth depth = {});
[[nodiscard]] std::vector<std::string> Directories(const std::string& path, const std::string& pattern = "*",
                                                   Depth depth = {});

} // namespace Directory
} // namespace Base
