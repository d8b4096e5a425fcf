#include "resources/facade/ResourceMgr.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "base/TypeName.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "content/ErrorLog.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/TextAsset.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/ResourceSettings.h"
#include "resources/extract/ExtractedFile.h"
#include "resources/facade/TextAssetHelper.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace KVN {

using namespace ResourceManagement;
using Engine::TextAsset;

namespace {

/// Each running extraction, by its bundle's name and the hash of the version that it writes out: the version in play
/// and one that arrived are written out side by side, each once.
std::set<std::pair<std::string, std::string>>& ExtractingBundles() {
    static Base::Immortal<std::set<std::pair<std::string, std::string>>> s_Versions;
    return *s_Versions;
}

/// The version that AddToExtracting marked of each bundle, so that RemoveExtracting takes off that very mark though a
/// merge in between gave the bundle another hash.
std::unordered_map<std::string, std::string>& MarkedBundles() {
    static Base::Immortal<std::unordered_map<std::string, std::string>> s_Marked;
    return *s_Marked;
}

/// Holds the version as extracting for as long as it lives, unless another extraction of that version ran already.
class Extracting {
public:
    Extracting(std::string bundleName, std::string bundleHash)
        : m_Version(std::move(bundleName), std::move(bundleHash)),
          m_Started(ExtractingBundles().insert(m_Version).second) {}
    ~Extracting() {
        if (m_Started) {
            ExtractingBundles().erase(m_Version);
        }
    }
    Extracting(const Extracting&) = delete;
    Extracting& operator=(const Extracting&) = delete;

    /// False while another extraction of the version runs.
    [[nodiscard]] bool Started() const noexcept { return m_Started; }

private:
    std::pair<std::string, std::string> m_Version;
    bool m_Started;
};

ResourceMgr::TextStream OpenStream(const AssetPtr& handle, std::string_view assetPath) {
    Engine::Object* object = handle->asset();
    if (!object) {
        D::Error("[ResourceMgr] Failed to load text asset: {0}.", assetPath);
        // Not kept, so that the next load tries again, from a bundle that may have been fetched again since.
        handle->assetUnloadable = true;
        handle->Unload();
        return nullptr;
    }
    const auto text = handle->asset().As<TextAsset>();
    if (!text) {
        D::Error("[ResourceMgr] Error asset type {0}", Base::FullTypeName(typeid(*object)));
        return nullptr;
    }
    auto stream = TextAssetHelper::GetDataStream(*text);
    stream->OnDispoing = [handle] {
        handle->assetUnloadable = true;
        handle->Unload();
    };
    return stream;
}

std::string Without(std::string_view text, std::string_view part) {
    return part.empty() ? std::string(text) : Base::Replace(text, part, "");
}

/// Empty for an asset in no bundle.
std::string HashOfAsset(std::string_view assetPath) {
    const auto bundle = BundleManager::GetBundleName(assetPath);
    return bundle ? BundleManager::GetBundleHash(bundle->bundleName) : std::string();
}

/// Nothing when it would lie outside the extract folder: both the path and the hash may come from a server. An empty
/// hash stands for an asset in no bundle.
std::optional<std::string> FindExtractPath(std::string_view assetPath, std::string_view hash) {
    std::string relative = Without(assetPath, ResourceSettings::Current().projectRoot);
    if (!hash.empty()) {
        if (!IsBundleHash(hash)) {
            return std::nullopt;
        }
        const std::string extension = Base::Path::Extension(relative);
        relative = Without(relative, extension) + "/" + std::string(hash) + extension;
    }
    relative = Base::Join("/", Base::Split(relative, '/', Base::SplitOptions::RemoveEmpty));
    if (!Base::Path::IsSafeRelative(relative)) {
        return std::nullopt;
    }
    return Base::Path::SafeJoin(ResourceMgr::ExtractDirectory(), relative);
}

/// For the version of its bundle in play.
std::optional<std::string> FindExtractPath(std::string_view assetPath) {
    return FindExtractPath(assetPath, HashOfAsset(assetPath));
}

std::string RequireExtractPath(std::string_view assetPath, std::string_view hash) {
    if (auto path = FindExtractPath(assetPath, hash)) {
        return std::move(*path);
    }
    throw Base::ArgumentException("The asset has no place in the extract folder: " + std::string(assetPath));
}

/// Whether a version of some bundle with that hash is being written out.
bool IsBeingExtracted(std::string_view hash) {
    return std::ranges::any_of(ExtractingBundles(), [&](const auto& version) { return version.second == hash; });
}

/// The folder may also hold the copies of an asset that differs only in its extension. `kept` is spared, and so is
/// what an extraction of another version that still runs is writing, whose move into place would fail.
void DeleteOtherVersions(const std::string& targetPath, const std::string& kept = {}) {
    const std::string hash = Base::Path::FileNameWithoutExtension(targetPath);
    const std::string extension = Base::Path::Extension(targetPath);
    const std::string temporaryExtension = extension + std::string(ExtractedFile::TemporarySuffix);
    for (const std::string& file : Base::Directory::Files(Base::Path::DirectoryName(targetPath))) {
        const std::string name = Base::Path::FileName(file);
        const std::string stem = name.substr(0, hash.size());
        const std::string rest = name.substr(stem.size());
        if (stem != hash && IsBundleHash(stem) && (rest == extension || rest == temporaryExtension) && file != kept &&
            !IsBeingExtracted(stem)) {
            Base::File::Delete(file);
        }
    }
}

std::string WithoutBytesSuffix(const std::string& path) {
    const size_t at = path.rfind(".bytes");
    return at == 0 ? path : path.substr(0, at);
}

} // namespace

