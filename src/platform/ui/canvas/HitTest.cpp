/*
 * Finds the graphics under a screen point by walking the canvases in drawing order, and within
 * each one every parent before its children. Hits therefore gather in the order of that walk. The
 * filters then thin out the finished list, and a final reversal puts the last one first.
 */
#include "platform/ui/canvas/HitTest.h"

#include "platform/render/Camera.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/graphics/Graphic.h"

namespace Engine {
namespace {

// With a camera, the canvas takes input only while that camera is active and draws to the screen
// rather than into a texture.
bool TakesInput(const Canvas& canvas, const Camera* camera) {
    return camera ? camera->IsActiveAndEnabled() && !camera->TargetTexture
                  : canvas.GetRenderMode() != RenderMode::WorldSpace;
}

// `hit` comes by value, so an Owner set here reaches the children but not the siblings. A graphic
// that is culled or is no raycast target is passed over, yet its children are still tried, even
// where they reach outside its rectangle.
void CollectUnder(Vector2 point, const Transform& node, GraphicHit hit, std::vector<GraphicHit>& hits) {
    if (const auto* rect = dynamic_cast<const RectTransform*>(&node)) {
        const RectTransform::Attachments& attached = rect->Attached();
        hit.Owner = attached.Canvas ? attached.Canvas : hit.Owner;
        hit.Target = attached.Graphic;
        if (hit.Target && hit.Target->RaycastTarget() && !(attached.Renderer && attached.Renderer->Cull()) &&
            RectUtility::ContainsScreenPoint(*rect, point, hit.EventCamera)) {
            hits.push_back(hit);
        }
    }
    for (const Transform* child : node.ChildView()) {
        if (Canvas::IsDrawnWithParent(*child)) {
            CollectUnder(point, *child, hit, hits);
        }
    }
}

} // namespace

std::vector<GraphicHit> HitTestGraphics(Vector2 screenPoint) {
    std::vector<GraphicHit> hits;
    for (const Canvas* canvas : Canvas::InDrawingOrder()) {
        const GraphicHit common{.EventCamera = canvas->EventCamera(),
                                .SortingLayer = canvas->SortingLayer(),
                                .SortingOrder = canvas->SortingOrder()};
        if (TakesInput(*canvas, common.EventCamera)) {
            CollectUnder(screenPoint, *canvas->GetTransform(), common, hits);
        }
    }
    // Filters are other people's code, so they run only once the walk is over.
    std::erase_if(
        hits, [&](const GraphicHit& hit) { return !hit.Target || !hit.Target->Raycast(screenPoint, hit.EventCamera); });
    std::ranges::reverse(hits);
    return hits;
}

} // namespace Engine
