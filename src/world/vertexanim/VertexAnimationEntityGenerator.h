#pragma once

#include "base/Exception.h"
#include "platform/entities/World.h"
#include "world/vertexanim/Components.h"

#include <optional>
#include <string>
#include <string_view>

namespace EcsVertexAnimation {

/// A template asset that cannot be built: an index outside its arrays, a missing record.
struct TemplateAssetException : Base::InvalidDataException {
    using InvalidDataException::InvalidDataException;
};

/// Builds template entity groups from template assets, and keeps the process-wide name ids that every component and
/// blob stores instead of text. Ids are handed out from 0 in first-seen order per table and stay until DeInit. Main
/// thread only.
class VertexAnimationEntityGenerator {
public:
    static void Init();
    /// Forgets archetypes, blobs and name tables; ids start from 0 again afterwards.
    static void DeInit();
    static void SetUseRealTimeShadow(bool use) noexcept;

    /// Builds the root, its bones and its render children, all tagged as a template and listed in the root's linked
    /// group. The asset is checked whole first: a broken one raises TemplateAssetException and builds nothing.
    static void GenerateTemplateByArche(const EcsBakedEntityTemplateData& templateData, Engine::Entities::World& world,
                                        Entity& result);
    [[nodiscard]] static Engine::Entities::Archetype& GetAnimatorArchetype(Engine::Entities::World& world);
    [[nodiscard]] static Engine::Entities::Archetype& GetArchetypeAttachObj(Engine::Entities::World& world);
    [[nodiscard]] static Engine::Entities::Archetype& GetRenderArchetype(Engine::Entities::World& world);
    [[nodiscard]] static Engine::Entities::Archetype& GetCpuBoneArchetype(Engine::Entities::World& world);

    /// Name to id; a new name is registered, a null or empty one gives -1.
    static int32_t GetAnimInfoId(std::string_view name);
    static int32_t GetAnimStateId(std::string_view name);
    /// Event function names and event text arguments share one table.
    static int32_t GetEventId(std::string_view name);
    static int32_t GetParameterId(std::string_view name);
    static int32_t GetNodeNameId(std::string_view name);

    /// Empty when not registered.
    [[nodiscard]] static std::string GetAnimStateName(int32_t id);
    /// Nothing when not registered.
    [[nodiscard]] static std::optional<std::string> GetParameterName(int32_t id);
    /// Empty when not registered.
    [[nodiscard]] static std::string GetEventName(int32_t id);

    /// Called once a template entity is destroyed: drops its blobs. Instances that still hold them keep them alive.
    static void OnTemplateUnload(const std::string& assetPath, Entity entity);
    /// How many blobs are registered under a template; for diagnostics.
    [[nodiscard]] static int32_t BlobCount(Entity templateEntity);
    [[nodiscard]] static const std::string& DefaultStateName();
};

} // namespace EcsVertexAnimation
