/*
 * Hands a source name and version to BundleManifestDownloader and keeps the manifest that comes
 * back.
 */
#include "content/manifest/BundleManifestRequest.h"

#include "base/ScopeExit.h"

namespace KVN::ResourceManagement {

std::shared_ptr<BundleManifestRequest> BundleManifestRequest::Get(std::string sourceName, std::string version) {
    return std::make_shared<BundleManifestRequest>(std::move(sourceName), std::move(version));
}

Base::Task<> BundleManifestRequest::PullBundleManifest(Base::CancellationToken cancellationToken) {
    // Runs on every way out, a throw included, so isDone tells that the pull ended, not that it
    // succeeded.
    const Base::ScopeExit markDone([this] { m_IsDone = true; });
    m_BundleManifest = nullptr;
    try {
        m_BundleManifest = co_await BundleManifestDownloader::Get(m_SourceName, m_Version, cancellationToken);
    } catch (const Base::OperationCanceledException&) {
        throw;
    } catch (const BundleManifestRequestException&) {
        throw;
    } catch (const std::exception& error) {
        // A refused save arrives here as an IOException; its text is kept and the original travels
        // along as InnerException.
        throw BundleManifestRequestException(error.what(), std::current_exception());
    }
}

} // namespace KVN::ResourceManagement
