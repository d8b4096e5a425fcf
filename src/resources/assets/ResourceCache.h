#pragma once

#include "resources/facade/ResourceMgr.h"

#include <memory>
#include <string>

namespace KVN {

/// Keeps objects that the game has finished with, by asset path, to spare the next load and copy. Main thread only.
class ResourceCache {
public:
    /// Where the root of the kept scene objects lies on each axis.
    static constexpr float OffsetPos = -100;

    /// `capacity` is for each path, as ObjectPool counts it. The root lasts until Destroy.
    explicit ResourceCache(int capacity, std::string cacheName = {});
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;
    virtual ~ResourceCache() = default;

    template <class T>
    Engine::Ref<T> Load(const std::string& path) {
        const Engine::Ref<T> kept = Take(path).template As<T>();
        return kept ? kept : LoadNew(path, Reflect::TypeOf<T>()).template As<T>();
    }
    /// A kept object is delivered a timer tick later.
    template <class T>
    void LoadAsync(const std::string& path, ResourceMgr::Callback<T> onOver = {}) {
        auto deliver = [onOver = std::move(onOver)](ObjectRef object) {
            if (onOver) {
                onOver(object.As<T>());
            }
        };
        if (const ObjectRef kept = Take(path); kept.As<T>()) {
            DeliverLater(kept, std::move(deliver));
        } else {
            LoadNewAsync(path, Reflect::TypeOf<T>(), std::move(deliver));
        }
    }
    /// False when the cache does not take the object, which then remains the caller's.
    bool Unload(const std::string& path, Engine::Object* obj);
    /// Destroys the kept objects.
    void Clear();
    void Destroy();

protected:
    using ObjectRef = Engine::Ref<Engine::Object>;

    /// For each new load, with null after a failure.
    virtual void OnCreateObject(ObjectRef /*obj*/) {}
    virtual void OnReleaseObject(ObjectRef /*obj*/) {}

private:
    struct Store;

    ObjectRef Take(const std::string& path);
    ObjectRef LoadNew(const std::string& path, const Reflect::Type& type);
    void LoadNewAsync(const std::string& path, const Reflect::Type& type, ResourceMgr::Callback<Engine::Object> onOver);
    static void DeliverLater(ObjectRef object, ResourceMgr::Callback<Engine::Object> onOver);

    /// Loads in flight watch it to learn whether the cache is still there.
    std::shared_ptr<Store> m_Store;
};

} // namespace KVN
