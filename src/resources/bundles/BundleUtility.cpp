/*
 * Builds the names, addresses and paths by which bundles and manifests are found, and writes files
 * into the manifest cache. A bundle's address starts from its name: BundleManager gives the hash,
 * the hash is checked, and its prefix picks the folder below the platform's. Remote addresses hang
 * on AssetManager's root through JoinUrl, while cache and package paths start from folders the
 * engine reports. No state is kept here, so an answer follows the root, settings and hashes as
 * they stand at the call.
 */
#include "resources/bundles/BundleUtility.h"

#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "content/manifest/BundleData.h"
#include "content/manifest/BundleSourceMgr.h"
#include "core/log/D.h"
#include "platform/engine/KeptWrites.h"
#include "resources/assets/AssetManager.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/ResourceSettings.h"
#include <initializer_list>

namespace KVN::ResourceManagement {
namespace {

constexpr std::string_view BundleExt = ".ab";
constexpr std::string_view ScriptExt = ".lua";
constexpr std::string_view PackedScriptExt = ".lua.bytes";
constexpr int UrlCapacity = 512;

std::string Slashed(std::initializer_list<std::string_view> parts) {
    return Base::Join("/", parts);
}

// An empty part, such as a resRoot left unset, returns the text unchanged and never reaches
// Replace as an empty pattern.
std::string Without(std::string_view text, std::string_view part) {
    return part.empty() ? std::string(text) : Base::Replace(text, part, "");
}

// The callers pass a temporary string that dies when they return, so its text goes into the
// builder here.
TStringBuilderCache::Builder LendUrl(std::string_view url) {
    const auto builder = TStringBuilderCache::Acquire(UrlCapacity);
    builder->Append(url);
    return builder;
}

} // namespace

std::string BundleUtility::ManifestCache() {
    return Engine::Application::PersistentDataPath() + "/ManifestCache";
}

void BundleUtility::WriteToManifestCache(const std::string& path, Base::ByteView data) {
    Base::Directory::ClearWayDownTo(ManifestCache(), path);
    Base::KeptFile::Write(path, data);
}

bool BundleUtility::WriteToManifestCacheOrHold(const std::string& path, Base::ByteView data, std::string* why,
                                               std::exception_ptr* refusal) {
    Base::Directory::ClearWayDownTo(ManifestCache(), path);
    return Engine::KeptWrites::WriteOrHold(path, data, why, Base::FileRights::Usual, refusal);
}

std::string_view BundleUtility::GetPlatformName() {
    return GetPlatformForAssetBundles(Engine::Application::Platform(), Engine::Application::IsEditor());
}

std::string_view BundleUtility::GetPlatformForAssetBundles(Engine::PlatformKind platform, bool isEditor) noexcept {
    switch (platform) {
    case Engine::PlatformKind::MacOS:
        // The editor flag matters for MacOS alone: the editor there gets an empty name, while
        // Windows gives "windows" either way.
        return isEditor ? "" : "mac";
    case Engine::PlatformKind::Windows:
        return "windows";
    case Engine::PlatformKind::IOS:
        return "ios";
    case Engine::PlatformKind::Android:
        return "android";
    default:
        return "";
    }
}

std::string BundleUtility::JoinUrl(std::string_view base, std::string_view relativePath) {
    return std::string(base).append(base.ends_with('/') ? "" : "/").append(relativePath);
}

std::string BundleUtility::GetDataPath(std::string_view path, bool remote) {
    // The local form stays relative: "x.ab" gives "AssetBundles/x.ab", with no folder of the
    // device before it.
    const std::string relative = Slashed({BundleSaveName, path});
    return remote ? GetRemoteUrl(relative) : relative;
}

std::string BundleUtility::GetRemoteUrl(std::string_view relativePath) {
    return JoinUrl(AssetManager::AssetRootPath(), relativePath);
}

std::string BundleUtility::GetBundleUrl(const std::string& bundleName) {
    return GetBundleUrl(bundleName, BundleManager::GetBundleHash(bundleName));
}

std::string BundleUtility::GetBundleUrl(std::string_view bundleName, std::string_view bundleHash) {
    // The check comes before HashPrefix, which takes its folder name from the hash. A name without
    // a usable hash thus ends as an empty string, also for the overload that looks the hash up.
    if (!IsBundleHash(bundleHash)) {
        D::Error("Bundle hash not found for bundle: {0}", bundleName);
        return {};
    }
    const std::string root = AssetManager::AssetRootPath();
    // Without a root the address becomes a relative path that begins with "AssetBundles/".
    return JoinUrl(root.empty() ? BundleSaveName : root,
                   Slashed({GetPlatformName(), BundleSourceMgr::DataName, HashPrefix(bundleHash), bundleHash}));
}

TStringBuilderCache::Builder BundleUtility::GetBundleUrlUnsafe(const std::string& bundleName) {
    // A builder is lent even when no address could be made; it then has no text, and the caller
    // still has to dispose of it.
    return LendUrl(GetBundleUrl(bundleName));
}

TStringBuilderCache::Builder BundleUtility::GetBundleUrlUnsafe(std::string_view bundleName,
                                                               std::string_view bundleHash) {
    return LendUrl(GetBundleUrl(bundleName, bundleHash));
}

std::string BundleUtility::GetBundleManifestPath(std::string_view manifestName, std::string_view version) {
    return GetBundleManifestPath(AssetManager::AssetRootPath(), manifestName, version);
}

std::string BundleUtility::GetBundleManifestPath(std::string_view rootPath, std::string_view manifestName,
                                                 std::string_view version) {
    // Checked before joining, as an empty part would otherwise leave a plausible path with a
    // missing segment.
    if (rootPath.empty() || manifestName.empty() || version.empty()) {
        return {};
    }
    return JoinUrl(rootPath, Slashed({GetPlatformName(), BundleSourceMgr::ManifestName, manifestName, version}));
}

std::string BundleUtility::GetBundleManifestCachePath(std::string_view manifestName, std::string_view version) {
    return Slashed({ManifestCache(), manifestName, version});
}

std::string BundleUtility::GetBundleManifestCachePath(std::string_view manifestName) {
    return Slashed({ManifestCache(), manifestName});
}

std::string BundleUtility::GetInternalPath(std::string_view path) {
    return Slashed({Engine::Application::PackagePath(), BundleSaveName, path});
}

std::string BundleUtility::ConvertToBundleName(std::string_view assetPath, bool merge, std::string_view mergeSuffix) {
    // Both roots are removed while the text still has its slashes, since they could not match once
    // the separators are dots. If "/UI/Main Menu/Panel.prefab" is left, it becomes
    // ".UI.Main_Menu.Panel.prefab", then "ui.main_menu.panel.prefab", and without merging ends as
    // "ui.main_menu.panel.prefab.ab".
    std::string name =
        Without(Without(assetPath, Engine::Application::DataPath()), ResourceSettings::Current().resRoot);
    std::ranges::replace(name, '\\', '.');
    std::ranges::replace(name, '/', '.');
    std::ranges::replace(name, ' ', '_');
    std::string stem = Base::ToLower(Base::TrimStart(name, "."));
    if (!merge) {
        return stem.append(BundleExt);
    }
    // The last two parts are the file's name and its extension.
    std::vector<std::string> parts = Base::Split(stem, '.');
    // Four parts, as in "ui.main_menu.panel.prefab", shrink to two and give "ui.main_menu.ab", or
    // "ui.main_menu.merge.ab" with a suffix. The lower bound of 3 keeps the unsigned subtraction
    // from wrapping and leaves at least one part, so "panel.prefab" becomes "panel.ab".
    parts.resize(std::max<size_t>(parts.size(), 3) - 2);
    return Base::Join(".", parts).append(mergeSuffix.empty() ? "" : ".merge").append(BundleExt);
}

std::string BundleUtility::GetStreamedBundleName(std::string_view bundleName) {
    // A streamed name also ends with ".ab", so replacing in it again would double the marker; it
    // is returned as it is. "ui.ab" becomes "ui.__streamed.ab".
    return IsStreamedAssetBundle(bundleName) ? std::string(bundleName)
                                             : Base::Replace(bundleName, BundleExt, StreamedAbExt);
}

bool BundleUtility::IsStreamedAssetBundle(std::string_view bundleName) noexcept {
    return bundleName.ends_with(StreamedAbExt);
}

std::string_view BundleUtility::GetTextAssetExt(std::string_view path) noexcept {
    // Cutting ".lua" off ".lua.bytes" leaves ".bytes", a view into a constant that outlives the
    // call. A path already ending in ".lua.bytes" gets nothing, so FixTextAssetExt can run twice
    // without adding it twice.
    return path.ends_with(ScriptExt) ? PackedScriptExt.substr(ScriptExt.size()) : "";
}

void BundleUtility::FixTextAssetExt(std::string& path) {
    path += GetTextAssetExt(path);
}

bool BundleUtility::HasTextAssetExt(std::string_view path) noexcept {
    return path.ends_with(PackedScriptExt);
}

void BundleUtility::TrimTextAssetExt(std::string& path) {
    if (HasTextAssetExt(path)) {
        // The check above ensures that the last dot is the one of ".bytes": "a.lua.bytes" becomes
        // "a.lua".
        path.resize(path.rfind('.'));
    }
}

bool BundleUtility::ConvertToAtlasName(std::string_view atlasPath, std::string& atlasName) {
    // The output is overwritten on failure too, with an empty string. "ui/Icons.spriteatlas" gives
    // "Icons" and true.
    atlasName = atlasPath.ends_with(".spriteatlas") ? Base::Path::FileNameWithoutExtension(atlasPath) : "";
    return !atlasName.empty();
}

int32_t BundleUtility::CalculateHash(std::string_view input, bool caseSensitive) {
    constexpr uint32_t Prime = 16777619;
    uint32_t hash = 3;
    for (const char16_t unit : caseSensitive ? Base::ToUtf16(input) : Base::ToUtf16(Base::ToLower(input))) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, where a signed product could
        // overflow; the sign comes in only with the final cast. For "a", 3 ^ 97 is 98, and 98 *
        // 16777619 gives 1644206662. Empty input gives 3.
        hash = (hash ^ unit) * Prime;
    }
    return static_cast<int32_t>(hash);
}

} // namespace KVN::ResourceManagement