ResourceMgr::TextStream ResourceMgr::LoadTextUnmanagedStream(std::string_view assetPath) {
    return OpenStream(AssetManager::LoadAsset<TextAsset>(assetPath, nullptr, false, false), assetPath);
}

std::optional<Base::Bytes> ResourceMgr::LoadTextBytes(std::string_view assetPath) {
    const TextStream stream = LoadTextUnmanagedStream(assetPath);
    return stream ? std::optional(stream->ReadToEnd()) : std::nullopt;
}

std::string ResourceMgr::LoadText(std::string_view assetPath) {
    const TextStream stream = LoadTextUnmanagedStream(assetPath);
    return stream ? Base::DecodeText(stream->View()) : std::string();
}

Base::Task<ResourceMgr::TextStream> ResourceMgr::LoadTextUnmanagedStreamAsync(std::string assetPath) {
    const AssetPtr handle = AssetManager::LoadAsset<TextAsset>(assetPath, nullptr, true, false);
    co_await handle->AsTask();
    co_return OpenStream(handle, assetPath);
}

void ResourceMgr::LoadTextUnmanagedStreamAsync(std::string_view assetPath, std::function<void(TextStream)> onLoaded) {
    auto deliver = [path = std::string(assetPath), onLoaded = std::move(onLoaded)](const AssetPtr& handle) {
        if (TextStream stream = OpenStream(handle, path); stream && onLoaded) {
            onLoaded(std::move(stream));
        }
    };
    AssetManager::LoadAsset<TextAsset>(assetPath, std::move(deliver), true, false);
}

std::unique_ptr<Base::Stream> ResourceMgr::LoadTextUnmanagedStreamFromCache(std::string_view assetPath) {
    if (const auto path = FindExtractPath(assetPath); path && Base::File::Exists(*path)) {
        return std::make_unique<Base::FileStream>(*path, Base::FileMode::Read);
    }
    TextStream stream = LoadTextUnmanagedStream(assetPath);
    if (stream) {
        ExtractedFile::Write(EnsureExtractPath(assetPath), stream->View());
    }
    return stream;
}

Base::Bytes ResourceMgr::LoadTextBytesFromCache(std::string_view assetPath) {
    const auto stream = LoadTextUnmanagedStreamFromCache(assetPath);
    return stream ? stream->ReadToEnd() : Base::Bytes();
}

std::string ResourceMgr::ExtractDirectory() {
    return Engine::Application::PersistentDataPath() + "/extract";
}

std::string ResourceMgr::GetExtractPath(std::string_view assetPath) {
    return RequireExtractPath(assetPath, HashOfAsset(assetPath));
}

std::string ResourceMgr::GetExtractPath(std::string_view assetPath, std::string_view bundleHash) {
    return RequireExtractPath(assetPath, bundleHash);
}

std::string ResourceMgr::EnsureExtractPath(std::string_view assetPath, std::string targetPath) {
    if (targetPath.empty()) {
        targetPath = GetExtractPath(assetPath);
    }
    if (Base::File::Exists(targetPath)) {
        Base::File::Delete(targetPath);
        return targetPath;
    }
    Base::Directory::CreateParent(targetPath);
    if (!HashOfAsset(assetPath).empty() && targetPath == FindExtractPath(assetPath)) {
        DeleteOtherVersions(targetPath);
    }
    return targetPath;
}

bool ResourceMgr::Extract(std::string_view assetPath, std::string targetPath, bool localExistsOnly) {
    if (localExistsOnly && !Exists(assetPath, true)) {
        return false;
    }
    const TextStream stream = LoadTextUnmanagedStream(assetPath);
    if (!stream) {
        return false;
    }
    try {
        ExtractedFile::Write(EnsureExtractPath(assetPath, std::move(targetPath)), stream->View());
        return true;
    } catch (...) {
        LogCaught("", "\n");
        return false;
    }
}

