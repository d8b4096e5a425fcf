#pragma once

#include "platform/engine/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine {

/// The base of everything the engine owns: scene objects, components, scenes and assets. Keep a Ref to one; a plain
/// pointer is good until the end of the frame, because a destroyed object's memory is reclaimed between frames.
/// Main thread only, except that any thread may test a handle.
class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    /// A component goes by the name of its scene object.
    [[nodiscard]] virtual const std::string& Name() const { return m_Name; }
    virtual void SetName(std::string name) { m_Name = std::move(name); }

    /// Positive, and never used for another object.
    [[nodiscard]] int32_t InstanceId() const noexcept { return m_Handle.Id(); }
    [[nodiscard]] const ObjectHandle& WeakHandle() const noexcept { return m_Handle; }
    /// True up to and including its OnDestroy.
    [[nodiscard]] bool IsAlive() const noexcept { return static_cast<bool>(m_Handle); }
    [[nodiscard]] bool IsBeingDestroyed() const noexcept { return m_Destroying; }

    static void RegisterType();

protected:
    /// The last call an object gets, while handles to it still work. A component gets it only after OnCreate.
    virtual void OnDestroy() {}

private:
    friend class ObjectTable;

    /// Takes the object out of the world and runs its hooks.
    virtual void TearDown();
    [[nodiscard]] virtual bool CanBeDestroyedAlone() const noexcept { return true; }

    ObjectHandle m_Handle;
    bool m_Owned = false;
    bool m_Destroying = false;
    std::string m_Name;
};

/// Destroys the object after this frame's late update, or once `delay` seconds of game time have passed.
/// These do nothing for null and for an object that is gone. A scene object takes its components and children along.
void Destroy(Object* object, float delay = 0);
void DestroyImmediate(Object* object);

/// Hands an object that belongs to no scene, such as an asset, to the engine. It lives until it is destroyed.
Ref<Object> Adopt(std::unique_ptr<Object> object);

template <std::derived_from<Object> T, class... Args>
Ref<T> Create(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    const Ref<T> created = object.get();
    Adopt(std::move(object));
    return created;
}

/// Every live object, oldest first, templates and inactive ones included. Slow.
[[nodiscard]] std::vector<Ref<Object>> AllObjects();

template <class T>
[[nodiscard]] std::vector<Ref<T>> AllObjectsOfType() {
    std::vector<Ref<T>> found;
    for (const Ref<Object>& object : AllObjects()) {
        if (const Ref<T> match = object.As<T>()) {
            found.push_back(match);
        }
    }
    return found;
}

} // namespace Engine
