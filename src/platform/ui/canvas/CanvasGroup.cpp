/*
 * Combines the canvas groups above a node into one effect, and tells the components below when a
 * group comes, goes or changes a flag. An enabled group is found through its rectangle's
 * attachments, which OnEnable fills and OnDisable clears before they broadcast.
 */
#include "platform/ui/canvas/CanvasGroup.h"

#include "base/reflect/Class.h"

namespace Engine {

CanvasGroup::Effect CanvasGroup::EffectOn(const Transform* node) noexcept {
    Effect effect;
    for (; node; node = node->Parent()) {
        const auto* rect = dynamic_cast<const RectTransform*>(node);
        const CanvasGroup* group = rect ? rect->Attached().Group.Get() : nullptr;
        if (!group) {
            continue;
        }
        // Alphas multiply, so 0.5 inside 0.5 gives 0.25, while a flag holds only if every group
        // counted has it set. A group that ignores its parents still counts itself before the walk
        // ends.
        effect.Alpha *= group->m_Alpha;
        effect.Interactable &= group->m_Interactable;
        effect.BlocksRaycasts &= group->m_BlocksRaycasts;
        if (group->m_IgnoreParentGroups) {
            break;
        }
    }
    return effect;
}

void CanvasGroup::OnEnable() {
    GetRectTransform()->Attached().Group = this;
    Broadcast(&UIComponent::OnCanvasGroupChanged);
}

void CanvasGroup::OnDisable() {
    GetRectTransform()->Attached().Group = nullptr;
    Broadcast(&UIComponent::OnCanvasGroupChanged);
}

void CanvasGroup::SetFlag(bool& flag, bool value) {
    // An inactive group stays silent here, as OnEnable broadcasts later anyway.
    if (Change(flag, value) && IsActive()) {
        Broadcast(&UIComponent::OnCanvasGroupChanged);
    }
}

void CanvasGroup::RegisterType() {
    Reflect::Class<CanvasGroup>()
        .Base<UIComponent>()
        .StoredProperty("Alpha", &CanvasGroup::Alpha, &CanvasGroup::SetAlpha)
        .Field("Interactable", &CanvasGroup::m_Interactable)
        .Field("BlocksRaycasts", &CanvasGroup::m_BlocksRaycasts)
        .Field("IgnoreParentGroups", &CanvasGroup::m_IgnoreParentGroups);
}

} // namespace Engine
