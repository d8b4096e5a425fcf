#pragma once

#include <cstdint>
#include <functional>

namespace Engine::Entities {

/// Names one entity of one world. The version tells a live entity from a destroyed one whose slot was reused, and from
/// an entity of another world (or of one that has ended): versions are unique in the process. The null entity has
/// index -1.
struct Entity {
    int32_t Index = -1;
    int32_t Version = 0;

    [[nodiscard]] static constexpr Entity Null() noexcept { return {}; }
    [[nodiscard]] constexpr bool IsNull() const noexcept { return Index < 0; }
    friend constexpr bool operator==(Entity, Entity) = default;
};

/// Maps the entities of a template group to their copies while the group is instantiated. A component that holds
/// entity references declares `void RemapEntities(const EntityRemap&)` and rewrites them with it.
class EntityRemap {
public:
    EntityRemap(const Entity* from, const Entity* to, int32_t count) noexcept
        : m_From(from), m_To(to), m_Count(count) {}

    /// The copy of `e` when it belongs to the group, else `e` unchanged.
    [[nodiscard]] Entity operator()(Entity e) const noexcept {
        for (int32_t i = 0; i < m_Count; ++i) {
            if (m_From[i] == e) {
                return m_To[i];
            }
        }
        return e;
    }

private:
    const Entity* m_From;
    const Entity* m_To;
    int32_t m_Count;
};

} // namespace Engine::Entities

template <>
struct std::hash<Engine::Entities::Entity> {
    size_t operator()(Engine::Entities::Entity e) const noexcept {
        return std::hash<uint64_t>()((uint64_t(uint32_t(e.Version)) << 32) | uint32_t(e.Index));
    }
};
