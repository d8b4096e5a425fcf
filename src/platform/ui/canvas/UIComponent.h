#pragma once

#include "platform/ui/canvas/RectTransform.h"

namespace Engine {

/// The base of components that need a rectangle: adding one turns the object's transform into a RectTransform.
class UIComponent : public Component {
public:
    [[nodiscard]] Ref<RectTransform> GetRectTransform() const noexcept;
    [[nodiscard]] virtual bool IsActive() const { return IsActiveAndEnabled(); }

    static void RegisterType();

protected:
    void AddRequiredComponents(SceneObject& owner) override;

    /// A canvas group on or above this object came, went, or changed what it lets through. Alpha does not count.
    virtual void OnCanvasGroupChanged() {}
    /// A canvas on or above this object came, went, or changed its scale.
    virtual void OnCanvasHierarchyChanged() {}

    /// Stores the value and says whether it was another: the first half of most setters.
    template <class T>
    static bool Change(T& field, const std::type_identity_t<T>& value) {
        if (field == value) {
            return false;
        }
        field = value;
        return true;
    }

private:
    friend class Canvas;
    friend class CanvasGroup;

    /// Runs the hook of each active UI component on and below this object.
    void Broadcast(void (UIComponent::*hook)());
};

} // namespace Engine
