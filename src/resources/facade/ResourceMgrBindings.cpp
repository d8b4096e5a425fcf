/*
 * Keeps loaded assets held while their owner lives and releases them once it has gone. A bind ends
 * in one of three places: a component on a child of the owner in the scene, a map keyed by
 * instance id, or a map keyed by weak pointer. The maps are swept from Update at intervals, or
 * emptied for one owner by UnloadAssets. All of this shares the one State, and releases may
 * re-enter it, so entries are detached before their assets are let go.
 */
#include "resources/facade/ResourceMgr.h"

#include "content/ProcessState.h"
#include "core/pools/Pool.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "resources/assets/AssetBinding.h"
#include "resources/assets/ImageLoadSessionManager.h"

#include <map>
#include <unordered_map>
#include <variant>

namespace KVN {

using namespace ResourceManagement;

namespace {

struct EngineBinding {
    Engine::ObjectHandle Owner;
    BoundAssets Assets;
};

// Neither key can come to mean another object: instance ids are never reused, and a weak pointer keeps its control
// block.
struct State {
    std::unordered_map<int32_t, EngineBinding> AssetBindings;
    // Ordered by control block and not by address, so an expired key still compares equal to
    // itself and can be found and removed.
    std::map<std::weak_ptr<const void>, BoundAssets, std::owner_less<>> WeakRefAssetBindings;
    // Holds named owners strongly: their assets outlast each sweep until DestroyOwner drops the
    // name.
    Base::StringMap<std::shared_ptr<void>> NameToOwner;
    float IntervalTimer = 0;
};

State& GetState() {
    static Base::Renewable<State> s_State(Content::ProcessStates());
    return *s_State;
}

// Releasing can log, and a log listener can bind; so an entry leaves its map first.
void ReleaseEngineOwner(int32_t instanceId) {
    if (auto entry = GetState().AssetBindings.extract(instanceId)) {
        entry.mapped().Assets.ReleaseAll();
    }
}

// Looks at direct children only and reuses the first binding found, so repeated binds to one
// object share a single child.
AssetBinding& BindingUnder(Engine::Transform& parent) {
    for (Engine::Transform* child : parent.ChildView()) {
        if (const auto binding = child->GetComponent<AssetBinding>()) {
            return *binding;
        }
    }
    // It starts as an active root: a component that never woke under an inactive parent would get no OnDestroy.
    const auto child = Engine::SceneObject::Create("AssetBinding");
    const auto binding = child->AddComponent<AssetBinding>();
    child->GetTransform()->SetParent(&parent);
    return *binding;
}

} // namespace

void ResourceMgr::BindAsset(const AssetOwner& owner, std::string_view assetName, bool useScript) {
    if (owner) {
        BindAsset(owner, AssetManager::FindAsset(assetName), useScript);
    }
}

// `useScript` matters only for engine objects. When the script route declines, the asset goes into
// the id map, so it is still bound.
void ResourceMgr::BindAsset(const AssetOwner& owner, const AssetPtr& asset, bool useScript) {
    if (!owner || !asset) {
        return;
    }
    if (!owner.IsEngineObject()) {
        BindWeakRefAsset(owner.Shared(), asset);
        return;
    }
    if (useScript && BindAssetByScript(owner.EngineObject().Get(), asset)) {
        return;
    }
    EngineBinding& binding = GetState().AssetBindings[owner.EngineObject().Id()];
    binding.Owner = owner.EngineObject();
    binding.Assets.Add(asset);
}

// False for an engine object that is no SceneObject, or for an inert one; nothing has been bound
// then and the caller must hold the asset another way.
bool ResourceMgr::BindAssetByScript(Engine::Object* engineObj, const AssetPtr& asset) {
    const auto object = Engine::Ref(engineObj).As<Engine::SceneObject>();
    if (!object || object->IsInert()) {
        return false;
    }
    BindingUnder(*object->GetTransform()).BindAsset(asset);
    return true;
}

void ResourceMgr::BindWeakRefAsset(const std::weak_ptr<const void>& owner, const AssetPtr& asset) {
    if (asset) {
        GetState().WeakRefAssetBindings[owner].Add(asset);
    }
}

// Searches the two maps with find, so an owner without an entry gets no empty one. An asset held
// by an AssetBinding component is not looked for here.
void ResourceMgr::GiveBackIfFailed(const AssetOwner& owner, const AssetPtr& handle) {
    // A shared owner that has gone is released whole by the next pass.
    if (!handle || handle->asset() || (!owner.IsEngineObject() && owner.Shared().expired())) {
        return;
    }
    State& state = GetState();
    if (owner.IsEngineObject()) {
        if (const auto found = state.AssetBindings.find(owner.EngineObject().Id());
            found != state.AssetBindings.end()) {
            found->second.Assets.Release(handle);
        }
    } else if (const auto found = state.WeakRefAssetBindings.find(owner.Shared());
               found != state.WeakRefAssetBindings.end()) {
        found->second.Release(handle);
    }
}

std::shared_ptr<void> ResourceMgr::GetOwner(std::string_view name, bool createIfNotExist) {
    auto& owners = GetState().NameToOwner;
    if (const auto found = owners.find(name); found != owners.end()) {
        return found->second;
    }
    if (name.empty() || !createIfNotExist) {
        return nullptr;
    }
    // The object carries no data: only its identity counts, as the key under which assets are
    // bound.
    return owners.emplace(name, std::make_shared<std::monostate>()).first->second;
}

void ResourceMgr::DestroyOwner(std::string_view name) {
    auto& owners = GetState().NameToOwner;
    if (const auto found = owners.find(name); found != owners.end()) {
        // The extracted node lives to the end of this statement, so the owner still exists while
        // its assets are released, though its name is already free for a new owner.
        UnloadAssets(owners.extract(found).mapped());
    }
}

void ResourceMgr::UnloadAssets(const AssetOwner& owner) {
    if (owner.IsEngineObject()) {
        ReleaseEngineOwner(owner.EngineObject().Id());
    } else {
        UnloadWeakRefAssets(owner.Shared());
    }
}

void ResourceMgr::UnloadWeakRefAssets(const std::weak_ptr<const void>& wr) {
    if (auto entry = GetState().WeakRefAssetBindings.extract(wr)) {
        entry.mapped().ReleaseAll();
    }
}

// The timer is tested before it grows, and stands still while both maps are empty. With an
// interval of 5 and frames of 2, three calls bring it to 2, 4 and 6, and the fourth resets it and
// returns true.
bool ResourceMgr::NeedUpdate() {
    State& state = GetState();
    if (state.AssetBindings.empty() && state.WeakRefAssetBindings.empty()) {
        return false;
    }
    if (state.IntervalTimer < UpdateInterval) {
        state.IntervalTimer += Engine::Time::DeltaTime();
        return false;
    }
    state.IntervalTimer = 0;
    return true;
}

void ResourceMgr::Update() {
    if (NeedUpdate()) {
        UpdateImmediate();
    }
}

// Ignores the interval and leaves the timer as it was.
void ResourceMgr::UpdateImmediate() {
    TraverseAssets();
    TraverseWeakRefAssets();
}

// The release passes run every few seconds for as long as the client lives, so their lists come from the pool and
// keep their room: a pass in a client at rest allocates nothing.
void ResourceMgr::TraverseAssets() {
    // Ids are collected first because releasing erases from the map, and a bind made during a
    // release could rehash it; either would upset a loop still running over it.
    const auto destroyed = Utility::ListPool<int32_t>::Borrow();
    for (const auto& [instanceId, binding] : GetState().AssetBindings) {
        if (!binding.Owner) {
            destroyed->push_back(instanceId);
        }
    }
    for (const int32_t instanceId : *destroyed) {
        ReleaseEngineOwner(instanceId);
    }
    ImageLoadSessionManager::CleanInvalidSessions();
}

void ResourceMgr::TraverseWeakRefAssets() {
    // Holds copies of the weak pointers, since a reference to a key would dangle once its entry is
    // extracted.
    const auto gone = Utility::ListPool<std::weak_ptr<const void>>::Borrow();
    for (const auto& [owner, assets] : GetState().WeakRefAssetBindings) {
        if (owner.expired()) {
            gone->push_back(owner);
        }
    }
    for (const auto& owner : *gone) {
        UnloadWeakRefAssets(owner);
    }
}

} // namespace KVN
