#pragma once

#include "base/AnyObject.h"
#include "platform/engine/Object.h"

#include <concepts>
#include <functional>
#include <memory>

namespace KVN {

/// Refers to an engine object or to a shared object of any class, without keeping it alive.
class WeakRef {
public:
    WeakRef() = default;

    template <class Pointer>
        requires(!std::same_as<Pointer, WeakRef>)
    explicit WeakRef(const Pointer& target) {
        SetTarget(target);
    }

    [[nodiscard]] bool IsAlive() const { return m_IsAlive && m_IsAlive(); }
    /// No object once the target is gone.
    [[nodiscard]] Base::AnyObject Target() const { return IsAlive() ? m_Lock() : Base::AnyObject(); }

    void SetTarget(Engine::Object* target) {
        const Engine::Ref<Engine::Object> ref = target;
        m_IsAlive = [ref] { return static_cast<bool>(ref); };
        m_Lock = [ref] { return Base::AnyObject::Borrow(ref.Get()); };
    }

    template <class T>
    void SetTarget(const std::shared_ptr<T>& target) {
        const std::weak_ptr<T> weak = target;
        m_IsAlive = [weak] { return !weak.expired(); };
        m_Lock = [weak] { return Base::AnyObject(weak.lock()); };
    }

private:
    std::function<bool()> m_IsAlive;
    std::function<Base::AnyObject()> m_Lock;
};

} // namespace KVN
