#pragma once

#include "platform/engine/Object.h"

#include <concepts>
#include <cstddef>
#include <memory>

namespace KVN {

/// Names whoever a load's reference is tied to, without keeping them alive: an engine object, an object that a
/// shared_ptr owns, or nobody. Pass `this`, a Ref, a shared_ptr or nullptr.
class AssetOwner {
public:
    AssetOwner() noexcept = default;
    AssetOwner(std::nullptr_t) noexcept {}
    template <class T>
    AssetOwner(const Engine::Ref<T>& object) noexcept : m_EngineObject(object.Handle()) {}
    template <std::derived_from<Engine::Object> T>
    AssetOwner(T* object) noexcept : AssetOwner(Engine::Ref<T>(object)) {}
    template <class T>
    AssetOwner(const std::shared_ptr<T>& object) noexcept : m_Shared(object) {}
    /// Throws std::bad_weak_ptr unless a shared_ptr owns the object, which none does yet in its constructor.
    template <class T>
        requires requires(T* object) { object->shared_from_this(); }
    AssetOwner(T* object) {
        if (object) {
            m_Shared = object->shared_from_this();
        }
    }

    /// Somebody, and still there.
    explicit operator bool() const noexcept { return m_EngineObject || !m_Shared.expired(); }
    /// Alive or destroyed.
    [[nodiscard]] bool IsEngineObject() const noexcept { return m_EngineObject.Id() != 0; }
    [[nodiscard]] const Engine::ObjectHandle& EngineObject() const noexcept { return m_EngineObject; }
    [[nodiscard]] const std::weak_ptr<const void>& Shared() const noexcept { return m_Shared; }
    /// Whether both name the same one, alive or gone; nobody is the same as nobody.
    [[nodiscard]] bool IsSame(const AssetOwner& other) const noexcept {
        if (IsEngineObject() || other.IsEngineObject()) {
            return m_EngineObject.Id() == other.m_EngineObject.Id();
        }
        return !m_Shared.owner_before(other.m_Shared) && !other.m_Shared.owner_before(m_Shared);
    }

private:
    Engine::ObjectHandle m_EngineObject;
    std::weak_ptr<const void> m_Shared;
};

} // namespace KVN
