#pragma once

#include "platform/engine/Ref.h"
#include "platform/entities/World.h"
#include "world/vertexanim/Components.h"

#include <functional>
#include <string>

namespace TroopCore {

/// Loads template assets by path, builds one template entity group per path and hands out instances of it. Counts the
/// users of each path; a path that nobody holds at a frame's update is unloaded then: asset released, template and
/// blobs gone. Asynchronous requests are worked off under a time budget per frame. Main thread only.
class EcsResourceMgr {
public:
    using Entity = Engine::Entities::Entity;
    using World = Engine::Entities::World;
    using TemplateData = EcsVertexAnimation::EcsBakedEntityTemplateData;
    using LoadedCallback = std::function<void(World&, Entity, const TemplateData&)>;
    using UnloadCallback = std::function<void(const std::string&, Entity)>;

    static constexpr float MaxTimePerFrameSeconds = 0.006f;

    static void Init();
    /// Stops the per-frame work, destroys the templates in the worlds that still exist and forgets templates, assets
    /// and counts. Loads still under way end without effect.
    static void DeInit();
    [[nodiscard]] static bool IsRunning() noexcept;

    /// A new instance, made now. Counts no use: the caller does. A path that does not load raises, and is not cached.
    static Entity Load(const std::string& assetPath, World& world);
    /// `onLoaded` gets the new instance on a later frame, or is never called (failure, world gone, DeInit).
    static void LoadAsync(const std::string& assetPath, World& world, std::function<void(Entity)> onLoaded);
    static void OnUse(const std::string& assetPath);
    /// Ignored for a path without an entry.
    static void OnRelease(const std::string& assetPath);
    [[nodiscard]] static int32_t UseCount(const std::string& assetPath);
    [[nodiscard]] static bool HasTemplate(const std::string& assetPath);
    [[nodiscard]] static Entity TemplateOf(const std::string& assetPath);

    [[nodiscard]] static std::string GetStatistics();
    static void ResetStatistics();
    static void DebugCurReference();

    [[nodiscard]] static const LoadedCallback& OnTemplateLoadedCallBack();
    static void SetOnTemplateLoadedCallBack(LoadedCallback callback);
    [[nodiscard]] static const UnloadCallback& OnTemplateUnLoadCallBack();
    static void SetOnTemplateUnLoadCallBack(UnloadCallback callback);

    /// The per-frame work, registered under "EcsResourceLoader".
    static void OnUpdate(float deltaTime);
};

} // namespace TroopCore

namespace EcsVertexAnimation {

/// Where the game starts and stops the vertex-animation managers, and how instances are destroyed.
class VertexAnimMgr {
public:
    /// `entityManager` may be null: instances are then destroyed at once.
    static void Init(IEntityManager* entityManager);
    static void DeInit();
    static void DestroyEntity(Engine::Entities::World& world, Entity entity);
};

} // namespace EcsVertexAnimation
