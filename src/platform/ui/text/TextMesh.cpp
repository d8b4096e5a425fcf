#include "platform/ui/text/TextMesh.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/canvas/Canvas.h"

namespace Engine {

TextMesh::TextMesh() {
    SetVerticalOverflow(VerticalWrapMode::Overflow);
}

void TextMesh::RegisterType() {
    Reflect::Class<TextMesh>().Base<Text>();
    Reflect::Class<CanvasTextMesh>().Base<TextMesh>();
    Reflect::Class<WorldTextMesh>().Base<TextMesh>();
}

void WorldTextMesh::AddRequiredComponents(SceneObject& owner) {
    TextMesh::AddRequiredComponents(owner);
    if (owner.GetComponent<Canvas>()) {
        return;
    }
    // The mode is set before it wakes, or it would first fit itself to the screen.
    auto canvas = std::make_unique<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    owner.AddComponent(std::move(canvas));
}

} // namespace Engine
