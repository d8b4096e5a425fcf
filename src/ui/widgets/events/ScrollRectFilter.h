#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/input/Events.h"

namespace Engine {
class ScrollView;
}

namespace KVN {

class EventTriggerListener;

namespace UI {
class KVNLoopListView;
class KVNSlider;
class ScrollViewPro;
} // namespace UI

/// Serves the listeners of a scroll view's items. It gives a drag along the scroll axis to the view and any other to
/// the item, and refuses a click that follows a drag or a long wait.
class ScrollRectFilter : public Engine::Component {
public:
    /// A forwarded drag goes to each of these four that is set.
    Engine::Ref<Engine::ScrollView> m_kScrollRect;
    Engine::Ref<UI::ScrollViewPro> m_kScrollViewPro;
    /// Follows a forwarded drag that began inside it, and hears of neither its beginning nor its end.
    Engine::Ref<UI::KVNSlider> m_Slider;
    /// When none is set at its creation, the list on its own object.
    Engine::Ref<UI::KVNLoopListView> mLoopListView;
    /// Seconds from the press within which a click counts.
    float m_fClickableTime = 1;
    bool m_bVertical = false;

    /// Acts on presses, clicks and drags. `interactable` matters for a click only.
    void FilterEvent(Engine::EventKind eType, EventTriggerListener& kListener, Engine::PointerEventData& eventData,
                     bool interactable);

    static void RegisterType();

protected:
    void OnCreate() override;

private:
    void ForwardBeginDrag(Engine::PointerEventData& event);
    void ForwardDrag(Engine::PointerEventData& event);
    void ForwardEndDrag(Engine::PointerEventData& event);

    bool m_bLocked = false;
    bool m_bPost = false;
    bool m_bDraggingSlider = false;
    float m_fPointDownTime = 0;
};

} // namespace KVN
