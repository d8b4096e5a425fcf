/*
 * Registers the layout element with reflection, binding each stored field to a name: whether the
 * object is ignored, its minimum, preferred and flexible sizes on both axes, and the priority of
 * its answers.
 */
#include "platform/ui/layout/LayoutElement.h"

#include "base/reflect/Class.h"

namespace Engine {

void LayoutElement::RegisterType() {
    Reflect::Class<LayoutElement>()
        .Base<UIComponent>()
        .Field("IgnoreLayout", &LayoutElement::m_IgnoreLayout)
        .Field("MinWidth", &LayoutElement::m_MinWidth)
        .Field("MinHeight", &LayoutElement::m_MinHeight)
        .Field("PreferredWidth", &LayoutElement::m_PreferredWidth)
        .Field("PreferredHeight", &LayoutElement::m_PreferredHeight)
        .Field("FlexibleWidth", &LayoutElement::m_FlexibleWidth)
        .Field("FlexibleHeight", &LayoutElement::m_FlexibleHeight)
        .Field("LayoutPriority", &LayoutElement::m_LayoutPriority);
}

} // namespace Engine
