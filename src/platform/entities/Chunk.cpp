#include "platform/entities/Chunk.h"

#include "platform/engine/Log.h"
#include "platform/entities/Components.h"
#include "platform/entities/TypeScanScope.h"
#include "platform/entities/World.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace Engine::Entities {

namespace {

struct TypeTable {
    std::mutex Mutex;
    std::vector<std::unique_ptr<ComponentTypeInfo>> Types;
    std::optional<TypeScanScope> Scope;
    std::set<std::string, std::less<>> Listed;
};

TypeTable& Table() {
    static TypeTable table;
    return table;
}

constexpr size_t AlignUp(size_t value, size_t align) noexcept {
    return (value + align - 1) / align * align;
}

} // namespace

TypeId Detail::RegisterComponentType(ComponentTypeInfo info) {
    TypeTable& table = Table();
    std::string stale;
    {
        std::lock_guard lock(table.Mutex);
        info.Id = TypeId(table.Types.size());
        if (table.Scope && !table.Listed.contains(info.FullName)) {
            stale = "is not";
        } else if (table.Scope && !info.WriteGroupOf.empty() && !table.Scope->WriteGroupTypes.contains(info.FullName)) {
            stale = "takes part in write groups but is not listed so";
        }
        table.Types.push_back(std::make_unique<ComponentTypeInfo>(info));
    }
    if (!stale.empty()) {
        Log::Warning("The component type " + info.FullName + " " + stale +
                     " in the type scan scope; regenerate the scope's table.");
    }
    return info.Id;
}

bool TypeRegistry::SetScanScope(TypeScanScope scope) {
    TypeTable& table = Table();
    {
        std::lock_guard lock(table.Mutex);
        if (table.Types.empty()) {
            table.Listed.clear();
            for (const auto& [library, names] : scope.Types) {
                table.Listed.insert(names.begin(), names.end());
            }
            table.Scope = std::move(scope);
            return true;
        }
    }
    Log::Error("The type scan scope came after the component type registry had initialised; it is not used.");
    return false;
}

bool TypeRegistry::IsInitialized() {
    TypeTable& table = Table();
    std::lock_guard lock(table.Mutex);
    return !table.Types.empty();
}

std::vector<std::string> TypeRegistry::RegisteredTypeNames() {
    TypeTable& table = Table();
    std::lock_guard lock(table.Mutex);
    std::vector<std::string> names;
    for (const auto& info : table.Types) {
        names.push_back(info->FullName);
    }
    return names;
}

std::vector<std::string> TypeRegistry::RegisteredWriteGroupTypeNames() {
    TypeTable& table = Table();
    std::lock_guard lock(table.Mutex);
    std::vector<std::string> names;
    for (const auto& info : table.Types) {
        if (!info->WriteGroupOf.empty()) {
            names.push_back(info->FullName);
        }
    }
    return names;
}

const ComponentTypeInfo& TypeInfoOf(TypeId id) {
    TypeTable& table = Table();
    std::lock_guard lock(table.Mutex);
    return *table.Types.at(size_t(id));
}

Archetype::Archetype(std::vector<TypeId> types) : m_Types(std::move(types)) {
    std::sort(m_Types.begin(), m_Types.end());
    m_Types.erase(std::unique(m_Types.begin(), m_Types.end()), m_Types.end());
    if (!m_Types.empty()) {
        m_ColumnByType.assign(size_t(m_Types.back()) + 1, int16_t(-1));
        for (size_t column = 0; column < m_Types.size(); ++column) {
            m_ColumnByType[size_t(m_Types[column])] = int16_t(column);
        }
    }
    m_Prefab = Has(TypeIdOf<Prefab>());
    size_t perEntity = sizeof(Entity);
    for (const TypeId type : m_Types) {
        m_Infos.push_back(&TypeInfoOf(type));
        perEntity += m_Infos.back()->Size;
    }
    m_Capacity = int32_t(std::clamp<size_t>(Chunk::TargetBytes / perEntity, 1, Chunk::MaxCapacity));
    // The arrays lie by element size, smallest first. The small components that systems walk (states, references,
    // values) then share the first pages of a chunk, and the wide transforms and matrices come after them, so that a
    // pass that reads several small columns of each chunk touches fewer pages, and misses the processor's cache of
    // address translations less often.
    std::vector<size_t> order(m_Infos.size());
    for (size_t column = 0; column < order.size(); ++column) {
        order[column] = column;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return m_Infos[a]->Size < m_Infos[b]->Size; });
    m_Offsets.assign(m_Infos.size(), 0);
    size_t offset = AlignUp(sizeof(Entity) * size_t(m_Capacity), alignof(std::max_align_t));
    for (const size_t column : order) {
        const ComponentTypeInfo* info = m_Infos[column];
        m_Align = std::max(m_Align, info->Align);
        offset = AlignUp(offset, std::max(info->Align, alignof(std::max_align_t)));
        m_Offsets[column] = offset;
        offset += info->Size * size_t(m_Capacity);
    }
    m_Bytes = offset;
}

