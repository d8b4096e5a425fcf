#pragma once

#include "platform/entities/CommandBuffer.h"
#include "platform/entities/System.h"

#include <vector>

namespace EcsVertexAnimation {

/// Plays the baked state machine of every active animated root: advances its clip, collects the clip events passed,
/// switches to a requested state, takes transitions at a clip's end, wraps or parks the clip, and writes what the GPU
/// needs. Chunks in parallel on the workers.
class SystemAnimator final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_AnimatorQuery = nullptr;
};

/// Turns each root's clip position into the "_AnimMapY", "_BoundMin" and "_BoundMax" values of its render children.
class SystemAnimatorMaterialApply final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_SetMaterialInfoQuery = nullptr;
};

/// Hands the events of the animator's last advance to the listeners registered on each entity, on the main thread.
/// Each raised event is delivered once.
class SystemAnimatorEventHandle final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Present = nullptr;
    Engine::Entities::EntityQuery* m_Query = nullptr;
    std::vector<Engine::Entities::Entity> m_Entities;
};

/// Makes an entity follow another's local position and rotation. Serial, since followers may be targets.
class SystemAttach final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

/// Puts scene objects on the world pose of their proxy entities, and destroys proxies whose object or parent is gone.
class SystemAttachObject final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
    Engine::Entities::CommandBuffer m_Commands;
};

/// Poses each CPU-driven bone entity from the baked data at its root's current frame.
class SystemCpuDrivenCustomBone final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

/// Shows a drawn entity only while neither it nor any ancestor has DataActive switched off.
class SystemRenderActive final : public Engine::Entities::SystemBase {
protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Entities::EntityQuery* m_Query = nullptr;
};

} // namespace EcsVertexAnimation
