#pragma once

#include "platform/engine/SceneObject.h"

#include <vector>

namespace Engine {
class Graphic;
}

namespace KVN::UI {

class ScrollViewPro;

/// Gives a carousel's distance colour to the images, raw images and texts of one slot.
class ScrollViewProItem : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::SceneObject>> colorControlList;
    /// Makes this object a drag handle of the nearest carousel on or above it.
    bool autoFindEnchanceScollView = false;

    /// Collects the controls of colorControlList as it is now.
    void init();
    /// Replaces their colour. A skewed image keeps its own.
    void set_color(Engine::Color color);
    /// Larger is nearer. It is only recorded: nothing is reordered.
    void set_depth(int depth) noexcept { m_Depth = depth; }
    [[nodiscard]] int Depth() const noexcept { return m_Depth; }

    static void RegisterType();

protected:
    void OnStart() override;

private:
    std::vector<Engine::Ref<Engine::Graphic>> m_Controls;
    int m_Depth = -1;
};

/// Makes any object a drag handle of a carousel.
class ScrollViewProDragItem : public Engine::Component {
public:
    Engine::Ref<ScrollViewPro> esv;

    static void RegisterType();

protected:
    void OnStart() override;
};

} // namespace KVN::UI