Base::Task<bool> ResourceMgr::ExtractAsync(std::string assetPath, std::string targetPath, bool safe) {
    const TextStream stream = co_await LoadTextUnmanagedStreamAsync(assetPath);
    if (!stream) {
        co_return false;
    }
    try {
        const std::string path = EnsureExtractPath(assetPath, std::move(targetPath));
        co_await Base::RunOnThreadPool([path, bytes = stream->View()] { ExtractedFile::Write(path, bytes); });
        co_return true;
    } catch (...) {
        LogCaught("", "\n");
        if (!safe) {
            throw;
        }
        co_return false;
    }
}

Base::Task<bool> ResourceMgr::ExtractBundleAsync(std::string bundleName, bool isStreamed, bool safe) {
    const Extracting extracting(bundleName, BundleManager::GetBundleHash(bundleName));
    if (!extracting.Started()) {
        co_return true;
    }
    bool result = true;
    try {
        std::vector<std::string> paths;
        BundleManager::GetBundleAssets(bundleName, paths);
        for (const std::string& path : paths) {
            const bool extracted = co_await ExtractAsync(isStreamed ? WithoutBytesSuffix(path) : path, {}, safe);
            result = result && extracted;
        }
    } catch (...) {
        if (!safe) {
            throw;
        }
    }
    co_return result;
}

Base::Task<bool> ResourceMgr::ExtractBundleAsync(std::shared_ptr<const BundleData> record, bool isStreamed, bool safe) {
    if (!record) {
        throw Base::ArgumentNullException("record");
    }
    const std::string bundleName = record->bundleName;
    const Extracting extracting(bundleName, record->bundleHash);
    if (!extracting.Started()) {
        co_return true;
    }
    // Loading it by its name would load the version that the merged manifest names, which during an update is the one
    // that this copy replaces.
    const auto load = Engine::AssetBundle::LoadFromCacheAsync(HashPrefix(record->bundleHash), record->bundleHash128(),
                                                              record->bundleCrc);
    co_await load->AsTask();
    const Engine::Ref<Engine::AssetBundle> bundle = load->GetBundle();
    if (!bundle) {
        D::Error("[ResourceMgr] Failed to load the bundle {0}, hash: {1}, to extract its text assets.", bundleName,
                 record->bundleHash);
        if (!safe) {
            // The copy that arrived cannot be read (damaged since its check, gone, or refused by the device): nothing
            // of it is written out.
            if (load->Failure()) {
                std::rethrow_exception(load->Failure());
            }
            throw Base::InvalidDataException(load->Error());
        }
        co_return false;
    }
    const Base::ScopeExit unload([&bundle] { bundle->Unload(true); });
    bool result = true;
    const std::vector<std::string> paths = bundle->GetAllAssetNames();
    const std::unordered_set<std::string> held(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        const std::string assetPath = isStreamed ? WithoutBytesSuffix(path) : path;
        const Engine::Ref<TextAsset> text = bundle->LoadAsset<TextAsset>(assetPath);
        if (!text) {
            continue;
        }
        try {
            // Placed where reads will look once the version is merged: a path cut at ".bytes" that is no asset of the
            // bundle is placed as an asset of no bundle.
            const std::string hash = held.contains(assetPath) ? record->bundleHash : std::string();
            const std::string target = RequireExtractPath(assetPath, hash);
            if (Base::File::Exists(target)) {
                Base::File::Delete(target);
            } else {
                Base::Directory::CreateParent(target);
                if (!hash.empty()) {
                    // The version in play keeps its copy until the version that arrived is merged.
                    DeleteOtherVersions(target, FindExtractPath(assetPath).value_or(""));
                }
            }
            co_await Base::RunOnThreadPool(
                [target, bytes = text->Share()] { ExtractedFile::Write(target, bytes.View); });
        } catch (...) {
            LogCaught("", "\n");
            if (!safe) {
                throw;
            }
            result = false;
        }
    }
    co_return result;
}

bool ResourceMgr::IsExtracting(const std::string& bundleName) {
    const auto next = ExtractingBundles().lower_bound({bundleName, std::string()});
    return next != ExtractingBundles().end() && next->first == bundleName;
}

void ResourceMgr::AddToExtracting(std::string bundleName) {
    if (MarkedBundles().contains(bundleName)) {
        return;
    }
    std::string hash = BundleManager::GetBundleHash(bundleName);
    // A version whose extraction runs already is that extraction's to take off.
    if (ExtractingBundles().emplace(bundleName, hash).second) {
        MarkedBundles().emplace(std::move(bundleName), std::move(hash));
    }
}

void ResourceMgr::RemoveExtracting(const std::string& bundleName) {
    const auto marked = MarkedBundles().find(bundleName);
    if (marked == MarkedBundles().end()) {
        return;
    }
    ExtractingBundles().erase({bundleName, marked->second});
    MarkedBundles().erase(marked);
}

} // namespace KVN
