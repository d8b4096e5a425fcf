#pragma once

#include <string>
#include <string_view>

namespace KVN {

/// The sample recorder's front. A shipped client records nothing.
class KVNProfiler {
public:
    struct ProfileSample {
        std::string m_pName;
        /// Bytes allocated.
        double m_pGcAlloc = 0;
        double m_pCalls = 0;
        /// Milliseconds.
        double m_pTimes = 0;

        [[nodiscard]] std::string GetFormatedTimes() const;
        /// In the largest unit that it exceeds.
        [[nodiscard]] std::string GetFormatedGcSize() const;
    };

    static void DoInit(std::string_view /*logToFilePath*/) noexcept {}
    static void DoStartRecord(std::string_view /*sampleRegex*/) noexcept {}
    static void DoEndRecord() noexcept {}
};

} // namespace KVN
