/*
 * Sees to it that the object has a RectTransform, and hands hook calls down to the UI components
 * on and below it.
 */
#include "platform/ui/canvas/UIComponent.h"

#include "base/reflect/Class.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace Engine {

Ref<RectTransform> UIComponent::GetRectTransform() const noexcept {
    return GetTransform().As<RectTransform>();
}

void UIComponent::AddRequiredComponents(SceneObject& owner) {
    owner.GetOrAddComponent<RectTransform>();
}

void UIComponent::Broadcast(void (UIComponent::*hook)()) {
    for (const auto& component : GetComponentsInChildren<UIComponent>()) {
        // Tested just before the call, since an earlier hook may have destroyed or disabled a
        // component in the list.
        if (component && component->IsActiveAndEnabled()) {
            LogExceptions([&] { (component.Get()->*hook)(); });
        }
    }
}

void UIComponent::RegisterType() {
    Reflect::Class<UIComponent>().Base<Component>();
}

} // namespace Engine
