#pragma once

#include "platform/engine/assets/AsyncOperation.h"
#include "platform/engine/assets/Hash128.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace Engine {

class WebRequest;

/// How a BundleDownload goes about it; a zero time means none.
struct BundleDownloadOptions {
    std::chrono::milliseconds Timeout{0};
    /// See WebRequestOptions::StallTimeout.
    std::chrono::milliseconds StallTimeout{0};
    /// The body is refused as soon as it is known to be longer, so that no more of it is held in memory.
    uint64_t MaxLength = UINT64_MAX;
    /// The folder that the entry is written to; empty, the default folder's entry of the hash's first two digits.
    std::string Entry;
};

/// Fetches one version of a bundle into the BundleCache, under the first two digits of its hash. A version that is
/// cached already is not transferred. Its task succeeds however it ends.
class BundleDownload final : public AsyncOperation {
public:
    [[nodiscard]] static std::shared_ptr<BundleDownload> Start(std::string url, const Hash128& hash,
                                                               BundleDownloadOptions options = {});

    BundleDownload(std::shared_ptr<WebRequest> request, const Hash128& hash, std::string entry);

    [[nodiscard]] bool Succeeded() const noexcept { return m_Progress >= 1 && Error().empty(); }
    /// These two are empty until it is done.
    [[nodiscard]] const std::string& Error() const noexcept { return m_Error; }
    [[nodiscard]] const Base::Bytes& Data() const noexcept { return m_Data; }

private:
    void Step() override;

    std::shared_ptr<WebRequest> m_Request;
    Base::Task<Base::Bytes> m_Fetch;
    Base::Bytes m_Data;
    std::string m_Error;
};

} // namespace Engine
