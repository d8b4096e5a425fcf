#pragma once

#include "platform/entities/ComponentType.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace Engine::Entities {

class Archetype;
class World;

/// A block of up to Capacity entities of one archetype: each component in its own array, plus per component the
/// version of its last write and, for enableable ones, a bit per entity. The chunk, its per-column tables and its
/// arrays are one allocation, so that a job that reaches a chunk finds its tables beside it instead of behind more
/// pointers.
struct Chunk {
    static constexpr int32_t MaxCapacity = 64;
    static constexpr size_t TargetBytes = 16 * 1024;
    /// The cache lines that a job fetches ahead of a chunk: its header and the column tables of about ten columns on a
    /// 64-bit machine. A wider archetype's later tables arrive when first read.
    static constexpr size_t HeaderLines = 4;

    Archetype* Owner = nullptr;
    int32_t Count = 0;
    Entity* Entities = nullptr;
    /// Indexed by column: where its array starts (null for a tag), its version, its enabled bits.
    unsigned char** Columns = nullptr;
    uint32_t* Versions = nullptr;
    uint64_t* Enabled = nullptr;

    Chunk() noexcept = default;
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    [[nodiscard]] static constexpr uint64_t Bit(int32_t index) noexcept { return uint64_t(1) << index; }
    [[nodiscard]] uint64_t Occupied() const noexcept {
        return Count == MaxCapacity ? ~uint64_t(0) : (uint64_t(1) << Count) - 1;
    }

    /// The number of bytes that a chunk allocates beyond itself.
    struct Room {
        size_t Bytes;
    };
    [[nodiscard]] static void* operator new(size_t size, Room room) { return ::operator new(size + room.Bytes); }
    static void operator delete(void* memory, Room) noexcept { ::operator delete(memory); }
    static void operator delete(void* memory) noexcept { ::operator delete(memory); }
};

/// One set of component types, and the chunks that hold its entities. It is its world's and ends with it: one kept
/// past the world's end is the caller's dangling reference.
class Archetype {
public:
    explicit Archetype(std::vector<TypeId> types);

    [[nodiscard]] const std::vector<TypeId>& Types() const noexcept { return m_Types; }
    /// The column of a type, or -1. A table lookup: chunk jobs ask it for every chunk and every entity they look up.
    [[nodiscard]] int32_t ColumnOf(TypeId type) const noexcept {
        return type >= 0 && size_t(type) < m_ColumnByType.size() ? m_ColumnByType[size_t(type)] : -1;
    }
    [[nodiscard]] bool Has(TypeId type) const noexcept { return ColumnOf(type) >= 0; }
    [[nodiscard]] bool IsPrefab() const noexcept { return m_Prefab; }
    [[nodiscard]] int32_t Capacity() const noexcept { return m_Capacity; }
    [[nodiscard]] const std::vector<std::unique_ptr<Chunk>>& Chunks() const noexcept { return m_Chunks; }
    [[nodiscard]] int32_t EntityCount() const noexcept;
    /// The type of a column; a column outside the archetype's (ColumnOf's -1 for a type it lacks) throws an
    /// EntityException.
    [[nodiscard]] const ComponentTypeInfo& Info(int32_t column) const {
        if (column < 0 || size_t(column) >= m_Infos.size()) [[unlikely]] {
            ColumnOutside(column);
        }
        return *m_Infos[size_t(column)];
    }
    /// The world that made it, or null for one that no world owns; a lookup tells its own world's chunks by it.
    [[nodiscard]] const void* OwnerWorld() const noexcept { return m_OwnerWorld; }

private:
    // Its chunks and owner change only through the world, which counts and moves the entities in them.
    friend class World;
    void SetOwnerWorld(const void* world) noexcept { m_OwnerWorld = world; }
    /// A chunk with room, made when none has.
    Chunk& ChunkWithRoom(uint32_t version);
    void ReleaseIfEmpty(Chunk& chunk);
    [[noreturn, gnu::cold]] void ColumnOutside(int32_t column) const;

    std::vector<TypeId> m_Types;
    // Indexed by type id, up to the highest of the archetype's types: the column, or -1.
    std::vector<int16_t> m_ColumnByType;
    std::vector<const ComponentTypeInfo*> m_Infos;
    std::vector<size_t> m_Offsets;
    size_t m_Bytes = 0;
    /// The strictest alignment of any column, which a chunk's memory starts on.
    size_t m_Align = alignof(std::max_align_t);
    int32_t m_Capacity = 1;
    bool m_Prefab = false;
    const void* m_OwnerWorld = nullptr;
    std::vector<std::unique_ptr<Chunk>> m_Chunks;
};

} // namespace Engine::Entities
