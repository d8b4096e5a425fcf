#include "resources/bundles/BundleManager.h"

#include "content/ProcessState.h"
#include "content/cache/CacheWatcher.h"
#include "resources/assets/AssetManager.h"
#include "resources/bundles/BundleKinds.h"

#include <utility>

namespace KVN::ResourceManagement {
namespace {

using BundlePtr = std::shared_ptr<Bundle>;

// A bundle leaves the table before it is disposed, so that a load made by an object's last hook gets a fresh one.
struct State {
    Base::OrderedMap<std::string, BundlePtr> Bundles;
    std::unordered_set<std::string, Base::KeyHash<std::string>, std::equal_to<>> DependenciesLoadingChain;
    /// The bundles that a sweep releases, kept with room for the whole table so that sweeping allocates nothing.
    std::vector<BundlePtr> Released;
};

State& GetState() {
    static Base::Renewable<State> s_State(Content::ProcessStates());
    return *s_State;
}

/// A bundle whose copy failed to load, and was removed, is loaded anew once a copy is cached again: a damaged copy
/// found before the CDN is named, as the boot's first texts are read, is fetched again by the update.
bool FetchedSinceItFailed(Bundle& bundle) {
    return bundle.isDone() && !bundle.error().empty() && !BundleManager::IsInternalBundle(bundle.name()) &&
           CacheWatcher::IsVersionCached(BundleManager::GetBundleHash(bundle.name()));
}

} // namespace

void BundleManager::Reset() {
    GetState().DependenciesLoadingChain.clear();
}

BundlePtr BundleManager::LoadBundle(std::string bundleName, bool isRoot) {
    return LoadBundle(std::move(bundleName), false, isRoot);
}

BundlePtr BundleManager::LoadBundleAsync(std::string bundleName, bool isRoot) {
    return LoadBundle(std::move(bundleName), true, isRoot);
}

BundlePtr BundleManager::LoadBundle(std::string bundleName, bool async, bool isRoot) {
    State& state = GetState();
    if (isRoot) {
        state.DependenciesLoadingChain.clear();
    }
    state.DependenciesLoadingChain.insert(bundleName);

    BundlePtr bundle = FindBundle(bundleName);
    if (bundle && FetchedSinceItFailed(*bundle)) {
        UnloadAssetBundle(bundleName);
        bundle = nullptr;
    }
    if (!bundle) {
        if (IsInternalBundle(bundleName)) {
            bundle = async ? BundlePtr(new BundleInternalAsync(bundleName)) : BundlePtr(new BundleInternal(bundleName));
        } else {
            bundle = async ? BundlePtr(new BundleAsync(bundleName)) : BundlePtr(new Bundle(bundleName));
        }
        state.Bundles.Add(std::move(bundleName), bundle);
        bundle->Initialize();
    } else if (!async) {
        bundle->WaitForComplete();
    }
    bundle->Load();
    return bundle;
}

BundlePtr BundleManager::FindBundle(std::string_view bundleName) {
    const BundlePtr* bundle = GetState().Bundles.Find(bundleName);
    return bundle ? *bundle : nullptr;
}

bool BundleManager::IsInDependenciesLoadingChain(std::string_view bundleName) {
    return GetState().DependenciesLoadingChain.contains(bundleName);
}

void BundleManager::Sweep() {
    State& state = GetState();
    auto& bundles = state.Bundles;
    // Taken out while in use, as disposing may sweep again.
    std::vector<BundlePtr> released = std::move(state.Released);
    released.clear();
    released.reserve(bundles.size());
    // By position, because polling can log, and a listener can load.
    for (size_t index = 0; index < bundles.size(); ++index) {
        const BundlePtr bundle = bundles.begin()[static_cast<ptrdiff_t>(index)].second;
        if (bundle->isDone() && !std::exchange(bundle->markAlive, false)) {
            released.push_back(bundle);
        }
    }
    // They stand in the table's order, so one pass removes them all.
    auto next = released.begin();
    bundles.RemoveIf([&](const auto& entry) {
        const bool isNext = next != released.end() && entry.second == *next;
        next += isNext ? 1 : 0;
        return isNext;
    });
    for (const BundlePtr& bundle : released) {
        bundle->Dispose(true);
    }
    released.clear();
    if (released.capacity() > state.Released.capacity()) {
        state.Released = std::move(released);
    }
}

void BundleManager::UnloadAssetBundle(std::string_view bundleName) {
    if (const BundlePtr bundle = FindBundle(bundleName)) {
        GetState().Bundles.Remove(bundle->name());
        bundle->Dispose(false);
    }
}

void BundleManager::UnloadUnusedBundles() {
    AssetManager::Collect();
}

void BundleManager::UnloadAllBundles(bool unloadAllLoadedObjects) {
    for (const auto& [name, bundle] : std::exchange(GetState().Bundles, {})) {
        bundle->Dispose(unloadAllLoadedObjects);
    }
}

} // namespace KVN::ResourceManagement
