/*
 * Turns a sample's time and allocated bytes into short text for display, choosing the size unit by
 * magnitude.
 */
#include "app/diagnostics/KVNProfiler.h"

#include "base/text/Format.h"

#include <utility>

namespace KVN {

std::string KVNProfiler::ProfileSample::GetFormatedTimes() const {
    return Base::Format("{0:f2}ms", m_pTimes);
}

std::string KVNProfiler::ProfileSample::GetFormatedGcSize() const {
    constexpr std::pair<int, const char*> Units[] = {{1 << 30, "GB"}, {1 << 20, "MB"}, {1 << 10, "KB"}};
    for (const auto& [bytes, name] : Units) {
        // The units run from largest to smallest, so the first match wins. 1536 gives 1.50KB,
        // while exactly 1024 is still shown in bytes.
        if (m_pGcAlloc > bytes) {
            return Base::Format("{0:f2}{1}", m_pGcAlloc / bytes, name);
        }
    }
    return Base::Format("{0:f2}B", m_pGcAlloc);
}

} // namespace KVN
