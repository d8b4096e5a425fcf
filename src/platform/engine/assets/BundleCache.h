#pragma once

#include "platform/engine/assets/Hash128.h"

#include <optional>
#include <string>
#include <vector>

namespace Engine {

/// A handle to one folder of the disk cache of downloaded bundles; the static functions work on all folders. An entry
/// is {folder}/{name}/{hash} holding "__data" and "__info", and counts only once it has both. Any thread.
class BundleCache {
public:
    static constexpr int DefaultExpirationDelay = 150 * 86400;

    /// The first folder, and the one that Store writes to. Its expired entries go on first use.
    [[nodiscard]] static BundleCache Default();
    [[nodiscard]] static BundleCache CurrentForWriting() { return Default(); }
    /// Adds a folder, or answers the cache that it already is. A folder not there yet is made by the first entry stored
    /// or downloaded into it.
    static BundleCache Add(const std::string& path);
    [[nodiscard]] static std::vector<std::string> AllPaths();
    /// Forgets every folder, so that the next use starts from the data folder of that time, as a new process would;
    /// the files stay. For code (and tests) that starts over while the process goes on. Nothing may use the cache
    /// meanwhile.
    static void ForgetFolders();

    [[nodiscard]] static bool IsVersionCached(std::string_view name, const Hash128& hash);
    /// The entry's data file.
    [[nodiscard]] static std::optional<std::string> FindFile(std::string_view name, const Hash128& hash);
    /// Puts off the entry's expiry, and says whether there is such an entry.
    static bool MarkAsUsed(std::string_view name, const Hash128& hash);
    /// Writes an entry. Throws InvalidDataException, storing nothing, when the bytes are not a whole bundle.
    static void Store(std::string_view name, const Hash128& hash, Base::ByteView bundle);
    /// As Store, into the folder of an entry that the caller names, which should lie in one of the cache folders.
    static void StoreAt(const std::string& entry, Base::ByteView bundle);

    /// Whether the entry is a folder that can be listed, whose data and info files, where there, are plain files that
    /// can be read; an entry that is not there is whole. Anything else is damage that no load or download gets past.
    [[nodiscard]] static bool IsReadable(const std::string& entry);
    /// Removes an entry folder with all it holds, first giving its owner back the rights that removal needs, from the
    /// cache folder down, and says whether it was there. Throws IOException when it stays.
    static bool RemoveEntry(const std::string& entry);
    /// Removes the entry when it is not readable, and says whether it was not. Logs what it cannot remove.
    static bool RemoveIfUnreadable(const std::string& entry);

    /// The folders of the entries that hold a whole data file but no info file, as a crash before the info or damage
    /// leaves them; partial downloads are not among them.
    [[nodiscard]] static std::vector<std::string> EntriesWithoutInfo();

    /// Removes every folder with what it holds, and says whether all of it could be removed; each is made again by the
    /// first entry written into it. Loaded bundles are not affected.
    static bool Clear();
    /// Removes the entries not used for that many seconds.
    static bool Clear(int expiration);

    BundleCache() = default;

    [[nodiscard]] bool IsValid() const noexcept { return !m_Path.empty(); }
    /// There is no index to build, so a valid cache is ready.
    [[nodiscard]] bool IsReady() const noexcept { return IsValid(); }
    /// As it was given.
    [[nodiscard]] const std::string& Path() const noexcept { return m_Path; }
    /// In seconds.
    [[nodiscard]] int ExpirationDelay() const;
    /// Also removes the entries that have expired by the new delay, if it is positive.
    void SetExpirationDelay(int seconds) const;

private:
    explicit BundleCache(std::string path) : m_Path(std::move(path)) {}

    std::string m_Path;
};

} // namespace Engine
