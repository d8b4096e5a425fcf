#pragma once

#include "content/manifest/BundleDatas.h"
#include "pack/Description.h"

#include <map>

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

/// Adds this version to the CDN tree and keeps every earlier file. Clients cache manifests by version, so publishing
/// other content under a version that is there throws InvalidOperationException and writes nothing.
void Publish(const std::vector<BuiltSource>& sources, const std::string& cdnFolder, std::string_view platform);

/// Where a bundle lies below the CDN root.
[[nodiscard]] std::string CdnBundlePath(std::string_view platform, std::string_view hash);

} // namespace KVN::Pack
