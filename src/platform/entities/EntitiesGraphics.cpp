/*
 * Collects visible entities into groups that share a mesh, a material and a layer, and draws each
 * group with instanced calls. OnUpdate empties the groups kept from the previous update, walks the
 * query's chunks to append one matrix and one value per override for each entity, and hands groups
 * to Flush when they are full or the walk ends. Instance n of a group owns entry n in Matrices and
 * in each override's array, so these grow and are cleared together.
 */
#include "platform/entities/EntitiesGraphics.h"

#include "platform/entities/Transforms.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Rendering.h"

#include <algorithm>

namespace Engine::Entities {

void EntitiesGraphicsSystem::OnCreate() {
    UpdateAfter<LocalToWorldSystem>();
    m_Query = &GetQuery(World::Query().With<MaterialMeshInfo, RenderMeshArray, LocalToWorld>());
    // Asks only that MaterialMeshInfo is present, so an update still runs when it is disabled on
    // every entity, and the draw count falls back to 0.
    RequireForUpdate(GetQuery(World::Query().WithPresent<MaterialMeshInfo>().With<RenderMeshArray, LocalToWorld>()));
}

void EntitiesGraphicsSystem::OnUpdate() {
    for (Group& group : m_Groups) {
        group.Matrices.clear();
        // One array for each override, also for one added since the group was made.
        group.Values.resize(m_Overrides.size());
        for (auto& values : group.Values) {
            values.clear();
        }
    }
    m_DrawCalls = 0;
    for (const Override& item : m_Overrides) {
        // The query does not name the override components, so jobs that write them are waited for
        // here, before Read takes their values.
        GetWorld().CompleteForRead(item.Type);
    }
    m_Query->ForEachChunk([&](const ChunkView& chunk) {
        const auto infos = chunk.Read<MaterialMeshInfo>();
        const auto arrays = chunk.Read<RenderMeshArray>();
        const auto matrices = chunk.Read<LocalToWorld>();
        const auto filters = chunk.Read<RenderFilterSettings>();
        chunk.ForEach([&](int32_t i) {
            const size_t k = size_t(i);
            const auto& data = arrays[k].Data;
            const MaterialMeshInfo& info = infos[k];
            if (!data || info.Mesh < 0 || size_t(info.Mesh) >= data->Meshes.size() || info.Material < 0 ||
                size_t(info.Material) >= data->Materials.size()) {
                // Leaves before anything is appended, so a skipped entity takes no instance index.
                return;
            }
            const Ref<Mesh>& mesh = data->Meshes[size_t(info.Mesh)];
            const Ref<Material>& material = data->Materials[size_t(info.Material)];
            if (!mesh || !material) {
                return;
            }
            const int32_t layer = filters.empty() ? 0 : filters[k].Layer;
            auto found = std::find_if(m_Groups.begin(), m_Groups.end(), [&](const Group& g) {
                return g.Geometry == mesh && g.Surface == material && g.Layer == layer;
            });
            if (found == m_Groups.end()) {
                m_Groups.push_back({material, mesh, layer, {}, std::vector<std::vector<float>>(m_Overrides.size())});
                found = std::prev(m_Groups.end());
            }
            Group& group = *found;
            group.Matrices.push_back(matrices[k].Value);
            for (size_t o = 0; o < m_Overrides.size(); ++o) {
                std::vector<float>& values = group.Values[o];
                const size_t at = values.size();
                // An entity without the component keeps these zeros, which hold its place: with
                // Width 4, the third instance fills floats 8 to 11 either way.
                values.resize(at + size_t(m_Overrides[o].Width), 0.0f);
                if (chunk.HasType(m_Overrides[o].Type)) {
                    m_Overrides[o].Read(chunk, i, values.data() + at);
                }
            }
            // With 150 entities in one group, the calls draw 64, 64 and 22 instances.
            if (int32_t(group.Matrices.size()) == MaxInstances) {
                Flush(group);
            }
        });
    });
    for (Group& group : m_Groups) {
        Flush(group);
    }
}

void EntitiesGraphicsSystem::Add(const Override& item) {
    if (World::RefusedInJob("EntitiesGraphicsSystem::AddOverride")) [[unlikely]] {
        return;
    }
    if (std::ranges::none_of(m_Overrides, [&](const Override& added) { return added.Type == item.Type; })) {
        m_Overrides.push_back(item);
    }
}

void EntitiesGraphicsSystem::Flush(Group& group) {
    if (group.Matrices.empty()) {
        return;
    }
    for (size_t o = 0; o < m_Overrides.size(); ++o) {
        // The block is shared by all groups, so every override is set again before each draw,
        // replacing the last group's values.
        m_Block.SetFloats(m_Overrides[o].Property, group.Values[o]);
        group.Values[o].clear();
    }
    Rendering::DrawInstanced(group.Geometry, group.Surface, group.Matrices, m_Block, group.Layer);
    ++m_DrawCalls;
    group.Matrices.clear();
}

} // namespace Engine::Entities
