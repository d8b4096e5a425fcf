#pragma once

#include "platform/ui/canvas/UIComponent.h"
#include "platform/ui/layout/LayoutInterfaces.h"

namespace Engine {

/// The base of components that shape a layout: it has the layout redone when they come, go, move or change.
class LayoutComponent : public UIComponent {
protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnBeforeParentChanged() override { SetDirty(); }
    void OnParentChanged() override { SetDirty(); }

    void SetDirty();

    template <class T>
    void SetProperty(T& field, const std::type_identity_t<T>& value) {
        if (Change(field, value)) {
            SetDirty();
        }
    }
};

} // namespace Engine
