#pragma once

#include "base/TypeName.h"
#include "platform/entities/Entity.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Engine::Entities {

using TypeId = int32_t;

/// A component type may say `static constexpr bool Enableable = true;`: it can then be switched off per entity without
/// being removed, and queries skip entities whose component is off.
template <class T>
concept EnableableComponent = requires { requires T::Enableable; };

/// A type that others compute says which: `using WriteGroups = std::tuple<Computed...>;`. A query that filters by write
/// groups and writes a computed type passes over the entities that carry such a type, unless it names that type too,
/// so that the system that knows it writes those entities' values instead.
template <class T>
concept InWriteGroups = requires { typename T::WriteGroups; };

template <class T>
concept RemapsEntities = requires(T& t, const EntityRemap& remap) { t.RemapEntities(remap); };

/// The per-entity growable list of a buffer component: `Buffer<Element>` is added to an entity like any component.
template <class T>
struct Buffer : std::vector<T> {
    using Element = T;
    void RemapEntities(const EntityRemap& remap)
        requires RemapsEntities<T>
    {
        for (T& element : *this) {
            element.RemapEntities(remap);
        }
    }
};

/// A shared immutable block of data (a state machine, a clip table). Every holder shares ownership, so an instance can
/// never outlive the data of the template it was copied from.
template <class T>
using BlobRef = std::shared_ptr<const T>;

/// What the chunks need to store a type without knowing it. Tags (empty types) take no storage.
struct ComponentTypeInfo {
    TypeId Id = -1;
    std::string_view Name;
    /// "Namespace.Type"; a buffer goes by its element's name.
    std::string FullName;
    size_t Size = 0;
    size_t Align = 1;
    bool Tag = false;
    bool Enableable = false;
    bool Trivial = true;
    void (*Construct)(void* at) = nullptr;
    void (*Destroy)(void* at) = nullptr;
    void (*MoveConstruct)(void* at, void* from) = nullptr;
    void (*CopyConstruct)(void* at, const void* from) = nullptr;
    void (*Remap)(void* at, const EntityRemap& remap) = nullptr;
    /// The types whose write groups this one belongs to.
    std::vector<TypeId> WriteGroupOf;
};

template <class T>
[[nodiscard]] TypeId TypeIdOf();

namespace Detail {
TypeId RegisterComponentType(ComponentTypeInfo info);

template <class... Ts>
std::vector<TypeId> TypeIdsOf(std::tuple<Ts...>*) {
    return {TypeIdOf<Ts>()...};
}

template <class T>
struct ScopeName {
    static std::string Get() { return Base::FullTypeName(typeid(T)); }
};
template <class E>
struct ScopeName<Buffer<E>> {
    static std::string Get() { return Base::FullTypeName(typeid(E)); }
};

template <class T>
ComponentTypeInfo MakeTypeInfo() {
    ComponentTypeInfo info;
    info.Name = typeid(T).name();
    info.FullName = ScopeName<T>::Get();
    info.Tag = std::is_empty_v<T>;
    info.Size = info.Tag ? 0 : sizeof(T);
    info.Align = alignof(T);
    info.Enableable = EnableableComponent<T>;
    info.Trivial = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;
    info.Construct = [](void* at) { new (at) T(); };
    info.Destroy = [](void* at) { static_cast<T*>(at)->~T(); };
    info.MoveConstruct = [](void* at, void* from) { new (at) T(std::move(*static_cast<T*>(from))); };
    info.CopyConstruct = [](void* at, const void* from) { new (at) T(*static_cast<const T*>(from)); };
    if constexpr (RemapsEntities<T>) {
        info.Remap = [](void* at, const EntityRemap& remap) { static_cast<T*>(at)->RemapEntities(remap); };
    }
    if constexpr (InWriteGroups<T>) {
        info.WriteGroupOf = TypeIdsOf(static_cast<typename T::WriteGroups*>(nullptr));
    }
    return info;
}
} // namespace Detail

/// The process-wide id of a component type, handed out on first use. Any thread.
template <class T>
[[nodiscard]] TypeId TypeIdOf() {
    static const TypeId id = Detail::RegisterComponentType(Detail::MakeTypeInfo<T>());
    return id;
}

[[nodiscard]] const ComponentTypeInfo& TypeInfoOf(TypeId id);

} // namespace Engine::Entities
