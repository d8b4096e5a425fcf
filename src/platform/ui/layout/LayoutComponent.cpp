/*
 * Marks the component's own rectangle whenever its layout has to be redone.
 */
#include "platform/ui/layout/LayoutComponent.h"

#include "platform/ui/layout/LayoutRebuilder.h"

namespace Engine {

void LayoutComponent::SetDirty() {
    LayoutRebuilder::MarkLayoutForRebuild(GetRectTransform());
}

} // namespace Engine
