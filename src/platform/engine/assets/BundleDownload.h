#pragma once

#include "platform/engine/assets/AsyncOperation.h"
#include "platform/engine/assets/Hash128.h"

#include <chrono>

namespace Engine {

class WebRequest;

/// Fetches one version of a bundle into the BundleCache, under the first two digits of its hash. A version that is
/// cached already is not transferred. Its task succeeds however it ends.
class BundleDownload final : public AsyncOperation {
public:
    /// A time-out of zero means none.
    [[nodiscard]] static std::shared_ptr<BundleDownload> Start(std::string url, const Hash128& hash,
                                                               std::chrono::milliseconds timeout = {});

    BundleDownload(std::shared_ptr<WebRequest> request, const Hash128& hash);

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
