#pragma once

#include "base/async/Task.h"

#include <cstdint>
#include <memory>
#include <string>

namespace KVN::ResourceManagement {

/// The CRC-32 of a file in the bundle cache, read on the thread pool, so that a large bundle costs its loader no
/// frames. Whoever asks for the same file while a read of it is under way shares that read: the file is read once, and
/// a damaged copy removed once. Main thread, but for the value, which any thread may wait for.
class CachedFileCrc {
public:
    /// The read of that file that is under way, or a new one.
    [[nodiscard]] static std::shared_ptr<CachedFileCrc> Read(const std::string& path);
    /// Call before the file is put in place anew: waits for a read of the old one to end, and keeps anyone from acting
    /// on its verdict or joining it.
    static void Replacing(const std::string& path);

    explicit CachedFileCrc(std::string path);
    CachedFileCrc(const CachedFileCrc&) = delete;

    /// A coroutine that awaits it on the main thread goes on there. A missing file reads as 0.
    [[nodiscard]] const Base::Task<uint32_t>& Value() const noexcept { return m_Value; }
    /// Blocks until the read has ended, then gives its value or throws its error.
    [[nodiscard]] uint32_t Wait() const;
    /// True for the first who found the copy damaged, who removes it; never once the file has been replaced, since
    /// the copy that was read is gone.
    [[nodiscard]] bool ClaimRemoval() noexcept;

private:
    const std::string m_Path;
    const Base::Task<uint32_t> m_Value;
    bool m_Acted = false;
};

} // namespace KVN::ResourceManagement
