#pragma once

#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/input/EventSystem.h"
#include "support/engine/EngineTest.h"

namespace Testing {

/// A point in screen pixels, given as such or as the middle of a UI object.
struct ScreenPoint : Engine::Vector2 {
    ScreenPoint(float x, float y) : Engine::Vector2(x, y) {}
    ScreenPoint(Engine::Vector2 point) : Engine::Vector2(point) {}
    ScreenPoint(const Engine::ComponentQueries& object);
    template <class T>
    ScreenPoint(const Engine::Ref<T>& object) : ScreenPoint(*object) {}
};

/// A player's hands, for any fixture with an event system. Each gesture goes through Input and runs the frames it
/// takes.
class Gestures {
public:
    /// A frame comes first, so that what was just made is laid out and can be hit.
    static void Press(ScreenPoint point, int finger = 0);
    static void MoveTo(ScreenPoint point, int frames = 1, int finger = 0);
    static void Release(int finger = 0);
    static void Click(ScreenPoint point);
    /// Holds still before letting go, so nothing glides. A scroll view follows from the drag threshold on, which the
    /// first movement just passes.
    static void Drag(ScreenPoint from, Engine::Vector2 by);
    /// Lets go in full motion, after a tenth of a second.
    static void Fling(ScreenPoint from, Engine::Vector2 by);

    static void Type(std::string_view text);
    static void PressKey(Engine::KeyCode key, Engine::KeyCode modifier = Engine::KeyCode::None);
};

/// An overlay canvas of 1280 by 720, a unit to a pixel, with a raycaster and an event system.
class UITest : public EngineTest, public Gestures {
public:
    /// An object that covers `area`, measured from the bottom left of its parent: the canvas by default.
    Engine::Ref<Engine::RectTransform> MakeRect(std::string name, Engine::Rect area,
                                                Engine::Transform* parent = nullptr);

    /// A T on such an object, beside an image to be hit if it is no graphic itself.
    template <class T>
    Engine::Ref<T> Make(Engine::Rect area = {100, 100, 200, 100}, Engine::Transform* parent = nullptr) {
        const auto object = MakeRect("Object", area, parent)->GetSceneObject();
        if constexpr (!std::derived_from<T, Engine::Graphic>) {
            object->AddComponent<Engine::Image>();
        }
        return object->AddComponent<T>();
    }

    /// A layout in its JSON form, brought to life under the canvas.
    Engine::Ref<Engine::SceneObject> Load(std::string_view json);

protected:
    UITest();

    Engine::Ref<Engine::Canvas> m_Canvas;
    Engine::Ref<Engine::EventSystem> m_EventSystem;
};

} // namespace Testing
