/*
 * Runs the static RegisterType of the canvas, graphic, layout and text types, so one call gives
 * the reflection system all of them. It holds no state and does no more than make the calls; what
 * is stored for a type is decided in that type's own RegisterType.
 */
#include "platform/ui/RegisterCanvasTypes.h"

#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "platform/ui/canvas/CanvasRenderer.h"
#include "platform/ui/canvas/CanvasScaler.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/canvas/UIComponent.h"
#include "platform/ui/graphics/Graphic.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/graphics/Masks.h"
#include "platform/ui/graphics/RawImage.h"
#include "platform/ui/graphics/Shadow.h"
#include "platform/ui/layout/ContentSizeFitter.h"
#include "platform/ui/layout/GridLayoutGroup.h"
#include "platform/ui/layout/LayoutElement.h"
#include "platform/ui/layout/LayoutGroup.h"
#include "platform/ui/layout/LinearLayoutGroup.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/text/TextMesh.h"

namespace Engine {

void RegisterCanvasTypes() {
    Canvas::RegisterType();
    CanvasGroup::RegisterType();
    CanvasRenderer::RegisterType();
    CanvasScaler::RegisterType();
    RectTransform::RegisterType();
    // Bases do not come first in this list: Canvas, CanvasGroup and CanvasRenderer name
    // UIComponent as their base before this call is reached.
    UIComponent::RegisterType();
    Graphic::RegisterType();
    Image::RegisterType();
    Mask::RegisterType();
    RectMask::RegisterType();
    RawImage::RegisterType();
    Shadow::RegisterType();
    ContentSizeFitter::RegisterType();
    GridLayoutGroup::RegisterType();
    LayoutElement::RegisterType();
    LayoutGroup::RegisterType();
    LinearLayoutGroup::RegisterType();
    Font::RegisterType();
    Text::RegisterType();
    TextMesh::RegisterType();
}

} // namespace Engine
