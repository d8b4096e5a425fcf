#pragma once

#include "platform/ui/canvas/RectTransform.h"
#include "ui/widgets/safearea/SimDevice.h"

#include <vector>

namespace KVN {
namespace UI {

/// The base of components that react to a change of the safe area. They get it as it is before mirroring.
class UISafeAreaEventHandler : public Engine::Component {
public:
    virtual void BeforeApplySafeArea(Engine::Rect /*safeArea*/) {}
    virtual void AfterApplySafeArea(Engine::Rect /*safeArea*/) {}
};

} // namespace UI

/// Anchors a panel, whose parent fills the screen, clear of notches, rounded corners and system bars.
class UISafeArea : public Engine::Component {
public:
    /// For the editing tools; GetSafeArea reads neither.
    static inline SimDevice Sim = SimDevice::None;
    static inline int SimNotchSize = 0;

    /// When off, the panel spans the whole screen on that axis.
    bool ConformX = true;
    bool ConformY = true;
    /// Repeats an inset on the opposite side.
    bool MirrorX = true;
    bool MirrorY = true;
    std::vector<Engine::Ref<UI::UISafeAreaEventHandler>> m_SafeAreaEventHandlers;

    /// In pixels from the bottom left. Where Android reports no cut-out, it is guessed from the device's model and
    /// shape.
    [[nodiscard]] static Engine::Rect GetSafeArea();

    static void RegisterType();

protected:
    void OnCreate() override;
    void OnUpdate() override { Refresh(); }
    /// Answers the area as it was applied.
    virtual Engine::Rect ApplySafeArea(Engine::Rect r);

private:
    void Refresh();
    void TellHandlers(void (UI::UISafeAreaEventHandler::*hook)(Engine::Rect), Engine::Rect area);

    Engine::Ref<Engine::RectTransform> m_Panel;
    Engine::Rect m_LastSafeArea;
};

/// Also moves one more rectangle to the right by the right-hand inset.
class UISafeAreaChooseHorde : public UISafeArea {
public:
    Engine::Ref<Engine::RectTransform> rectTest;

    static void RegisterType();

protected:
    Engine::Rect ApplySafeArea(Engine::Rect r) override;
};

} // namespace KVN
