#include "content/manifest/BundleManifestDownloader.h"

#include "base/ErrorText.h"
#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Parse.h"
#include "content/download/WebRequestSkipCertificate.h"
#include "content/manifest/BundleManifest.h"
#include "core/log/D.h"
#include "platform/engine/Guarded.h"
#include "platform/engine/web/WebRequest.h"
#include "resources/bundles/BundleUtility.h"

namespace KVN::ResourceManagement {
namespace {

using Manifest = std::shared_ptr<BundleManifest>;
/// By source name and version.
using ManifestTable = std::map<std::pair<std::string, std::string>, Manifest>;

constexpr std::chrono::seconds PackageTimeout{5};
constexpr std::chrono::seconds RemoteTimeout{15};
// A manifest names every bundle and asset of the game, and a large game's runs past the few MiB that other replies
// kept in memory may have; it is still bounded, so that a broken server cannot fill memory.
constexpr uint64_t ManifestMemoryLimit = 64ULL << 20;

Engine::Guarded<ManifestTable>& Pulled() {
    static Base::Immortal<Engine::Guarded<ManifestTable>> s_Pulled;
    return *s_Pulled;
}

/// Manifests pulled whole whose copy could not be kept, as the disk was full: the next pull of one tries the save again
/// rather than fetch it again.
using UnsavedTable = std::map<ManifestTable::key_type, std::shared_ptr<const Base::Bytes>>;

Engine::Guarded<UnsavedTable>& Unsaved() {
    static Base::Immortal<Engine::Guarded<UnsavedTable>> s_Unsaved;
    return *s_Unsaved;
}

Manifest FindPulled(const ManifestTable::key_type& key) {
    return Pulled().Read([&](const ManifestTable& table) {
        const auto entry = table.find(key);
        return entry != table.end() ? entry->second : nullptr;
    });
}

bool CanBeCached(std::string_view sourceName, std::string_view version) {
    return Base::Path::IsSafeName(sourceName) && Base::Path::IsSafeName(version);
}

/// Records where a manifest came from; the package's is the one without a version.
Manifest Stamp(Manifest manifest, const std::string& version) {
    if (!manifest) {
        throw Base::InvalidDataException("The manifest is damaged.");
    }
    if (!version.empty()) {
        manifest->SetVersion(Base::Parse<int64_t>(version));
    }
    for (const auto& [name, bundle] : manifest->Datas()) {
        bundle->bundleInPack = version.empty();
    }
    return manifest;
}

/// Fails with the request's error text as the message.
Base::Task<> Fetch(std::shared_ptr<Engine::WebRequest> request, Base::CancellationToken token) {
    token.ThrowIfCancellationRequested();
    co_await request->Send(token);
    token.ThrowIfCancellationRequested();
    if (!request->Succeeded()) {
        throw Base::IOException(request->Error());
    }
}

Base::Task<Manifest> PullBundleManifestFromStreamingAssets(std::string manifestName, Base::CancellationToken token) {
    const std::string path = BundleUtility::GetInternalPath(manifestName);
    KVN_LOG("[BundleManager] Local AssetBundle manifest path: {0}", path);
    const auto request =
        Engine::WebRequest::Create({.Url = path, .Timeout = PackageTimeout, .MemoryLimit = ManifestMemoryLimit});
    try {
        co_await Fetch(request, token);
        const Manifest manifest = Stamp(BundleManifest::Create(Base::ByteView(request->Data())), {});
        KVN_LOG("Pull bundle manifest from streamingAssets succeed: {0}", path);
        co_return manifest;
    } catch (const std::exception& error) {
        BundleManifestDownloader::OnBundleManifestRequestException(
            Base::Format("Failed to load local AssetBundle manifest: {0}, {1}", path, error.what()));
    }
}

/// Null when there is no such file. The cache holds nothing that cannot be pulled again, so a copy that cannot be read
/// is removed as the pull fails: the next pull of that version asks the CDN. It is not asked here, as at start the
/// cached manifests are read before the gateway has named the CDN.
Base::Task<Manifest> PullBundleManifestFromCache(std::string sourceName, std::string version,
                                                 Base::CancellationToken token) {
    const std::string path = BundleUtility::GetBundleManifestCachePath(sourceName, version);
    if (!Base::File::Exists(path)) {
        co_return nullptr;
    }
    std::exception_ptr failure;
    try {
        token.ThrowIfCancellationRequested();
        const Manifest manifest =
            Stamp(co_await Base::RunOnThreadPool([path] { return BundleManifest::CreateFromFile(path); }), version);
        KVN_LOG("Pull bundle manifest from cache succeed, source = {0}, version = {1}", sourceName, version);
        co_return manifest;
    } catch (const Base::OperationCanceledException&) {
        throw;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    std::string removal = "it has been removed, to be pulled again";
    try {
        Base::File::Delete(path);
    } catch (const Base::IOException& error) {
        // The save of a pulled copy clears the way to the file.
        removal = "it cannot be removed: " + error.Message();
    }
    BundleManifestDownloader::OnBundleManifestRequestException(
        Base::Format("Failed to load manifest from cache: {0}, {1}; {2}.", path, Base::TextOf(failure).Message,
                     removal),
        failure);
}

Base::Task<Manifest> PullBundleManifestFromRemote(std::string sourceName, std::string version,
                                                  Base::CancellationToken token) {
    const std::string url = BundleUtility::GetBundleManifestPath(sourceName, version);
    KVN_LOG("Pull remote bundle manifest: {0}, name = {1}, ver = {2}", url, sourceName, version);
    if (url.empty()) {
        throw BundleManifestRequestException("Pull remote bundle manifest failed, path is null or empty");
    }
    token.ThrowIfCancellationRequested();
    const auto request = Engine::WebRequest::Create({.Url = url,
                                                     .Timeout = RemoteTimeout,
                                                     .CertificateHook = WebRequestSkipCertificate::Handler(),
                                                     .MemoryLimit = ManifestMemoryLimit});
    Manifest manifest;
    try {
        co_await Fetch(request, token);
        KVN_LOG("Pull remote bundle manifest succeed, name = {0}, ver = {1}", sourceName, version);
        manifest = co_await Base::RunOnThreadPool(
            [request, version] { return Stamp(BundleManifest::Create(Base::ByteView(request->Data())), version); });
    } catch (const std::exception& error) {
        BundleManifestDownloader::OnBundleManifestRequestException(Base::Format(
            "Failed to pull remote bundle manifest: {0}, error: {1}, http status code:{2}, manifest url: {0}", url,
            error.what(), request->ResponseCode()));
    }
    // The manifest came whole: a copy that the device refuses (no room, or its storage failing) is no failure of the
    // network, and what came is kept for the save's next try.
    try {
        co_await Base::RunOnThreadPool([request, sourceName, version] {
            BundleManifestDownloader::SaveBundleManifestToCache(request->Data(), sourceName, version);
        });
    } catch (const Base::IOException&) {
        const ManifestTable::key_type key{sourceName, version};
        Unsaved().Edit([&](UnsavedTable& table) { table[key] = std::make_shared<const Base::Bytes>(request->Data()); });
        Pulled().Edit([&](ManifestTable& table) { table[key] = manifest; });
        throw;
    }
    co_return manifest;
}

/// Writes the copy of a pulled manifest that the device refused before, if one waits; throws while it still cannot.
Base::Task<> SaveWhatWaits(std::string sourceName, std::string version) {
    const ManifestTable::key_type key{sourceName, version};
    const auto bytes = Unsaved().Read([&](const UnsavedTable& table) {
        const auto entry = table.find(key);
        return entry != table.end() ? entry->second : nullptr;
    });
    if (!bytes) {
        co_return;
    }
    co_await Base::RunOnThreadPool([bytes, sourceName, version] {
        BundleManifestDownloader::SaveBundleManifestToCache(*bytes, sourceName, version);
    });
    Unsaved().Edit([&](UnsavedTable& table) { table.erase(key); });
}

} // namespace

Base::Task<Manifest> BundleManifestDownloader::Get(std::string sourceName, std::string version,
                                                   Base::CancellationToken cancellationToken) {
    if (sourceName.empty()) {
        throw BundleManifestRequestException("sourceName cannot be null or empty.");
    }
    if (!Base::Path::IsSafeName(sourceName) || !(version.empty() || Base::Path::IsSafeName(version))) {
        throw BundleManifestRequestException(
            Base::Format("Invalid source name or version: '{0}', '{1}'", sourceName, version));
    }
    Manifest manifest = FindPulled({sourceName, version});
    if (manifest) {
        co_await SaveWhatWaits(sourceName, version);
        co_return manifest;
    }
    if (version.empty()) {
        manifest = co_await PullBundleManifestFromStreamingAssets(sourceName, cancellationToken);
    } else {
        manifest = co_await PullBundleManifestFromCache(sourceName, version, cancellationToken);
    }
    if (!manifest) {
        manifest = co_await PullBundleManifestFromRemote(sourceName, version, cancellationToken);
    }
    Pulled().Edit([&](ManifestTable& table) { table[{sourceName, version}] = manifest; });
    co_return manifest;
}

bool BundleManifestDownloader::ExistsInCache(std::string_view sourceName, std::string_view version) {
    return CanBeCached(sourceName, version) &&
           Base::File::Exists(BundleUtility::GetBundleManifestCachePath(sourceName, version));
}

void BundleManifestDownloader::SaveBundleManifestToCache(Base::ByteView data, std::string_view sourceName,
                                                         std::string_view version) {
    if (!CanBeCached(sourceName, version)) {
        throw Base::ArgumentException(Base::Format("Version '{0}' of '{1}' cannot be cached.", version, sourceName));
    }
    // What stands in the way would refuse every save, and so every boot.
    BundleUtility::WriteToManifestCache(BundleUtility::GetBundleManifestCachePath(sourceName, version), data);
}

void BundleManifestDownloader::Delete(std::string_view sourceName) {
    if (!Base::Path::IsSafeName(sourceName)) {
        return;
    }
    Pulled().Edit([&](ManifestTable& table) {
        std::erase_if(table, [&](const auto& entry) { return entry.first.first == sourceName; });
    });
    Unsaved().Edit([&](UnsavedTable& table) {
        std::erase_if(table, [&](const auto& entry) { return entry.first.first == sourceName; });
    });
    Base::Directory::Delete(BundleUtility::GetBundleManifestCachePath(sourceName));
}

void BundleManifestDownloader::Delete(std::string_view sourceName, std::string_view version) {
    if (!CanBeCached(sourceName, version)) {
        return;
    }
    Pulled().Edit([&](ManifestTable& table) { table.erase({std::string(sourceName), std::string(version)}); });
    Unsaved().Edit([&](UnsavedTable& table) { table.erase({std::string(sourceName), std::string(version)}); });
    Base::File::Delete(BundleUtility::GetBundleManifestCachePath(sourceName, version));
}

void BundleManifestDownloader::Clear() {
    // A folder in it that the owner may not list or change would stop the removal, and so every repair.
    Base::Directory::MendRights(BundleUtility::ManifestCache());
    Base::Directory::Delete(BundleUtility::ManifestCache());
    Dispose();
}

void BundleManifestDownloader::Dispose() {
    Pulled().Edit([](ManifestTable& table) { table.clear(); });
    Unsaved().Edit([](UnsavedTable& table) { table.clear(); });
}

void BundleManifestDownloader::OnBundleManifestRequestException(const std::string& message,
                                                                std::exception_ptr innerException) {
    onDownloadFailed.Raise(message);
    throw BundleManifestRequestException(message, std::move(innerException));
}

} // namespace KVN::ResourceManagement
