#pragma once

#include "platform/ui/canvas/UIComponent.h"
#include "platform/ui/input/EventHandlers.h"
#include "platform/ui/tween/FloatTweenRunner.h"

namespace Engine {

class Graphic;
class Sprite;

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };
enum class Transition { None, ColorTint, SpriteSwap };

struct StateColors {
    Color Normal = Color::White();
    Color Highlighted{0.95f, 0.95f, 0.95f, 1};
    Color Pressed{0.75f, 0.75f, 0.75f, 1};
    Color Selected = Color::White();
    Color Disabled{0.75f, 0.75f, 0.75f, 0.5f};
    float FadeDuration = 0.1f;
};

/// A state without a sprite shows the image's own.
struct StateSprites {
    Ref<Sprite> Highlighted;
    Ref<Sprite> Pressed;
    Ref<Sprite> Selected;
    Ref<Sprite> Disabled;
};

/// The base of controls: it can be hovered, pressed, selected and locked, and shows that on a target graphic.
/// An override of a life-cycle hook must call the one it overrides.
class Selectable : public UIComponent,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
public:
    /// Its own flag. IsInteractable also asks the canvas groups above it.
    [[nodiscard]] bool Interactable() const noexcept { return m_Interactable; }
    void SetInteractable(bool interactable);
    [[nodiscard]] virtual bool IsInteractable() const;

    /// When none is set at its creation, the graphic on its own object.
    [[nodiscard]] Ref<Graphic> TargetGraphic() const noexcept { return m_TargetGraphic; }
    void SetTargetGraphic(Graphic* graphic);
    [[nodiscard]] Transition GetTransition() const noexcept { return m_Transition; }
    void SetTransition(Transition transition);
    [[nodiscard]] const StateColors& Colors() const noexcept { return m_Colors; }
    void SetColors(const StateColors& colors);
    [[nodiscard]] const StateSprites& Sprites() const noexcept { return m_Sprites; }
    void SetSprites(const StateSprites& sprites);

    [[nodiscard]] SelectionState CurrentState() const;
    /// Makes it the event system's selection.
    void Select();

    void OnPointerEnter(PointerEventData& event) override;
    void OnPointerExit(PointerEventData& event) override;
    void OnPointerDown(PointerEventData& event) override;
    void OnPointerUp(PointerEventData& event) override;
    void OnSelect(BaseEventData& event) override;
    void OnDeselect(BaseEventData& event) override;
    /// Selects the nearest usable control that way on the same canvas.
    void OnMove(MoveEventData& event) override;

    static void RegisterType();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnParentChanged() override { ShowCurrentState(); }
    void OnCanvasGroupChanged() override { ShowCurrentState(); }

    virtual void ShowState(SelectionState state, bool instant);
    [[nodiscard]] bool IsUsable() const { return IsActive() && IsInteractable(); }
    /// Usable, and the event is of a finger or the left button.
    [[nodiscard]] bool Accepts(const PointerEventData& event) const { return event.IsPrimary() && IsUsable(); }

private:
    void ShowCurrentState(bool instant = false);
    void SetStateFlag(bool& flag, bool value);
    [[nodiscard]] bool IsTheSelection() const;

    bool m_Interactable = true;
    Ref<Graphic> m_TargetGraphic;
    Transition m_Transition = Transition::ColorTint;
    StateColors m_Colors;
    StateSprites m_Sprites;
    bool m_Hovered = false;
    bool m_Pressed = false;
    bool m_Selected = false;
    FloatTweenRunner m_Tint;
};

} // namespace Engine
