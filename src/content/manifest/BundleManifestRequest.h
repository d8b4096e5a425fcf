#pragma once

#include "content/manifest/BundleManifestDownloader.h"

namespace KVN::ResourceManagement {

/// One pull of one manifest: Get it, await Send, read `data`.
class BundleManifestRequest : public std::enable_shared_from_this<BundleManifestRequest> {
public:
    [[nodiscard]] static std::shared_ptr<BundleManifestRequest> Get(std::string sourceName, std::string version);

    BundleManifestRequest(std::string sourceName, std::string version) noexcept
        : m_SourceName(std::move(sourceName)), m_Version(std::move(version)) {}

    /// Both end as cancelled or with a BundleManifestRequestException when they fail.
    Base::Task<> Send(Base::CancellationToken cancellationToken = {}) {
        return PullBundleManifest(std::move(cancellationToken));
    }
    Base::Task<> PullBundleManifest(Base::CancellationToken cancellationToken = {});

    [[nodiscard]] bool isDone() const noexcept { return m_IsDone; }
    /// Null until done, and after a failure.
    [[nodiscard]] const std::shared_ptr<BundleManifest>& data() const noexcept { return m_BundleManifest; }

private:
    std::string m_SourceName;
    std::string m_Version;
    bool m_IsDone = false;
    std::shared_ptr<BundleManifest> m_BundleManifest;
};

} // namespace KVN::ResourceManagement
