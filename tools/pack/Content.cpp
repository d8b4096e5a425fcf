/*
 * Builds the bundles and manifests of several sources in memory, then writes them into a package
 * folder or a CDN folder. BuildContent makes two passes: the first enters every name, asset and
 * atlas in a Catalog and refuses clashes, and the second builds each source against the full
 * catalog, so a dependency or an address may lead to a bundle of a later source. WritePackage and
 * Publish take that result and write the bytes that the manifests were computed from.
 * RefuseOlderThanPublished needs only the descriptions, so it can run before anything is built.
 */
#include "pack/Content.h"

#include "base/codec/Compression.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "content/manifest/BundleSourceMgr.h"
#include "content/manifest/ManifestFile.h"
#include "pack/Bundles.h"
#include "resources/bundles/BundleUtility.h"

#include <fmt/format.h>

#include <charconv>
#include <set>

namespace KVN::Pack {
namespace {

using namespace ResourceManagement;

/// What spans the sources. As in the client, letter case does not count.
struct Catalog {
    /// Bundles and sources share the package's folder, and so one set of names.
    IgnoreCaseMap<bool> IsBundle{{std::string(BundleUtility::SourceManifest), false}};
    // From an asset's path to the name of the one bundle that holds it, across all sources.
    IgnoreCaseMap<std::string> BundleOfAsset;
    // From the name that ConvertToAtlasName gives to the path of the atlas asset; sprites name
    // their atlas by this key.
    IgnoreCaseMap<std::string> AtlasPaths;
};

template <class... Args>
[[noreturn]] void Refuse(fmt::format_string<Args...> format, Args&&... args) {
    throw Base::InvalidDataException(fmt::format(format, std::forward<Args>(args)...));
}

// A set, because a bundle may list both a folder and a file in it. A repeated asset would make
// AddBundle refuse the bundle for clashing with itself.
std::set<std::string> AssetsOf(const std::string& root, const BundleDescription& bundle) {
    std::set<std::string> assets;
    for (const std::string& source : bundle.Assets) {
        std::ranges::move(ListAssets(root, source), std::inserter(assets, assets.end()));
    }
    return assets;
}

// The map ignores case, so a source "Base" and a bundle "base" clash, as does any name equal to
// that of the source manifest.
void AddName(Catalog& catalog, const std::string& name, bool isBundle) {
    if (!Base::Path::IsSafeName(name) || !catalog.IsBundle.TryAdd(name, isBundle)) {
        Refuse("The name '{}' is taken, or is no plain file name.", name);
    }
}

void AddBundle(Catalog& catalog, const std::string& root, const BundleDescription& bundle) {
    AddName(catalog, bundle.Name, true);
    for (const std::string& asset : AssetsOf(root, bundle)) {
        // Paths that differ only in letter case clash here too, even within one bundle.
        if (!catalog.BundleOfAsset.TryAdd(asset, bundle.Name)) {
            Refuse("'{}' is in both '{}' and '{}'.", asset, catalog.BundleOfAsset.At(asset), bundle.Name);
        }
        std::string atlas;
        // Atlas names have to be unique over all sources, since a sprite gives only the name and
        // ListAsset must find one path for it.
        if (BundleUtility::ConvertToAtlasName(asset, atlas) && !catalog.AtlasPaths.TryAdd(atlas, asset)) {
            Refuse("Two atlases are named '{}'.", atlas);
        }
    }
}

// Joins the declared dependencies with the bundles that hold what this one's assets refer to. Only
// direct dependencies are listed. The catalog must be complete by now, or a bundle of a later
// source would be refused or missed.
std::vector<std::string> DependenciesOf(const Catalog& catalog, const std::string& root,
                                        const BundleDescription& bundle) {
    std::set<std::string> names;
    for (const std::string& name : bundle.Dependencies) {
        // A name that is in the catalog but belongs to a source is refused as well.
        const auto known = catalog.IsBundle.FindEntry(name);
        if (known == catalog.IsBundle.end() || !known->second) {
            Refuse("'{}' depends on '{}', which is no bundle.", bundle.Name, name);
        }
        // The catalog's spelling is used, not the description's: if "UI" is declared for a bundle
        // named "ui", the set gets "ui", and finding the same bundle through a reference adds no
        // second name.
        names.insert(known->first);
    }
    for (const std::string& asset : AssetsOf(root, bundle)) {
        for (const std::string& reference : ListReferences(root, asset)) {
            // What no bundle holds may be a built-in resource.
            if (const std::string* holder = catalog.BundleOfAsset.Find(reference)) {
                names.insert(*holder);
            }
        }
    }
    // Assets often refer to others in their own bundle, and a bundle must not depend on itself.
    names.erase(bundle.Name);
    return {names.begin(), names.end()};
}

void ListAsset(BundleDatas& manifest, const Catalog& catalog, const std::string& root, const std::string& asset) {
    manifest.Names.Add(asset, std::make_shared<BundleName>(BundleName{catalog.BundleOfAsset.At(asset)}));
    if (std::string atlas; BundleUtility::ConvertToAtlasName(asset, atlas)) {
        manifest.Atlases.Add(atlas, asset);
    }
    if (asset.ends_with(".sprite")) {
        const Base::Value sprite = Base::Json::Parse(Base::File::ReadText(Base::Path::SafeJoin(root, asset)));
        // The lookup covers the atlases of all sources, so a sprite and its atlas may lie in
        // different bundles. An "Atlas" that is not text gives null and is refused like an unknown
        // name.
        const std::string* atlasPath =
            sprite["Atlas"].IsText() ? catalog.AtlasPaths.Find(sprite["Atlas"].AsText()) : nullptr;
        if (!atlasPath) {
            Refuse("No bundle holds the atlas of '{}'.", asset);
        }
        // The sprite's name is its file name alone: "icons/coin.sprite" becomes "coin".
        manifest.Sprites.Add(
            asset, std::make_shared<SpriteInfo>(SpriteInfo{*atlasPath, Base::Path::FileNameWithoutExtension(asset)}));
    }
}

BuiltSource BuildSource(const Catalog& catalog, const std::string& root, const SourceDescription& source) {
    BuiltSource built{.Description = source};
    for (const BundleDescription& bundle : source.Bundles) {
        // Hash, checksum and size are all taken from the bytes kept in Files, and those are what
        // WritePackage and Publish later write.
        const Base::Bytes& file = built.Files[bundle.Name] = BuildBundle(root, bundle.Assets);
        // A bundle counts as in the package only if both it and its source are marked as packaged.
        // Its groups become one text, such as "a;b".
        built.Manifest.Datas.Add(bundle.Name, std::make_shared<BundleData>(BundleData{
                                                  .bundleHash = Engine::Hash128::Compute(file).ToString(),
                                                  .bundleCrc = Base::Crc32(file),
                                                  .bundleInPack = source.Packaged && bundle.Packaged,
                                                  .isStreamedAssets = bundle.Streamed,
                                                  .groups = Base::Join(";", bundle.Groups),
                                                  .bundleName = bundle.Name,
                                                  .bundleDependencies = DependenciesOf(catalog, root, bundle),
                                                  .bundleSize = static_cast<int64_t>(file.size()),
                                              }));
        for (const std::string& asset : AssetsOf(root, bundle)) {
            ListAsset(built.Manifest, catalog, root, asset);
        }
    }
    for (const auto& [key, group] : source.Addresses) {
        for (const auto& [address, asset] : group) {
            // The whole catalog is asked, so an address may lead to an asset in another source's
            // bundle.
            if (!catalog.BundleOfAsset.Contains(asset)) {
                Refuse("The address '{}' leads to '{}', which no bundle holds.", address, asset);
            }
            built.Manifest.AddAddress(key, address, asset);
        }
    }
    return built;
}

/// The client takes every bundle of the package's manifest to be in the package.
BundleDatas PackagedPart(BundleDatas manifest) {
    // The order matters, as each step filters by what the one before it left: bundles first, then
    // the assets of removed bundles, then the sprites and atlases of removed assets. The parameter
    // is a copy, so the caller's manifest keeps its on-demand bundles for Publish.
    manifest.Datas.RemoveIf([](const auto& bundle) { return bundle.second->IsOnDemand(); });
    manifest.Names.RemoveIf([&](const auto& asset) { return !manifest.Datas.Contains(asset.second->bundleName); });
    manifest.Sprites.RemoveIf([&](const auto& sprite) { return !manifest.Names.Contains(sprite.first); });
    manifest.Atlases.RemoveIf([&](const auto& atlas) { return !manifest.Names.Contains(atlas.second); });
    return manifest;
}

void WriteFile(const std::string& folder, std::string_view relativePath, Base::ByteView bytes) {
    const std::string path = Base::Path::SafeJoin(folder, relativePath);
    Base::Directory::CreateParent(path);
    Base::File::WriteAtomic(path, bytes);
}

} // namespace

std::vector<BuiltSource> BuildContent(const std::string& root, const std::vector<SourceDescription>& sources) {
    Catalog catalog;
    for (const SourceDescription& source : sources) {
        AddName(catalog, source.Name, false);
        for (const BundleDescription& bundle : source.Bundles) {
            AddBundle(catalog, root, bundle);
        }
    }
    std::vector<BuiltSource> built;
    for (const SourceDescription& source : sources) {
        built.push_back(BuildSource(catalog, root, source));
    }
    return built;
}

void WritePackage(const std::vector<BuiltSource>& sources, const std::string& packageFolder) {
    const std::string folder = Base::Path::Combine(packageFolder, BundleUtility::BundleSaveName);
    // Clears out bundles of an earlier packing that no manifest would list any more. Anything else
    // kept in this folder is lost too.
    Base::Directory::Delete(folder);
    BundleSourceManifest list;
    for (const auto& [source, manifest, files] : sources) {
        // A source that is not packaged gets neither files nor an entry in the list.
        if (!source.Packaged) {
            continue;
        }
        const BundleDatas packaged = PackagedPart(manifest);
        for (const auto& [name, bundle] : packaged.Datas) {
            WriteFile(folder, name, files.at(name));
        }
        WriteFile(folder, source.Name, BundleDatas::Serialize(packaged));
        list.sources.push_back(std::make_shared<BundleSource>(source.Name, std::to_string(source.Version),
                                                              source.Update, source.AutoLoad));
    }
    // Written even when no source is packaged; the list is then empty.
    WriteFile(folder, BundleUtility::SourceManifest, BundleSourceManifest::Serialize(list));
}

std::vector<PublishedSource> Publish(const std::vector<BuiltSource>& sources, const std::string& cdnFolder,
                                     std::string_view platform) {
    // Manifests are held back here while every source is checked against what is published, so a
    // refused version throws before anything is written.
    std::map<std::string, Base::Bytes> manifests;
    std::vector<PublishedSource> published;
    for (const auto& [source, manifest, files] : sources) {
        const std::string path =
            fmt::format("{}/{}/{}/{}", platform, BundleSourceMgr::ManifestName, source.Name, source.Version);
        const Base::Bytes& file = manifests[path] = BundleDatas::Serialize(manifest);
        const std::string existing = Base::Path::SafeJoin(cdnFolder, path);
        const bool again = Base::File::Exists(existing);
        // Both sides are unwrapped first, so only a difference in content counts as a change.
        // Publishing the same content under the same version again is allowed and reported as
        // Again.
        if (again && ManifestFile::Unwrap(Base::File::ReadBytes(existing)) != ManifestFile::Unwrap(file)) {
            // Clients keep a manifest by its version, so changed content needs a version no client has seen.
            const int64_t next = NewestPublished(cdnFolder, platform, source.Name).value_or(source.Version) + 1;
            throw Base::InvalidOperationException(
                fmt::format("Version {} of '{}' is already published with other content: pack version {} or later.",
                            source.Version, source.Name, next));
        }
        published.push_back({.Name = source.Name, .Version = source.Version, .Again = again});
    }
    // The loop above added one entry to published for each source, in the same order, so the index
    // fits both lists.
    for (size_t i = 0; i < sources.size(); ++i) {
        for (const auto& [name, bundle] : sources[i].Manifest.Datas) {
            const std::string path = CdnBundlePath(platform, bundle->bundleHash);
            ++published[i].Bundles;
            // This has to come before the write, which would make every bundle look old. Two
            // bundles with identical bytes share a path, so the second of them does not count as
            // new.
            if (!Base::File::Exists(Base::Path::SafeJoin(cdnFolder, path))) {
                ++published[i].NewBundles;
            }
            WriteFile(cdnFolder, path, sources[i].Files.at(name));
        }
    }
    // Last, so that no client sees a manifest ahead of its bundles.
    for (const auto& [path, file] : manifests) {
        WriteFile(cdnFolder, path, file);
    }
    return published;
}

std::optional<int64_t> NewestPublished(const std::string& cdnFolder, std::string_view platform,
                                       std::string_view source) {
    const std::string folder =
        Base::Path::SafeJoin(cdnFolder, fmt::format("{}/{}/{}", platform, BundleSourceMgr::ManifestName, source));
    if (!Base::Directory::Exists(folder)) {
        return std::nullopt;
    }
    std::optional<int64_t> newest;
    // File names are the versions. Files whose names are not whole numbers are passed over, and if
    // none is left the result is empty, as for a missing folder.
    for (const std::string& file : Base::Directory::Files(folder)) {
        const std::string name = Base::Path::FileName(file);
        int64_t version = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), version);
        // The number must span the entire name: "12" counts, while "12.tmp" and "v12" do not. A
        // number too large for int64_t sets the error and is skipped.
        if (error == std::errc() && end == name.data() + name.size()) {
            // The first version found is compared with itself, which makes it the starting
            // maximum.
            newest = std::max(newest.value_or(version), version);
        }
    }
    return newest;
}

void RefuseOlderThanPublished(const std::vector<SourceDescription>& sources, const std::string& cdnFolder,
                              std::string_view platform) {
    for (const SourceDescription& source : sources) {
        const auto newest = NewestPublished(cdnFolder, platform, source.Name);
        // With version 7 published, 6 is refused and the message suggests 8. An equal version
        // passes, because Publish decides by content whether it may be repeated.
        if (newest && source.Version < *newest) {
            throw Base::InvalidOperationException(
                fmt::format("Version {} of '{}' is older than version {} on the CDN, and clients take only the newest: "
                            "pack version {} or later.",
                            source.Version, source.Name, *newest, *newest + 1));
        }
    }
}

// The path depends on platform and hash alone, so an unchanged bundle keeps its file across
// versions, and changed bytes get a new path beside the old one.
std::string CdnBundlePath(std::string_view platform, std::string_view hash) {
    return fmt::format("{}/{}/{}/{}", platform, BundleSourceMgr::DataName, HashPrefix(hash), hash);
}

} // namespace KVN::Pack
