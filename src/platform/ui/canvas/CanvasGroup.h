#pragma once

#include "platform/ui/canvas/UIComponent.h"

namespace Engine {

/// Fades, locks or lets pointers pass through everything on and below its object.
class CanvasGroup final : public UIComponent {
public:
    /// What the enabled groups on and above a node come to together.
    struct Effect {
        float Alpha = 1;
        bool Interactable = true;
        bool BlocksRaycasts = true;
    };
    [[nodiscard]] static Effect EffectOn(const Transform* node) noexcept;

    [[nodiscard]] float Alpha() const noexcept { return m_Alpha; }
    void SetAlpha(float alpha) noexcept { m_Alpha = Math::Clamp01(alpha); }
    [[nodiscard]] bool Interactable() const noexcept { return m_Interactable; }
    void SetInteractable(bool interactable) { SetFlag(m_Interactable, interactable); }
    [[nodiscard]] bool BlocksRaycasts() const noexcept { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) { SetFlag(m_BlocksRaycasts, blocks); }
    [[nodiscard]] bool IgnoreParentGroups() const noexcept { return m_IgnoreParentGroups; }
    void SetIgnoreParentGroups(bool ignore) { SetFlag(m_IgnoreParentGroups, ignore); }

    static void RegisterType();

private:
    void OnEnable() override;
    void OnDisable() override;
    void SetFlag(bool& flag, bool value);

    float m_Alpha = 1;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

} // namespace Engine
