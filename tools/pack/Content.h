#pragma once

#include "content/manifest/BundleDatas.h"
#include "pack/Description.h"

#include <map>
#include <optional>

namespace KVN::Pack {

/// One version of a source, ready to be written.
struct BuiltSource {
    SourceDescription Description;
    ResourceManagement::BundleDatas Manifest;
    /// By bundle name.
    std::map<std::string, Base::Bytes> Files;
};

/// Builds the bundles and manifests from the files below `root`. A bundle depends on those, of any source, that hold
/// what its assets refer to. Throws InvalidDataException for a description that contradicts itself.
[[nodiscard]] std::vector<BuiltSource> BuildContent(const std::string& root,
                                                    const std::vector<SourceDescription>& sources);

/// Replaces the folder "AssetBundles" in `packageFolder` with what is packaged: bundles, manifests and source list.
void WritePackage(const std::vector<BuiltSource>& sources, const std::string& packageFolder);

/// What publishing wrote for one source.
struct PublishedSource {
    std::string Name;
    int64_t Version = 0;
    size_t Bundles = 0;
    /// Those whose content the CDN did not have yet.
    size_t NewBundles = 0;
    /// Whether this version was there already, with the same content.
    bool Again = false;
};

/// Adds this version to the CDN tree and keeps every earlier file. Clients cache manifests by version, so publishing
/// other content under a version that is there throws InvalidOperationException and writes nothing.
std::vector<PublishedSource> Publish(const std::vector<BuiltSource>& sources, const std::string& cdnFolder,
                                     std::string_view platform);

/// Throws InvalidOperationException, naming the version to use, for a source older than the newest that the CDN tree
/// holds: the services announce only the newest, so no client would ever be given it.
void RefuseOlderThanPublished(const std::vector<SourceDescription>& sources, const std::string& cdnFolder,
                              std::string_view platform);

/// The newest version of the source that the CDN tree holds; none before its first.
[[nodiscard]] std::optional<int64_t> NewestPublished(const std::string& cdnFolder, std::string_view platform,
                                                     std::string_view source);

/// Where a bundle lies below the CDN root.
[[nodiscard]] std::string CdnBundlePath(std::string_view platform, std::string_view hash);

} // namespace KVN::Pack
