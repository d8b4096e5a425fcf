#pragma once

#include "base/async/Task.h"

#include <functional>
#include <string_view>

namespace KVN::ResourceManagement {

/// Knows whether the stored bundles lie where the current number of cache folders puts them. Main thread.
class EngineCacheMigrator {
public:
    /// The preference that holds the folder count of the stored layout; 1 when absent.
    static constexpr std::string_view CacheCountKey = "EngineCacheCount";

    static void Init();
    [[nodiscard]] static bool IsDone() noexcept { return m_IsDone; }
    /// A change is recorded in the preferences at once.
    static void SetIsDone(bool done);

    /// One attempt at moving them there, which reports 0 to 100. From the third in a row it clears the caches instead.
    static Base::Task<> Run(std::function<void(float)> onProgress = {});

private:
    static inline bool m_IsDone = false;
    /// Attempts since the last success.
    static inline int m_TryCount = 0;
};

} // namespace KVN::ResourceManagement
