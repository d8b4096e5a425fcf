/*
 * Keeps the enabled event systems in one shared list and lets the front one alone run its input
 * module at each update. OnEnable and OnDisable maintain the list, and Current reads its front.
 * Raycasts and the selection do not depend on that turn: a waiting system still answers them. A
 * change of selection goes out through Events::Send, so handlers run in the middle of it.
 */
#include "platform/ui/input/EventSystem.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/HitTest.h"
#include "platform/ui/graphics/Graphic.h"
#include "platform/ui/input/GraphicRaycaster.h"
#include "platform/ui/input/InputModule.h"

namespace Engine {
namespace {

std::vector<EventSystem*>& EnabledSystems() {
    static Base::Immortal<std::vector<EventSystem*>> s_Systems;
    return *s_Systems;
}

} // namespace

void GraphicRaycaster::AddRequiredComponents(SceneObject& owner) {
    UIComponent::AddRequiredComponents(owner);
    owner.GetOrAddComponent<Canvas>();
}

// With A enabled before B, A is current. Disabling A hands over to B, and enabling A again puts it
// at the back.
Ref<EventSystem> EventSystem::Current() noexcept {
    return EnabledSystems().empty() ? nullptr : EnabledSystems().front();
}

Ref<InputModule> EventSystem::CurrentInputModule() const {
    const auto module = GetComponent<InputModule>();
    return module && module->IsActiveAndEnabled() ? module : nullptr;
}

void EventSystem::RaycastAll(const PointerEventData& event, std::vector<RaycastResult>& results) const {
    results.clear();
    for (const GraphicHit& hit : HitTestGraphics(event.Position)) {
        // A hit whose owner has no active raycaster is dropped; the others keep the order of the
        // hit test.
        const auto raycaster = hit.Owner->GetComponent<GraphicRaycaster>();
        if (raycaster && raycaster->IsActive()) {
            results.push_back(
                {hit.Target->GetSceneObject(), hit.EventCamera, event.Position, hit.SortingLayer, hit.SortingOrder});
        }
    }
}

bool EventSystem::IsPointerOverObject(int pointerId) const {
    const auto module = CurrentInputModule();
    return module && module->IsPointerOverObject(pointerId);
}

void EventSystem::SetSelected(SceneObject* object) {
    BaseEventData cause;
    SetSelected(object, cause);
}

void EventSystem::SetSelected(SceneObject* object, BaseEventData& cause) {
    if (m_ChangingSelection || m_Selected == object) {
        return;
    }
    m_ChangingSelection = true;
    const Base::ScopeExit done([this] { m_ChangingSelection = false; });
    // Deselect handlers run before the new object is stored, so a Ref holds it meanwhile instead
    // of the raw pointer.
    const Ref<SceneObject> next = object;
    Events::Send(m_Selected, EventKind::Deselect, cause);
    m_Selected = next;
    Events::Send(m_Selected, EventKind::Select, cause);
}

void EventSystem::AddRequiredComponents(SceneObject& owner) {
    owner.GetOrAddComponent<InputModule>();
}

void EventSystem::OnEnable() {
    EnabledSystems().push_back(this);
}

void EventSystem::OnDisable() {
    // Leaving the list first lets whatever the canceling calls see the next system as current.
    std::erase(EnabledSystems(), this);
    if (const auto module = CurrentInputModule()) {
        module->CancelPointers();
    }
}

void EventSystem::OnUpdate() {
    const auto module = CurrentInputModule();
    if (module && Current() == this) {
        module->Process();
    }
}

} // namespace Engine
