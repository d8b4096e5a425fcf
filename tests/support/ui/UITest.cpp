/*
 * Plays a user's input to the engine and builds the canvas that receives it. Touch gestures are
 * made of single touch phases, each fed to Input and followed by a frame, so the order of calls is
 * that of a real finger: press, move, release. Moving and releasing start from where Input last
 * saw the finger, and throw if it is not down.
 */
#include "support/ui/UITest.h"

#include "platform/render/Camera.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/input/GraphicRaycaster.h"
#include "support/assets/Assets.h"

#include <map>

namespace Testing {

using namespace Engine;

namespace {

constexpr int FlingFrames = 6;
constexpr int DragFrames = 10;
constexpr double HoldTime = 0.1;

// The canvases are updated first, or an object made or moved since the last frame would give an
// old place. The object needs a RectTransform below a canvas.
Vector2 MiddleOf(const ComponentQueries& object) {
    Canvas::ForceUpdateCanvases();
    const auto rect = object.GetComponent<RectTransform>();
    return RectUtility::WorldToScreenPoint(Canvas::Above(rect)->EventCamera(),
                                           rect->TransformPoint({rect->GetRect().Center(), 0}));
}

/// Throws for a finger that is not down.
Vector2 PositionOf(int finger) {
    for (const Touch& touch : Input::Touches()) {
        // A touch that has ended or was cancelled may still be listed, but is no longer a finger
        // to move.
        if (touch.FingerId == finger && !touch.IsOver()) {
            return touch.Position;
        }
    }
    throw Base::InvalidOperationException("That finger is not down.");
}

void Feed(int finger, TouchPhase phase, Vector2 position) {
    Input::FeedTouch(finger, phase, position);
    EngineTest::Step();
}

} // namespace

ScreenPoint::ScreenPoint(const ComponentQueries& object) : Vector2(MiddleOf(object)) {}

void Gestures::Press(ScreenPoint point, int finger) {
    EngineTest::Step();
    Feed(finger, TouchPhase::Began, point);
}

void Gestures::MoveTo(ScreenPoint point, int frames, int finger) {
    // Read once, before the touch moves, so the steps are even: from x = 0 to 100 in 4 frames goes
    // to 25, 50, 75 and 100.
    const Vector2 from = PositionOf(finger);
    for (int frame = 1; frame <= frames; ++frame) {
        Feed(finger, TouchPhase::Moved,
             Math::Lerp<Vector2>(from, point, static_cast<float>(frame) / static_cast<float>(frames)));
    }
}

void Gestures::Release(int finger) {
    Feed(finger, TouchPhase::Ended, PositionOf(finger));
}

void Gestures::Click(ScreenPoint point) {
    Press(point);
    Release();
}

void Gestures::Drag(ScreenPoint from, Vector2 by) {
    const Vector2 start = from;
    const auto threshold = static_cast<float>(EventSystem::Current()->DragThreshold());
    Press(start);
    // With a threshold of 10 and a drag of 100 to the right, this goes to 10 and the next ten
    // frames add 9 each. A drag of 4 stops at 4 here, never beyond its end.
    MoveTo(start + Math::Normalized(by) * std::min(threshold, glm::length(by)));
    MoveTo(start + by, DragFrames);
    // One long frame with the finger still, which lets the speed of the movement die down before
    // the release.
    EngineTest::Step(1, HoldTime);
    Release();
}

void Gestures::Fling(ScreenPoint from, Vector2 by) {
    Press(from);
    MoveTo(Vector2(from) + by, FlingFrames);
    Release();
}

void Gestures::Type(std::string_view text) {
    Input::FeedText(text);
    EngineTest::Step();
}

void Gestures::PressKey(KeyCode key, KeyCode modifier) {
    const bool modified = modifier != KeyCode::None;
    if (modified) {
        Input::FeedKey(modifier, true);
    }
    // Down and up are fed before the one frame, and the modifier goes down first and up last, so
    // the key is struck while it is held.
    Input::FeedKey(key, true);
    Input::FeedKey(key, false);
    if (modified) {
        Input::FeedKey(modifier, false);
    }
    EngineTest::Step();
}

UITest::UITest() {
    const auto root = SceneObject::Create("Canvas");
    m_Canvas = root->AddComponent<Canvas>();
    root->AddComponent<GraphicRaycaster>();
    m_EventSystem = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
}

Ref<RectTransform> UITest::MakeRect(std::string name, Rect area, Transform* parent) {
    const auto rect = RectTransform::Create(std::move(name), parent ? parent : m_Canvas->GetTransform().Get());
    // Both anchors are at the parent's bottom left, so the offsets are simply the corners of
    // `area` measured from there.
    rect->SetAnchors(Vector2(0), Vector2(0));
    rect->SetOffsets(area.Min(), area.Max());
    return rect;
}

Ref<SceneObject> UITest::Load(std::string_view json) {
    return InstantiateLayout(json, m_Canvas->GetTransform());
}

} // namespace Testing
