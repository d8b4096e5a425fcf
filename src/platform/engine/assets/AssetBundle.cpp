/*
 * Loads bundle files in two halves: reading, checking and unpacking, which any thread may do, and
 * making the engine object, which happens in GetBundle() on the caller's thread. The pool thread
 * and the request share one record, and whichever reaches it first does the reading while the
 * other waits or finds it done. A loaded bundle answers requests by handing names to its store,
 * which imports the files and keeps the objects. Destroying the bundle drops that store, and later
 * use of the bundle throws.
 */
#include "platform/engine/assets/AssetBundle.h"

#include "base/codec/Compression.h"
#include "base/io/File.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/AssetStore.h"
#include "platform/engine/assets/BundleArchive.h"
#include "platform/engine/assets/BundleCache.h"

#include <fmt/format.h>

#include <atomic>
#include <mutex>

namespace Engine {
namespace {

class BundleStore final : public AssetStore {
public:
    explicit BundleStore(BundleArchive archive) : AssetStore(true), m_Archive(std::move(archive)) {}

    std::optional<SharedBytes> Read(std::string_view path) const override { return m_Archive.Find(path); }

    // Side-car files are left out of the listing, yet Read() still finds them, which
    // ImportContext::Settings() relies on.
    std::vector<std::string> Paths() const override {
        std::vector<std::string> paths;
        for (const auto& [path, bytes] : m_Archive.Files()) {
            if (!path.ends_with(AssetImporter::SettingsExtension)) {
                paths.push_back(path);
            }
        }
        return paths;
    }

    std::vector<std::string> Candidates(std::string_view name) const override {
        // An exact path wins alone. Otherwise several files may answer: "icon" yields both
        // "ui/icon.png" and "fonts/icon.txt", in the archive's order, and the caller tries them in
        // turn.
        if (m_Archive.Files().contains(name)) {
            return {std::string(name)};
        }
        std::vector<std::string> paths = Paths();
        std::erase_if(paths, [&](const std::string& path) { return !IsNameOf(name, path); });
        return paths;
    }

private:
    BundleArchive m_Archive;
};

} // namespace

/// The part of a load that needs no engine, done once by whichever thread comes first.
struct BundleRequest::Reading {
    std::string Path;
    uint32_t Crc = 0;
    std::optional<BundleArchive> Archive;
    std::string Error;
    std::exception_ptr Failure;
    std::once_flag Once;
    std::atomic<bool> IsOver = false;

    void Finish() {
        // A second caller blocks here until the first has finished, so the fields below are
        // complete for both once this returns.
        std::call_once(Once, [this] {
            try {
                Read();
            } catch (const std::exception& error) {
                Error = fmt::format("Cannot load the bundle '{}': {}", Path, error.what());
                // The text serves the log, while the exception itself is kept so that its type and
                // details survive the move to another thread.
                Failure = std::current_exception();
            }
            // Set last, after either outcome, because IsDone() takes it as the sign that the
            // result can be picked up.
            IsOver = true;
        });
    }

    void Read() {
        Base::Bytes bytes = Base::File::ReadBytes(Path);
        // With an expected CRC of 0 the sum is not computed: `actual` is 0 as well, the two match,
        // and the file passes.
        if (const uint32_t actual = Crc != 0 ? Base::Crc32(bytes) : 0; actual != Crc) {
            throw Base::InvalidDataException(fmt::format("Its CRC is {}, not {}.", actual, Crc));
        }
        Archive.emplace(SharedBytes::Own(std::move(bytes)));
    }
};

BundleRequest::BundleRequest(std::string path, uint32_t crc) : m_Reading(std::make_shared<Reading>()) {
    m_Reading->Path = std::move(path);
    m_Reading->Crc = crc;
}

void BundleRequest::ReadInBackground() {
    // The task holds its own reference to the record, so the request may be dropped or collected
    // before the pool gets to it.
    Base::ThreadPool::Post([reading = m_Reading] { reading->Finish(); });
}

// Polling also completes the load: once the read is over, it is this call that makes the bundle or
// logs the error. It doesn't start the read itself, and a null m_Reading stands for done, whether
// the load succeeded or failed.
bool BundleRequest::IsDone() {
    if (m_Reading && m_Reading->IsOver) {
        static_cast<void>(GetBundle());
    }
    return m_Reading == nullptr;
}

Ref<AssetBundle> BundleRequest::GetBundle() {
    // Taking the record out makes the rest run once; later calls go straight to the stored bundle,
    // and a failure is logged a single time.
    if (const std::shared_ptr<Reading> reading = std::exchange(m_Reading, nullptr)) {
        // Reads the file on this thread if the pool has not begun, or waits for the pool if it
        // has.
        reading->Finish();
        m_Progress = 1;
        if (reading->Archive) {
            m_Bundle = Create<AssetBundle>(std::move(*reading->Archive));
            m_Bundle->SetName(reading->Path);
        } else {
            m_Error = reading->Error;
            m_Failure = reading->Failure;
            Log::Error(m_Error);
        }
    }
    return m_Bundle;
}

Ref<Object> AssetRequest::GetAsset() {
    return AllAssets().empty() ? nullptr : m_Assets.front();
}

const std::vector<Ref<Object>>& AssetRequest::AllAssets() {
    Step();
    return m_Assets;
}

void AssetRequest::Step() {
    // The loader is taken out before it runs, so the frame loop does not load again after a caller
    // has asked early, and a nested request for the result finds nothing left to run.
    if (const Loader load = std::exchange(m_Load, nullptr)) {
        m_Assets = load();
        m_Progress = 1;
    }
}

Ref<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, uint32_t crc) {
    // This request is never started as an operation, so no task or pool thread is involved and the
    // read happens right here.
    return BundleRequest(path, crc).GetBundle();
}

