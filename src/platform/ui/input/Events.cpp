/*
 * Delivers events through a table with one route for each kind, made of a test for the kind's
 * interface and a call into it. Send lists the matching components of one object and then calls
 * them. FindHandler applies the same test to an object and then to its parents, and Bubble joins
 * the two. A new kind needs its route at the same position as its enumerator.
 */
#include "platform/ui/input/Events.h"

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/input/EventTrigger.h"

#include <algorithm>
#include <array>

namespace Engine {
namespace {

/// How one kind of event reaches its interface.
struct Route {
    bool (*IsHandler)(Component& component);
    void (*Deliver)(Component& component, BaseEventData& event);
};

template <class Method>
struct Signature;

// Takes a method's type apart, so that RouteTo needs only the method: &IMoveHandler::OnMove yields
// IMoveHandler and MoveEventData.
template <class H, class D>
struct Signature<void (H::*)(D&)> {
    using Handler = H;
    using Data = D;
};

template <auto Method>
constexpr Route RouteTo() {
    using Handler = Signature<decltype(Method)>::Handler;
    using Data = Signature<decltype(Method)>::Data;
    // Component does not derive from the interface; the two meet only in the concrete class, so
    // the cast has to be dynamic.
    return {[](Component& component) { return component.IsActiveAndEnabled() && dynamic_cast<Handler*>(&component); },
            [](Component& component, BaseEventData& event) {
                auto* data = dynamic_cast<Data*>(&event);
                if (!data) {
                    throw Base::ArgumentException("The event data does not fit the kind of event.");
                }
                (dynamic_cast<Handler&>(component).*Method)(*data);
            }};
}

// In the order of EventKind.
constexpr std::array Routes{
    RouteTo<&IPointerEnterHandler::OnPointerEnter>(),
    RouteTo<&IPointerExitHandler::OnPointerExit>(),
    RouteTo<&IPointerDownHandler::OnPointerDown>(),
    RouteTo<&IPointerUpHandler::OnPointerUp>(),
    RouteTo<&IPointerClickHandler::OnPointerClick>(),
    RouteTo<&IInitializePotentialDragHandler::OnInitializePotentialDrag>(),
    RouteTo<&IBeginDragHandler::OnBeginDrag>(),
    RouteTo<&IDragHandler::OnDrag>(),
    RouteTo<&IEndDragHandler::OnEndDrag>(),
    RouteTo<&IDropHandler::OnDrop>(),
    RouteTo<&IScrollHandler::OnScroll>(),
    RouteTo<&IUpdateSelectedHandler::OnUpdateSelected>(),
    RouteTo<&ISelectHandler::OnSelect>(),
    RouteTo<&IDeselectHandler::OnDeselect>(),
    RouteTo<&IMoveHandler::OnMove>(),
    RouteTo<&ISubmitHandler::OnSubmit>(),
    RouteTo<&ICancelHandler::OnCancel>(),
};
// Catches a missing route, as Cancel is 16 and 17 are needed, but not two in the wrong order.
// Cancel must stay the last kind.
static_assert(Routes.size() == static_cast<size_t>(EventKind::Cancel) + 1);

const Route& RouteOf(EventKind kind) {
    return Routes.at(static_cast<size_t>(kind));
}

} // namespace

bool Events::Send(SceneObject* target, EventKind kind, BaseEventData& event) {
    if (!target) {
        return false;
    }
    // Handlers may add and destroy components, so they are listed first. Nested sends stack theirs on the same list.
    static std::vector<Ref<Component>> s_Receivers;
    const Route& route = RouteOf(kind);
    const size_t first = s_Receivers.size();
    for (Component* component : target->Components()) {
        if (route.IsHandler(*component)) {
            s_Receivers.emplace_back(component);
        }
    }
    const size_t end = s_Receivers.size();
    // An index survives a nested send that grows the vector and moves its elements. With two
    // receivers at 0 and 1, the nested send lists its own from 2 on and cuts the list back to 2
    // before this loop goes on.
    for (size_t i = first; i < end; ++i) {
        if (Component* receiver = s_Receivers[i]) {
            LogExceptions([&] { route.Deliver(*receiver, event); });
        }
    }
    s_Receivers.resize(first);
    // Tells whether handlers were listed, even if they threw.
    return end > first;
}

Ref<SceneObject> Events::Bubble(SceneObject* start, EventKind kind, BaseEventData& event) {
    const Ref<SceneObject> handler = FindHandler(start, kind);
    Send(handler, kind, event);
    return handler;
}

Ref<SceneObject> Events::FindHandler(SceneObject* start, EventKind kind) {
    const auto isHandler = [&route = RouteOf(kind)](Component* component) { return route.IsHandler(*component); };
    for (const Transform* node = start ? start->GetTransform().Get() : nullptr; node; node = node->Parent()) {
        if (std::ranges::any_of(node->GetSceneObject()->Components(), isHandler)) {
            return node->GetSceneObject();
        }
    }
    return nullptr;
}

void EventTrigger::Raise(EventKind kind, BaseEventData& event) {
    // Unlike operator[], find adds no empty entry for a kind without listeners.
    if (const auto listeners = m_Listeners.find(kind); listeners != m_Listeners.end()) {
        listeners->second.Raise(event);
    }
}

} // namespace Engine
