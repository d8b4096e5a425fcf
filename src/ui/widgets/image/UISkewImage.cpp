#include "ui/widgets/image/UISkewImage.h"

#include "base/reflect/Class.h"
#include "platform/ui/graphics/VertexBuilder.h"

#include <algorithm>
#include <array>

void UISkewImage::MoveCorner(Engine::Vector3& corner, Engine::Vector3 offset) {
    corner = offset;
    SetAllDirty();
}

void UISkewImage::OnPopulateMesh(Engine::VertexBuilder& mesh) {
    RawImage::OnPopulateMesh(mesh);
    const std::array offsets{m_LeftBottom, m_LeftTop, m_RightTop, m_RightBottom};
    const auto vertices = mesh.Vertices();
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].Position += offsets[std::min(i, offsets.size() - 1)];
    }
}

void UISkewImage::RegisterType() {
    Reflect::Class<UISkewImage>()
        .Base<Engine::RawImage>()
        .Field("offsetLeftButtom", &UISkewImage::m_LeftBottom)
        .Field("offsetRightButtom", &UISkewImage::m_RightBottom)
        .Field("offsetLeftTop", &UISkewImage::m_LeftTop)
        .Field("offsetRightTop", &UISkewImage::m_RightTop);
}
