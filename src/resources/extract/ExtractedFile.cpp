#include "resources/extract/ExtractedFile.h"

#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/Stream.h"

#include <array>
#include <filesystem>
#include <mutex>

namespace KVN::ResourceManagement::ExtractedFile {
namespace {

/// Two writers of one path would share its temporary file; writers of different paths seldom share a lock.
std::mutex& LockOf(const std::string& path) {
    static Base::Immortal<std::array<std::mutex, 32>> s_Locks;
    return (*s_Locks)[std::hash<std::string>()(path) % s_Locks->size()];
}

} // namespace

void Write(const std::string& path, Base::ByteView bytes) {
    const std::string temporary = path + std::string(TemporarySuffix);
    const std::lock_guard lock(LockOf(path));
    // Whatever stands at the temporary path is no one's work but an earlier attempt's: a folder, a file its owner may
    // not write, a link (removed itself, never what it names). Left there, it would refuse every later copy.
    std::error_code cleared;
    std::filesystem::remove_all(temporary, cleared);
    Base::FileStream file(temporary, Base::FileMode::Create);
    try {
        file.Write(bytes);
        file.Sync();
        file.Close();
        Base::File::Move(temporary, path);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

} // namespace KVN::ResourceManagement::ExtractedFile
