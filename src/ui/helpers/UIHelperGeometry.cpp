/*
 * Converts between world, screen and canvas coordinates and places pop-ups inside the UI area. The
 * conversions answer zero values when an object they need is missing, so a caller cannot tell that
 * from a real origin. CalcPopupPos is the main user of the local helpers: it picks a side of the
 * anchor, lets FitAlongEdge keep the window inside along the other axis, and lets SlideArrow bring
 * the arrow back towards the anchor.
 */
#include "core/common/UI.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/RectUtility.h"
#include "ui/helpers/UIHelper.h"

namespace KVN::UI::UIHelper {

using Engine::Axis;
using Engine::RectTransform;
using Engine::SceneObject;
using Engine::Vector2;
using Engine::Vector3;

namespace {

/// Keeps a pop-up's arrow off the window's corners.
constexpr float ArrowMargin = 4;

Vector2 ToLocal(const RectTransform& rect, Vector2 screenPoint, const Engine::Camera* camera) {
    return Engine::RectUtility::ScreenToLocalPoint(rect, screenPoint, camera).value_or(Vector2(0));
}

/// Where the window's middle goes along the edge that carries the arrow. The margins widen the tests only.
float FitAlongEdge(float anchor, float half, float full, float upperMargin, float lowerMargin) {
    // With a full length of 1000, a half size of 100 and no margins, an anchor at 950 leaves 50,
    // so the middle goes to 950 - 50 = 900 and the window ends at 1000. An anchor at 60 gives 100,
    // so it starts at 0. The upper end is tested first and wins when the window is longer than the
    // area.
    const float room = full - anchor;
    if (room < half + upperMargin) {
        return anchor - (half - room);
    }
    return anchor < half + lowerMargin ? half : anchor;
}

void SlideArrow(SceneObject* arrowObj, const RectTransform* window, Axis axis, float offset) {
    const auto arrow = GetComponent<RectTransform>(arrowObj);
    if (!arrow || !window) {
        return;
    }
    // For a window of 400 and an arrow of 30 the limit is 200 - 30 - 4 = 166, so an offset of 190
    // becomes 166 and one of -190 becomes -166.
    const float limit = window->GetRect().Size()[axis] / 2 - arrow->GetRect().Size()[axis] - ArrowMargin;
    Vector2 position = arrow->AnchoredPosition();
    // A window too small for its arrow makes the limit negative. The bounds are then crossed,
    // which std::clamp does not allow, while this form still gives a defined result.
    position[axis] = offset > limit ? limit : std::max(offset, -limit);
    arrow->SetAnchoredPosition(position);
}

} // namespace

Vector2 GetCanvasScreenScale(SceneObject* window) {
    constexpr float NoSizeSquared = 1e-10f;
    const auto rect = GetComponent<RectTransform>(window);
    const Vector2 size = rect ? rect->GetRect().Size() : Vector2(0);
    if (glm::dot(size, size) < NoSizeSquared) {
        return Vector2(1);
    }
    // A window of 1920 by 1080 units on a screen of 960 by 540 pixels gives (2, 2).
    return size / Engine::Screen::Size();
}

bool Is2X1() {
    // The casts keep the fraction that an integer division would drop: 2400 by 1080 gives 2.22 and
    // is true, while 2160 by 1080 gives 2 and is false.
    return static_cast<float>(Engine::Screen::Width()) / static_cast<float>(Engine::Screen::Height()) - 2 > 0.01f;
}

Vector2 WorldToUIPoint(Engine::Canvas* canvas, Vector3 position, Engine::Camera* camera) {
    return canvas && camera ? Common::WorldToCanvasPoint(canvas, position, camera) : Vector2(0);
}

Engine::Rect GetUIRectInCanvas(SceneObject* root, Engine::Transform* ui) {
    const auto canvas = GetComponent<Engine::Canvas>(root);
    const auto* rect = dynamic_cast<const RectTransform*>(ui);
    if (!canvas || !rect) {
        return {};
    }
    const Vector2 size = rect->SizeDelta();
    // The position goes in as a screen point without a projection, which fits an overlay canvas,
    // whose world units are pixels. It is taken as the middle: a local point of (100, 50) and a
    // size of 40 by 20 give the corner (80, 40).
    const Vector2 corner =
        ToLocal(*canvas->GetRectTransform(), rect->Position(), root->GetComponent<Engine::Camera>()) - size / 2.f;
    return {corner.x, corner.y, size.x, size.y};
}

Vector2 ConverterRectTransfToRectTransfLocalPos(RectTransform* fromTransform, RectTransform* targetTransform,
                                                Engine::Canvas* targetCanvas) {
    if (!fromTransform || !targetTransform || !targetCanvas) {
        return Vector2(0);
    }
    const auto corners = fromTransform->WorldCorners();
    // The mean of the corners is the middle whatever the pivot or rotation, which the transform's
    // own position would not be.
    const Vector3 centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    const auto camera = targetCanvas->EventCamera();
    return ToLocal(*targetTransform, Engine::RectUtility::WorldToScreenPoint(camera, centre), camera);
}

Vector3 GetToolTipPos(Engine::Camera* uiCamera, RectTransform* transform) {
    return uiCamera && transform ? uiCamera->WorldToScreenPoint(transform->Position()) : Vector3(0);
}

Vector2 CalcPopupPos(Vector2 tempPopPosition, Vector2 popWndSize, SceneObject* wndObj, SceneObject* arrowLeftObj,
                     SceneObject* arrowRightObj, SceneObject* arrowTopObj, SceneObject* arrowBottomObj,
                     bool needControlArrow, float fullUIResolutionWidth, float fullUIResolutionHeight, bool adjustPivot,
                     float arrowOffset, float topOffset, float bottomOffset, bool isShowTopBottomArrowFirst,
                     bool showLeft) {
    // All arrows go off first, so a window that is used again shows no arrow from its last
    // placement.
    for (SceneObject* arrow : {arrowLeftObj, arrowRightObj, arrowTopObj, arrowBottomObj}) {
        TryActiveObj(arrow, false);
    }
    const Vector2 anchor = tempPopPosition;
    const Vector2 half = popWndSize * 0.5f;
    const Vector2 room = Vector2(fullUIResolutionWidth, fullUIResolutionHeight) - anchor;
    const Vector2 needed = popWndSize + arrowOffset;

    // The window stands off from the anchor along one axis; its arrow slides along the other.
    const bool isStacked = isShowTopBottomArrowFirst && (room.y >= needed.y || anchor.y >= needed.y);
    const Axis away = isStacked ? Engine::VerticalAxis : Engine::HorizontalAxis;
    const Axis along = isStacked ? Engine::HorizontalAxis : Engine::VerticalAxis;
    // Above comes before below, and right before left unless `showLeft` is set. Below and left are
    // the fallback: left is taken even if the window does not fit there.
    const bool isAboveOrRight = room[away] >= needed[away] && (isStacked || !showLeft);

    Vector2 position;
    position[along] = isStacked ? FitAlongEdge(anchor.x, half.x, fullUIResolutionWidth, 0, 0)
                                : FitAlongEdge(anchor.y, half.y, fullUIResolutionHeight, topOffset, bottomOffset);
    position[away] = isAboveOrRight ? anchor[away] + half[away] + arrowOffset : anchor[away] - half[away] - arrowOffset;
    // In an area of 1920 by 1080, an anchor at (1800, 500), a window of 400 by 200 and an offset
    // of 100 place the window above, with its middle at (1720, 700). The shift is 1800 - 1720 =
    // 80, so the arrow slides 80 to the right.
    const float arrowShift = anchor[along] - position[along];

    const auto window = GetComponent<RectTransform>(wndObj);
    if (needControlArrow) {
        SceneObject* arrow = isStacked ? (isAboveOrRight ? arrowBottomObj : arrowTopObj)
                                       : (isAboveOrRight ? arrowLeftObj : arrowRightObj);
        TryActiveObj(arrow, true);
        SlideArrow(arrow, window, along, arrowShift);
    }
    if (adjustPivot) {
        Vector2 pivot;
        pivot[along] = popWndSize[along] != 0 ? arrowShift / popWndSize[along] + 0.5f : 0.5f;
        pivot[away] = isAboveOrRight ? 0 : 1;
        // Moving the pivot off the middle would move the window, so the position follows it. In
        // the example above the pivot is (0.7, 0) and the position becomes (1720 + 80, 700 - 100)
        // = (1800, 600): straight above the anchor, at the distance of the offset.
        position += (pivot - 0.5f) * popWndSize;
        if (window) {
            window->SetPivot(pivot);
        }
    }
    if (window) {
        window->SetAnchoredPosition(position);
    }
    return position;
}

} // namespace KVN::UI::UIHelper
