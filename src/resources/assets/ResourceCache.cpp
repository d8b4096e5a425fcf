/*
 * Serves loads from a pool of returned objects and goes to ResourceMgr when the pool has none that
 * fits. Unload puts an object into the pool and parks scene objects under a root that outlives
 * scene changes. Pool and root live in a shared Store, which asynchronous loads hold only weakly,
 * so a load may finish after its cache has gone.
 */
#include "resources/assets/ResourceCache.h"

#include "core/pools/ObjectPool.h"
#include "core/timers/TimerManager.h"
#include "platform/engine/SceneObject.h"

namespace KVN {

using Engine::SceneObject;

namespace {

constexpr double DeliveryDelay = 0.01;

}

struct ResourceCache::Store {
    // Valid whenever a weak pointer to the store can be locked on the main thread: the cache owns
    // the store and cannot be copied.
    ResourceCache& Cache;
    ObjectPool Pool;
    Engine::Ref<SceneObject> Root;
};

ResourceCache::ResourceCache(int capacity, std::string cacheName) {
    const auto root = SceneObject::Create(cacheName.empty() ? "ResourceCache" : std::move(cacheName));
    root->GetTransform()->SetPosition(Engine::Vector3(OffsetPos));
    root->KeepAcrossScenes();
    m_Store = std::make_shared<Store>(Store{*this, ObjectPool(capacity), root});
}

bool ResourceCache::Unload(const std::string& path, Engine::Object* obj) {
    // The root is tested first, so after Destroy nothing enters the pool. A refused object is
    // neither moved nor announced to OnReleaseObject.
    if (!m_Store->Root || !m_Store->Pool.Add(path, Base::AnyObject::Borrow(obj))) {
        return false;
    }
    if (const auto sceneObject = ObjectRef(obj).As<SceneObject>()) {
        sceneObject->GetTransform()->SetParent(m_Store->Root->GetTransform(), false);
    }
    OnReleaseObject(obj);
    return true;
}

void ResourceCache::Clear() {
    m_Store->Pool.Clear([](const Base::AnyObject& kept) { Engine::Destroy(kept.As<Engine::Object>()); });
}

void ResourceCache::Destroy() {
    Clear();
    // Nulling the root is what makes later Unload calls return false.
    Engine::Destroy(std::exchange(m_Store->Root, nullptr));
}

ResourceCache::ObjectRef ResourceCache::Take(const std::string& path) {
    return m_Store->Pool.Get(path).As<Engine::Object>();
}

ResourceCache::ObjectRef ResourceCache::LoadNew(const std::string& path, const Reflect::Type& type) {
    const ObjectRef object = ResourceMgr::TryLoadResource(path, type);
    // A scene object holds the reference of its own load.
    ResourceMgr::BindAsset(object.As<SceneObject>(), path);
    OnCreateObject(object);
    return object;
}

void ResourceCache::LoadNewAsync(const std::string& path, const Reflect::Type& type,
                                 ResourceMgr::Callback<Engine::Object> onOver) {
    auto adopt = [watched = std::weak_ptr(m_Store), path, onOver = std::move(onOver)](ObjectRef object) {
        // Bound first, because the callbacks may destroy the copy.
        ResourceMgr::BindAsset(object.As<SceneObject>(), path);
        // Without the cache only its hook is skipped; the caller still gets the object.
        if (const auto store = watched.lock()) {
            store->Cache.OnCreateObject(object);
        }
        onOver(object);
    };
    ResourceMgr::TryLoadResourceAsync(path, type, std::move(adopt), true);
}

void ResourceCache::DeliverLater(ObjectRef object, ResourceMgr::Callback<Engine::Object> onOver) {
    // Captures nothing of the cache, so the delivery does not depend on its lifetime.
    TimerManager::CountDown(DeliveryDelay, [object, onOver = std::move(onOver)] { onOver(object); });
}

} // namespace KVN
