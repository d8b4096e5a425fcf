#pragma once

#include "platform/engine/ComponentQueries.h"
#include "platform/engine/Object.h"
#include "platform/engine/RoutineHandle.h"

#include <array>
#include <string_view>

namespace Engine {

class Transform;

/// A piece of behaviour on a scene object. An exception that leaves a hook is logged and the frame goes on.
class Component : public Object, public ComponentQueries {
public:
    /// Not yet set in the constructor; use OnCreate.
    [[nodiscard]] Ref<SceneObject> GetSceneObject() const noexcept;
    [[nodiscard]] Ref<Transform> GetTransform() const noexcept;

    [[nodiscard]] const std::string& Name() const override;
    void SetName(std::string name) override;

    [[nodiscard]] bool Enabled() const noexcept { return m_Enabled; }
    void SetEnabled(bool enabled);
    /// True from just before OnEnable until just before OnDisable.
    [[nodiscard]] bool IsActiveAndEnabled() const noexcept { return m_Running; }

    /// Runs the first step now and the rest as its yields ask. Deactivating the object or destroying the component
    /// ends it; disabling the component does not. On an inactive object it logs an error and answers an empty handle.
    RoutineHandle StartRoutine(Base::Routine routine);
    void StopAllRoutines();

    static void RegisterType();

protected:
    /// Adds what this component cannot work without, with `owner.GetOrAddComponent<T>()`. It runs before the component
    /// joins a live object, or before an inert one wakes.
    virtual void AddRequiredComponents(SceneObject& /*owner*/) {}

    /// Once, when its object is first active, even if the component is disabled. Stored fields are set by then.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    /// Once, before its first update.
    virtual void OnStart() {}
    virtual void OnDisable() {}

    // The rest reach every component that has been created, enabled or not, on an active object.
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    /// For the object that moves and for all below it.
    virtual void OnBeforeParentChanged() {}
    virtual void OnParentChanged() {}
    /// A direct child came, went or changed its place.
    virtual void OnChildrenChanged() {}
    virtual void OnRectSizeChanged() {}
    virtual void OnVisibilityChanged(bool /*visible*/) {}
    /// `other` is the other object's collider.
    virtual void OnTriggerEnter(Component& /*other*/) {}
    virtual void OnTriggerStay(Component& /*other*/) {}
    virtual void OnTriggerExit(Component& /*other*/) {}
    /// Calls the reflected method of that name, with the argument if it takes one. Says whether there was one.
    virtual bool OnMessage(std::string_view name, const Base::Value& argument);

private:
    friend class Application;
    friend class SceneObject;
    friend class Updater;

    // Override these freely. Each default takes the component off that hook's list, so that a hook nobody wrote costs
    // nothing; they are private so that an override cannot call them by mistake.
    virtual void OnFixedUpdate();
    virtual void OnUpdate();
    virtual void OnLateUpdate();

    void TearDown() override;
    /// Runs whichever of OnCreate, OnEnable and OnDisable the flags now call for.
    void Reconcile();

    bool m_Enabled = true;
    bool m_Created = false;
    bool m_Running = false;
    bool m_Started = false;
    uint8_t m_UnusedFrameHooks = 0;
    std::array<int32_t, 3> m_FrameListIndex{-1, -1, -1};
    std::vector<RoutineHandle> m_Routines;
};

} // namespace Engine
