/*
 * Turns a component's flags and its object's state into hook calls. SetEnabled and TearDown both
 * go through Reconcile, which compares what should hold now with what m_Created and m_Running say
 * was already done, so repeated calls run no hook twice. The same step keeps the component's place
 * in Updater's lists in line with m_Running. Routines started here are remembered by handle, so
 * that they end when the object goes inactive.
 */
#include "platform/engine/Component.h"

#include "base/reflect/Class.h"
#include "platform/engine/Internals.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace Engine {

Ref<SceneObject> Component::GetSceneObject() const noexcept {
    return m_SceneObject;
}

Ref<Transform> Component::GetTransform() const noexcept {
    return m_SceneObject ? m_SceneObject->GetTransform() : nullptr;
}

const std::string& Component::Name() const {
    return m_SceneObject ? m_SceneObject->Name() : Object::Name();
}

void Component::SetName(std::string name) {
    GetSceneObject()->SetName(std::move(name));
}

void Component::SetEnabled(bool enabled) {
    m_Enabled = enabled;
    Reconcile();
}

void Component::Reconcile() {
    // Asked afresh after each hook, which may have changed anything.
    const auto isActive = [this] { return m_SceneObject && m_SceneObject->ActiveInHierarchy() && !IsBeingDestroyed(); };
    // The flag is set before the hook runs, so a hook that calls SetEnabled re-enters without a
    // second OnCreate. If OnCreate disables the component, shouldRun below comes out false and
    // OnEnable is not run.
    if (isActive() && !std::exchange(m_Created, true)) {
        LogExceptions([this] { OnCreate(); });
    }
    const bool shouldRun = isActive() && m_Enabled;
    // Flag and list change before the hook. If OnEnable calls SetEnabled(false), the nested pass
    // sees m_Running true, removes the component and runs OnDisable; adding it after the hook
    // would undo that removal.
    if (std::exchange(m_Running, shouldRun) != shouldRun) {
        shouldRun ? Updater::Add(*this) : Updater::Remove(*this);
        LogExceptions([this, shouldRun] { shouldRun ? OnEnable() : OnDisable(); });
    }
    if (!isActive()) {
        StopAllRoutines();
    }
}

void Component::TearDown() {
    Reconcile();
    // A component whose object was never active had no OnCreate, so it gets no OnDestroy.
    if (m_Created) {
        LogExceptions([this] { OnDestroy(); });
    }
    // An object that goes as a whole keeps its list, so that the last hooks can still find each other.
    if (m_SceneObject && !m_SceneObject->IsBeingDestroyed()) {
        std::erase(m_SceneObject->m_Components, this);
    }
}

RoutineHandle Component::StartRoutine(Base::Routine routine) {
    if (!m_SceneObject || !m_SceneObject->ActiveInHierarchy() || IsBeingDestroyed()) {
        Log::Error("A routine cannot start on the inactive object '" + Name() + "'.");
        return {};
    }
    // Finished handles are swept out only when the vector is full, which spares a scan on each
    // start. With 4 of 4 slots used and 3 finished, one handle stays and nothing is reallocated.
    if (m_Routines.size() == m_Routines.capacity()) {
        std::erase_if(m_Routines, [](const RoutineHandle& handle) { return !handle.IsRunning(); });
    }
    // Stored before the first step, so that StopAllRoutines called from that step finds it. It is
    // held as a copy, because the step may start other routines and move the vector's contents.
    const RoutineHandle handle = m_Routines.emplace_back(RoutineQueue::Prepare(std::move(routine)));
    RoutineQueue::Begin(handle);
    return handle;
}

void Component::StopAllRoutines() {
    // The list is emptied first, so whatever a stop sets off can change m_Routines without
    // disturbing this loop.
    for (const RoutineHandle& routine : std::exchange(m_Routines, {})) {
        routine.Stop();
    }
}

bool Component::OnMessage(std::string_view name, const Base::Value& argument) {
    const Reflect::Type* type = Reflect::Find(typeid(*this));
    if (type == nullptr) {
        return false;
    }
    const std::vector<const Reflect::Function*> methods = type->FindMethods(name);
    // The first pass offers the argument, the second none, so an overload that takes the argument
    // wins over one without parameters.
    for (const Reflect::Arguments arguments : {Reflect::Arguments(&argument, 1), Reflect::Arguments()}) {
        for (const Reflect::Function* method : methods) {
            if (!method->IsStatic && method->Accepts(arguments)) {
                // dynamic_cast to void* gives the address of the complete object, from which
                // Upcast reaches the base that declares the method.
                method->Call(type->Upcast(dynamic_cast<void*>(this), method->Owner->Info()), arguments);
                return true;
            }
        }
    }
    return false;
}

// Reached once if not overridden. The bit this sets keeps Updater::Add from listing the component
// for this hook when it is enabled again.
void Component::OnFixedUpdate() {
    Updater::RemoveForGood(*this, Updater::FixedUpdate);
}

void Component::OnUpdate() {
    Updater::RemoveForGood(*this, Updater::Update);
}

void Component::OnLateUpdate() {
    Updater::RemoveForGood(*this, Updater::LateUpdate);
}

void Component::RegisterType() {
    Reflect::Class<Component>("Engine.Component")
        .Base<Object>()
        .StoredProperty("Enabled", &Component::Enabled, &Component::SetEnabled)
        .Property("SceneObject", &Component::GetSceneObject)
        .Property("Transform", &Component::GetTransform);
}

} // namespace Engine