int32_t Archetype::EntityCount() const noexcept {
    int32_t count = 0;
    for (const auto& chunk : m_Chunks) {
        count += chunk->Count;
    }
    return count;
}

Chunk& Archetype::ChunkWithRoom(uint32_t version) {
    for (auto it = m_Chunks.rbegin(); it != m_Chunks.rend(); ++it) {
        if ((*it)->Count < m_Capacity) {
            return **it;
        }
    }
    // After the chunk: its column starts, then from a line's distance into the block (jobs write them) the versions
    // and enabled bits, then the entities and columns on a line boundary. The column offsets hold from a start on the
    // strictest alignment, which can exceed what the allocator promises, so there is room to move the start up to one.
    constexpr size_t Line = 64;
    const size_t columns = m_Types.size();
    const size_t versions = AlignUp(sizeof(Chunk) + columns * sizeof(unsigned char*), Line);
    const size_t enabled = AlignUp(versions + columns * sizeof(uint32_t), alignof(uint64_t));
    const size_t align = std::max(m_Align, Line);
    const size_t room = enabled + columns * sizeof(uint64_t) + align + m_Bytes - sizeof(Chunk);
    auto chunk = std::unique_ptr<Chunk>(new (Chunk::Room{room}) Chunk());
    auto* const block = reinterpret_cast<unsigned char*>(chunk.get());
    // Zeroed, so that no slot ever holds what the allocator left there.
    std::memset(block + sizeof(Chunk), 0, room);
    chunk->Owner = this;
    chunk->Columns = reinterpret_cast<unsigned char**>(block + sizeof(Chunk));
    chunk->Versions = reinterpret_cast<uint32_t*>(block + versions);
    chunk->Enabled = reinterpret_cast<uint64_t*>(block + enabled);
    auto* const base = reinterpret_cast<unsigned char*>(
        AlignUp(reinterpret_cast<uintptr_t>(block + enabled + columns * sizeof(uint64_t)), align));
    chunk->Entities = reinterpret_cast<Entity*>(base);
    for (size_t i = 0; i < columns; ++i) {
        chunk->Columns[i] = m_Infos[i]->Size ? base + m_Offsets[i] : nullptr;
        chunk->Versions[i] = version;
        chunk->Enabled[i] = 0;
    }
    m_Chunks.push_back(std::move(chunk));
    return *m_Chunks.back();
}

void Archetype::ColumnOutside(int32_t column) const {
    throw EntityException("Archetype::Info: column " + std::to_string(column) + " is outside the archetype's " +
                          std::to_string(m_Infos.size()) + " (ColumnOf answers -1 for a type it lacks).");
}

void Archetype::ReleaseIfEmpty(Chunk& chunk) {
    if (chunk.Count != 0) {
        return;
    }
    const auto found = std::find_if(m_Chunks.begin(), m_Chunks.end(), [&](const auto& c) { return c.get() == &chunk; });
    if (found != m_Chunks.end()) {
        m_Chunks.erase(found);
    }
}

Matrix4 LocalTransform::ToMatrix() const noexcept {
    Matrix4 matrix = glm::mat4_cast(Rotation);
    matrix[0] *= Scale;
    matrix[1] *= Scale;
    matrix[2] *= Scale;
    matrix[3] = Vector4(Position, 1);
    return matrix;
}

Quaternion LocalToWorld::Rotation() const noexcept {
    // An axis of length 0 (an entity of scale 0) is taken unscaled: dividing by its length would give NaN. A matrix
    // with no length left on any axis holds no rotation, and reads as the identity.
    const auto unit = [](Vector3 axis) {
        const float length = glm::length(axis);
        return length > 0 ? axis / length : axis;
    };
    const glm::mat3 rotation(unit(Vector3(Value[0])), unit(Vector3(Value[1])), unit(Vector3(Value[2])));
    return glm::normalize(glm::quat_cast(rotation));
}

Vector3 LocalToWorld::Scale() const noexcept {
    return {glm::length(Vector3(Value[0])), glm::length(Vector3(Value[1])), glm::length(Vector3(Value[2]))};
}

} // namespace Engine::Entities
