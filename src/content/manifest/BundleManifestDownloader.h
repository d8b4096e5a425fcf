#pragma once

#include "base/Bytes.h"
#include "base/Event.h"
#include "base/Exception.h"
#include "base/async/Task.h"
#include <exception>
#include <memory>
#include <string>

namespace KVN::ResourceManagement {

class BundleManifest;

class BundleManifestRequestException : public Base::Exception {
public:
    explicit BundleManifestRequestException(std::string message, std::exception_ptr innerException = nullptr)
        : Exception(std::move(message)), m_Inner(std::move(innerException)) {}

    [[nodiscard]] const std::exception_ptr& InnerException() const noexcept { return m_Inner; }

private:
    std::exception_ptr m_Inner;
};

/// Fetches manifests and keeps them, in memory for the run and on disk for the next. Main thread, except where said.
class BundleManifestDownloader {
public:
    /// Hears the message of a failed pull before it is thrown.
    static inline Base::Event<const std::string&> onDownloadFailed;

    /// The package's manifest for an empty version; otherwise the cached file, or else the CDN's. One attempt, which
    /// fails with BundleManifestRequestException.
    static Base::Task<std::shared_ptr<BundleManifest>> Get(std::string sourceName, std::string version,
                                                           Base::CancellationToken cancellationToken = {});

    /// These four run on any thread. A name or version that is not one plain path part is never in the cache: saving
    /// it throws ArgumentException and deleting it does nothing.
    [[nodiscard]] static bool ExistsInCache(std::string_view sourceName, std::string_view version);
    static void SaveBundleManifestToCache(Base::ByteView data, std::string_view sourceName, std::string_view version);
    static void Delete(std::string_view sourceName);
    static void Delete(std::string_view sourceName, std::string_view version);

    /// Deletes the whole manifest cache, saved source lists included, and disposes.
    static void Clear();
    /// Forgets the manifests held in memory.
    static void Dispose();

    [[noreturn]] static void OnBundleManifestRequestException(const std::string& message,
                                                              std::exception_ptr innerException = nullptr);
};

} // namespace KVN::ResourceManagement