std::shared_ptr<BundleRequest> AssetBundle::LoadFromFileAsync(std::string path, uint32_t crc) {
    const auto request = AsyncOperation::Start<BundleRequest>(std::move(path), crc);
    request->ReadInBackground();
    return request;
}

std::shared_ptr<BundleRequest> AssetBundle::LoadFromCacheAsync(std::string_view name, const Hash128& hash,
                                                               uint32_t crc) {
    BundleCache::MarkAsUsed(name, hash);
    // A missing entry is turned into a path that names the hash, so the failure takes the usual
    // route: the read throws, the error is logged, and the caller still gets a request rather than
    // null.
    const std::string absent = fmt::format("{}/not-cached-{}", BundleCache::Default().Path(), hash.ToString());
    return LoadFromFileAsync(BundleCache::FindFile(name, hash).value_or(absent), crc);
}

// m_IsSceneBundle is computed from m_Store, so m_Store must stay declared before it. The answer is
// stored because the store is gone after unloading.
AssetBundle::AssetBundle(BundleArchive archive)
    : m_Store(std::make_unique<BundleStore>(std::move(archive))),
      m_IsSceneBundle(std::ranges::any_of(
          m_Store->Paths(), [](const std::string& path) { return path.ends_with(AssetStore::SceneExtension); })) {}

AssetBundle::~AssetBundle() = default;

AssetStore& AssetBundle::Store() const {
    if (!m_Store) {
        throw Base::ObjectDisposedException(fmt::format("The bundle '{}' has been unloaded.", Name()));
    }
    return *m_Store;
}

bool AssetBundle::Contains(std::string_view name) const {
    return !Store().Candidates(name).empty();
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    return Store().Paths();
}

Ref<Object> AssetBundle::LoadAsset(std::string_view name, const Reflect::Type* type) {
    return LoadMatching(name, AssetStore::OfType(type));
}

Ref<Object> AssetBundle::LoadMatching(std::string_view name, const std::function<bool(Object&)>& matches) {
    return Store().Load(name, matches);
}

std::vector<Ref<Object>> AssetBundle::LoadAssetWithSubAssets(std::string_view name) {
    return Store().LoadAll(name);
}

std::shared_ptr<AssetRequest> AssetBundle::LoadAssetAsync(std::string name, const Reflect::Type* type) {
    return AsyncOperation::Start<AssetRequest>([self = Ref(this), name = std::move(name), type] {
        // The bundle may have been destroyed between the request and the frame that runs it, in
        // which case `self` is null. A missing asset gives an empty list, not a list holding null,
        // so GetAsset() can test for emptiness.
        const Ref<Object> asset = self ? self->LoadAsset(name, type) : nullptr;
        return std::vector<Ref<Object>>(asset ? 1 : 0, asset);
    });
}

std::shared_ptr<AssetRequest> AssetBundle::LoadAssetWithSubAssetsAsync(std::string name) {
    return AsyncOperation::Start<AssetRequest>([self = Ref(this), name = std::move(name)] {
        return self ? self->LoadAssetWithSubAssets(name) : std::vector<Ref<Object>>();
    });
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // This must come before the bundle is destroyed: the store's destructor hands whatever it
    // still holds to the orphans, where it would live on. DestroyAssets() leaves it nothing to
    // hand over.
    if (unloadAllLoadedObjects && m_Store) {
        m_Store->DestroyAssets();
    }
    DestroyImmediate(this);
}

void AssetBundle::OnDestroy() {
    // Releasing the store here also takes it off the list of bundles that references are searched
    // in, without waiting for the destructor.
    m_Store.reset();
}

} // namespace Engine
