#pragma once

#include "platform/ui/canvas/RectTransform.h"
#include "ui/widgets/slide/SlideDirection.h"

#include <optional>
#include <vector>

namespace KVN {

/// Pages between panels by moving them all one panel's size. The one that went out then waits, hidden, on the side from
/// which the next slide in that direction enters. Disabling it completes a running slide at once.
class ContentSlider : public Engine::Component {
public:
    /// The first is in view and the last comes in next. Each slide moves the first to the end.
    std::vector<Engine::Ref<Engine::RectTransform>> rectTransforms;

    /// Answers the incoming panel, or null with fewer than two. A request during a slide is dropped. With `wholeSlide`,
    /// a horizontal change of direction first takes the waiting panels to the other side. TopToBottom always lifts
    /// panels that wait below; BottomToTop expects them there.
    Engine::Ref<Engine::SceneObject> Slide(SlideDirection direction, bool wholeSlide);
    [[nodiscard]] Engine::Ref<Engine::SceneObject> EnabledGameObject() const;

    [[nodiscard]] bool IsSliding() const noexcept { return m_IsSliding; }
    /// Changes only the flag: once it is off, the next Slide abandons the running one.
    void SetIsSliding(bool sliding) noexcept { m_IsSliding = sliding; }
    [[nodiscard]] int SlideFrameCount() const noexcept { return m_SlideFrame; }
    void SetSlideFrameCount(int frames) noexcept { m_SlideFrame = frames; }

    /// Puts the panels back in sibling order.
    void ResetrRctTransforms();

    static void RegisterType();

protected:
    void OnDisable() override;

private:
    struct Motion {
        Engine::Axis Axis;
        float Sign;
        Engine::Ref<Engine::RectTransform> Outgoing;
        Engine::Ref<Engine::RectTransform> Incoming;
        float Step;
        int StepsLeft;
    };

    void SlideHorizontal(SlideDirection direction, bool wholeSlide);
    void SlideVertical(SlideDirection direction);
    void MirrorWaitingPanels(Engine::Axis axis);
    Base::Routine Run(Engine::Axis axis, float sign);
    void Advance(int steps);
    void Finish();

    int m_SlideFrame = 10;
    SlideDirection m_Direction = SlideDirection::RightToLeft;
    bool m_IsSliding = false;
    Engine::RoutineHandle m_Coroutine;
    std::optional<Motion> m_Motion;
};

} // namespace KVN
