#pragma once

#include "base/TypeName.h"
#include "platform/entities/Entity.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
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
/// never outlive the data of the template it was copied from. One pointer wide, the count kept beside the data: chunk
/// jobs read a reference per entity, and a reference half as wide puts twice as many of them in a cache line. Copies on
/// any thread; the count is atomic.
template <class T>
class BlobRef {
public:
    BlobRef() noexcept = default;
    BlobRef(std::nullptr_t) noexcept {}
    BlobRef(const BlobRef& other) noexcept : m_Block(other.m_Block) {
        if (m_Block) {
            m_Block->Holders.fetch_add(1, std::memory_order_relaxed);
        }
    }
    BlobRef(BlobRef&& other) noexcept : m_Block(std::exchange(other.m_Block, nullptr)) {}
    BlobRef& operator=(BlobRef other) noexcept {
        std::swap(m_Block, other.m_Block);
        return *this;
    }
    ~BlobRef() {
        if (m_Block && m_Block->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete m_Block;
        }
    }

    /// A new block holding `value`, with this reference its only holder.
    [[nodiscard]] static BlobRef Make(T value) {
        BlobRef ref;
        ref.m_Block = new Block{std::move(value)};
        return ref;
    }

    [[nodiscard]] const T* get() const noexcept { return m_Block ? &m_Block->Value : nullptr; }
    [[nodiscard]] const T& operator*() const noexcept { return m_Block->Value; }
    [[nodiscard]] const T* operator->() const noexcept { return &m_Block->Value; }
    [[nodiscard]] explicit operator bool() const noexcept { return m_Block != nullptr; }
    /// The same block, or both empty.
    [[nodiscard]] friend bool operator==(const BlobRef& a, const BlobRef& b) noexcept { return a.m_Block == b.m_Block; }
    [[nodiscard]] friend bool operator==(const BlobRef& a, std::nullptr_t) noexcept { return !a.m_Block; }
    /// The number of references to the block, 0 for none.
    [[nodiscard]] size_t Holders() const noexcept {
        return m_Block ? m_Block->Holders.load(std::memory_order_relaxed) : 0;
    }

private:
    struct Block {
        T Value;
        std::atomic<size_t> Holders{1};
    };
    Block* m_Block = nullptr;
};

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
