#pragma once

#include "platform/ui/text/Text.h"

namespace Engine {

/// The base of the text-mesh texts. They are set as any text is, but run over their rectangle instead of being cut.
class TextMesh : public Text {
public:
    static void RegisterType();

protected:
    TextMesh();
};

/// A text mesh on a canvas.
class CanvasTextMesh : public TextMesh {};

/// A text mesh that stands in the world by itself: it brings its own world-space canvas, and takes no pointer hits.
class WorldTextMesh : public TextMesh {
public:
    WorldTextMesh() { SetRaycastTarget(false); }

protected:
    void AddRequiredComponents(SceneObject& owner) override;
};

} // namespace Engine
