#pragma once

#include "base/reflect/Converter.h"

#include <atomic>
#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <typeinfo>

namespace Engine {

class Object;

namespace Detail {

/// Slots are reused but never freed. One holds the id of its present tenant, or 0.
struct ObjectSlot {
    std::atomic<int32_t> Id = 0;
    Object* Tenant = nullptr;
};

[[noreturn]] void ThrowMissingObject(const std::type_info& pointer, bool destroyed);
[[noreturn]] void ThrowBadCast(const Object& object, const std::type_info& wanted);

using ObjectTest = bool (*)(Object&);

template <class T>
bool IsInstance(Object& object) {
    using Whole = std::conditional_t<sizeof(T) != 0, Object, T>;
    return dynamic_cast<T*>(static_cast<Whole*>(&object)) != nullptr;
}

/// What a text stands for in the file being loaded; see ReferenceScope. Throws InvalidDataException.
[[nodiscard]] Object* ResolveReference(std::string_view reference, ObjectTest test, const std::type_info& wanted);

} // namespace Detail

/// Names an object of any class, and can be asked whether it still lives.
class ObjectHandle {
public:
    constexpr ObjectHandle() noexcept = default;

    explicit operator bool() const noexcept { return m_Slot && m_Slot->Id.load(std::memory_order_relaxed) == m_Id; }
    [[nodiscard]] Object* Get() const noexcept { return *this ? m_Slot->Tenant : nullptr; }
    [[nodiscard]] int32_t Id() const noexcept { return m_Id; }

private:
    friend class ObjectTable;

    Detail::ObjectSlot* m_Slot = nullptr;
    int32_t m_Id = 0;
};

/// A weak reference to an engine object, as its class, a base or an interface. Once the object is destroyed it tests
/// false, equals nullptr, converts to a null pointer and throws NullReferenceException when dereferenced.
/// Between two Refs, equality, order and hash go by identity, which outlasts the object: a Ref is a sound map key.
template <class T>
class Ref {
public:
    constexpr Ref() noexcept = default;
    constexpr Ref(std::nullptr_t) noexcept {}

    template <class U>
        requires std::convertible_to<U*, T*>
    Ref(U* object) noexcept : m_Object(object), m_Handle(HandleOf(object)) {}

    template <class U>
        requires std::convertible_to<U*, T*>
    Ref(const Ref<U>& other) noexcept : m_Object(other.Get()), m_Handle(other.Handle()) {}

    explicit operator bool() const noexcept { return static_cast<bool>(m_Handle); }
    [[nodiscard]] T* Get() const noexcept { return m_Handle ? m_Object : nullptr; }
    operator T*() const noexcept { return Get(); }

    T* operator->() const {
        if (!m_Handle) [[unlikely]] {
            Detail::ThrowMissingObject(typeid(T*), Id() != 0);
        }
        return m_Object;
    }
    T& operator*() const { return *operator->(); }

    /// The object's instance id, also after its death; 0 when this never named one.
    [[nodiscard]] int32_t Id() const noexcept { return m_Handle.Id(); }
    [[nodiscard]] const ObjectHandle& Handle() const noexcept { return m_Handle; }

    /// The object as a U; null when it is none or gone.
    template <class U>
    [[nodiscard]] Ref<U> As() const noexcept {
        return dynamic_cast<U*>(Get());
    }

    /// As As(), but a live object of another class throws InvalidCastException.
    template <class U>
    [[nodiscard]] Ref<U> Cast() const {
        const Ref<U> result = As<U>();
        if (*this && !result) {
            Detail::ThrowBadCast(*m_Handle.Get(), typeid(U));
        }
        return result;
    }

    template <class U>
    bool operator==(const Ref<U>& other) const noexcept {
        return Id() == other.Id();
    }
    template <class U>
    bool operator==(U* object) const noexcept {
        return Get() == object;
    }
    bool operator==(std::nullptr_t) const noexcept { return !m_Handle; }
    std::strong_ordering operator<=>(const Ref& other) const noexcept { return Id() <=> other.Id(); }

private:
    template <class U>
    static ObjectHandle HandleOf(U* object) noexcept {
        if constexpr (requires { object->WeakHandle(); }) {
            return object ? object->WeakHandle() : ObjectHandle();
        } else {
            // An interface. The alias defers the cast until Object is complete.
            using Whole = std::conditional_t<sizeof(U) != 0, const Object, U>;
            return HandleOf(dynamic_cast<Whole*>(object));
        }
    }

    T* m_Object = nullptr;
    ObjectHandle m_Handle;
};

template <class T>
Ref(T*) -> Ref<T>;

} // namespace Engine

template <class T>
struct std::hash<Engine::Ref<T>> {
    size_t operator()(const Engine::Ref<T>& ref) const noexcept { return static_cast<size_t>(ref.Id()); }
};

/// Travels as an object, held weakly, or as null. In a file it is a text: a path or an id.
template <class T>
struct Reflect::Converter<Engine::Ref<T>> {
    static Base::Value Save(const Engine::Ref<T>& ref) { return Base::AnyObject::Borrow(ref.Handle().Get()); }

    static void Load(const Base::Value& value, Engine::Ref<T>& ref) {
        using Whole = std::conditional_t<sizeof(T) != 0, Engine::Object, T>;
        Whole* object = nullptr;
        if (value.IsText()) {
            object = Engine::Detail::ResolveReference(value.AsText(), &Engine::Detail::IsInstance<T>, typeid(T));
        } else {
            Converter<Whole*>::Load(value, object);
        }
        T* wanted = dynamic_cast<T*>(object);
        if (object && !wanted) {
            Detail::ThrowUnfit(value, typeid(T));
        }
        ref = wanted;
    }
};
