#pragma once

#include "base/Bytes.h"
#include "base/io/Stream.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace Base {

/// The one way in which a file that the application keeps (a cache of payments, an account list, a key) meets what
/// the disk may hold in its place. A folder, or anything else that is not a file, where the file belongs holds
/// nothing the application wrote, refuses every write and reads as no file: it is set aside by File::SetAside (as
/// "<path>.damaged", or the next free name after it, never replacing what was set aside before), and the file is
/// written again. Any thread.
namespace KeptFile {

/// The name under which a damaged file, or what stood in its place, is set aside first; later ones are numbered.
[[nodiscard]] std::string AsidePath(const std::string& path);

/// Sets aside whatever stands at `path`, file or not. False when there was nothing. Throws IOException when it cannot
/// be moved.
bool SetAside(const std::string& path);

/// Sets aside what stands at `path` when it is not a file (a link to a file counts as one). False when a file or
/// nothing stands there.
bool SetAsideUnlessFile(const std::string& path);

/// Makes the folder that kept files lie in, with its parents, as Directory::Reclaim does (a link is followed, what
/// else stands in its place is set aside, and the line that says so is answered), and gives its owner back the rights
/// to every folder in it too. Throws where a link leads to no folder.
std::string MakeFolder(const std::string& folder);

/// The folders that hold the application's kept files (its data folder, its cache folder). Rights are given back only
/// within them: to each folder from the one that holds them down to the file's own, never to one above them, and never
/// for a file that lies elsewhere. Until they are named, only the file's own folder is mended.
void SetOwnFolders(std::vector<std::string> folders);

/// Gives the owner back the rights to read and write the file, and to list, enter and change each folder on the way
/// to it within the application's own folders (SetOwnFolders), which are the application's own.
void MendRights(const std::string& path) noexcept;

/// As File::WriteAtomic, but the write is made to land: a missing folder is created, a file in place of that folder
/// and anything but a file in place of the file itself are set aside first, and the owner is given back the rights to
/// the folder. What the disk still refuses (no space, rights not ours to give) throws IOException. An owner-only file,
/// and a folder made for it, are never within anyone else's reach, not even while the file is being written.
void Write(const std::string& path, ByteView bytes, FileRights rights = FileRights::Usual);
void Write(const std::string& path, std::string_view text, FileRights rights = FileRights::Usual);

/// The file opened to be added to, as a log is: its folder is made, or given back to its owner, anything but a file in
/// its place is set aside, and a file that its owner may not write is given back the owner's rights. Throws
/// IOException when it still cannot be opened.
[[nodiscard]] FileStream OpenToAppend(const std::string& path);

/// The file's bytes, or those of a write of it that is held; nothing when neither is there. What stands in its place
/// and is not a file is set aside. A file, or its folder, that its owner may not read is given back the owner's
/// rights (it is ours, and a write would replace it anyway). Throws IOException when it still cannot be read.
[[nodiscard]] std::optional<Bytes> Read(const std::string& path);

/// Writes as Write does, and throws nothing for the disk: a write that fails is held in memory, read by Read in the
/// file's stead, and tried again by RetryHeld until it lands or a newer write of the file replaces it, so that a change
/// outlasts a full disk and a kill once there is space again. Answers whether it landed now; `why` hears the disk's
/// reason when it did not, and `refusal` the error itself, for a caller that must fail with it. The write that lands
/// later carries the same rights.
bool WriteOrHold(const std::string& path, ByteView bytes, std::string* why = nullptr,
                 FileRights rights = FileRights::Usual, std::exception_ptr* refusal = nullptr);
/// Tries each held write once more, the oldest first; answers how many are still held.
size_t RetryHeld();
/// Whether a write of the file waits to be tried again.
[[nodiscard]] bool IsHeld(const std::string& path);
/// Deletes the file and drops a write of it that is held, so that no retry brings it back. False when neither was
/// there; throws IOException when the file cannot be deleted.
bool Delete(const std::string& path);

} // namespace KeptFile
} // namespace Base
