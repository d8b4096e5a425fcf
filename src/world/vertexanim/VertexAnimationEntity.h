#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/entities/World.h"
#include "world/vertexanim/Components.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace Engine {
class Transform;
}

namespace EcsVertexAnimation {

/// A clip-event listener; `id` names the registration so that it can be removed again.
template <class Value>
struct EventListener {
    const void* id = nullptr;
    std::function<void(const std::string& name, Value value)> callback;
};
using IntEventListener = EventListener<int32_t>;
using FloatEventListener = EventListener<float>;
using StringEventListener = EventListener<const std::string&>;

/// The game's hold on one vertex-animated object: loads an instance of a template by path, places it, shows it, steers
/// its animation, listens to its clip events and hangs scene objects on its nodes. Holds one use of the path while
/// loaded. Main thread only.
class VertexAnimationEntity {
public:
    using World = Engine::Entities::World;

    VertexAnimationEntity();
    ~VertexAnimationEntity();
    VertexAnimationEntity(const VertexAnimationEntity&) = delete;
    VertexAnimationEntity& operator=(const VertexAnimationEntity&) = delete;

    /// The instance's root; null while nothing is loaded.
    Entity entity;

    /// Replaces a held instance (destroying it) with a new one, made now.
    void Load(const std::string& assetPath, World& world);
    /// As Load, on a later frame; `onLoaded` is called once the instance is here. A load superseded by another, by
    /// Destroy or by the handle's end destroys its instance on arrival.
    void LoadAsync(const std::string& assetPath, World& world, std::function<void()> onLoaded = {});
    /// Gives back the use that the load counted, whatever path is passed, and destroys the instance.
    void Destroy(const std::string& assetPath = {});
    /// An instance is held, in a world that still exists.
    [[nodiscard]] bool IsLoad() const noexcept { return !entity.IsNull() && !m_WorldAlive.expired(); }
    [[nodiscard]] World* EntityManager() const noexcept { return m_World; }
    [[nodiscard]] const std::string& AssetPath() const noexcept { return m_AssetPath; }

    [[nodiscard]] Engine::Vector3 Position() const;
    /// The root has no parent, so this is its local position.
    void SetPosition(Engine::Vector3 position);
    [[nodiscard]] Engine::Vector3 LocalPosition() const;
    void SetLocalPosition(Engine::Vector3 position);
    [[nodiscard]] Engine::Quaternion Rotation() const;
    void SetRotation(Engine::Quaternion rotation);
    [[nodiscard]] float Scale() const;
    void SetScale(float scale);
    /// Faces along `direction` with the world up; a zero or vertical direction leaves the rotation as it is.
    void SetDirection(Engine::Vector3 direction);
    void LookAt(Engine::Vector3 target);

    void SetActive(bool isActive);
    [[nodiscard]] bool IsActive() const;

    void PauseAnimation();
    /// Speed 1, whatever it was before the pause.
    void ResumeAnimation();
    [[nodiscard]] float GetCurrentNormalizedTime() const;
    /// Requests the state for the animator's next update. With `randomTimeOffset`, a state already playing is left.
    void SetAnimation(const std::string& stateName, bool randomTimeOffset = false);
    [[nodiscard]] bool HasState(const std::string& stateName) const;
    [[nodiscard]] bool IsPlayingAnimation(const std::string& stateName) const;
    void SetIntParameter(const std::string& name, int32_t value);
    void SetFloatParameter(const std::string& name, float value);
    /// -1 when absent.
    [[nodiscard]] int32_t GetIntParameter(const std::string& name) const;
    [[nodiscard]] float GetFloatParameter(const std::string& name) const;

    void RegisterEvent(IntEventListener listener);
    void RegisterEvent(FloatEventListener listener);
    void RegisterEvent(StringEventListener listener);
    /// Removes the most recent registration with that id from the listeners of that kind.
    void UnRegisterEvent(const IntEventListener& listener);
    void UnRegisterEvent(const FloatEventListener& listener);
    void UnRegisterEvent(const StringEventListener& listener);
    /// Switches every listener off until the next RegisterEvent.
    void UnRegisterEvent();

    /// A bone (nodeEntity set, data zero) or a static node (data set); false when neither has the name.
    bool GetNode(const std::string& nodeName, NodeDataElement& data, Entity& nodeEntity) const;
    /// Root-relative for a bone, world space for a static node, the root's position when neither is found.
    [[nodiscard]] Engine::Vector3 GetNodePos(const std::string& nodeName) const;
    void AttachTrans(const Engine::Ref<Engine::Transform>& trans, const std::string& nodeName, Engine::Vector3 localPos,
                     Engine::Quaternion localRot, float localScale, bool keepGround, bool followRotation,
                     bool scaleWithParent);
    void DeAttachTrans(const Engine::Ref<Engine::Transform>& trans);

private:
    struct Shared;
    void RequireEntity() const;
    void OnEntityLoaded(uint64_t ticket, World& world, Entity instance);
    void ReleaseHeld();
    template <class Value>
    void Register(EventListener<Value> listener);
    template <class Value>
    void Unregister(const EventListener<Value>& listener);
    void CheckEnableRegister();

    std::function<void()> m_OnEntityLoaded;
    std::string m_AssetPath;
    // The path whose use this handle holds; empty when it holds none.
    std::string m_CountedPath;
    World* m_World = nullptr;
    // Whether `m_World` still exists: a handle may outlive the world it loaded into.
    std::weak_ptr<const void> m_WorldAlive;
    std::unordered_map<Engine::Ref<Engine::Transform>, Entity> m_Attached;
    bool m_IsDestroy = false;
    uint64_t m_LoadTicket = 0;
    std::shared_ptr<Shared> m_Shared;
};

} // namespace EcsVertexAnimation
