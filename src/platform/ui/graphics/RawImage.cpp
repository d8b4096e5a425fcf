/*
 * Draws one quad with a texture of the caller's choice, without sprites, slices or fills.
 */
#include "platform/ui/graphics/RawImage.h"

#include "base/reflect/Class.h"
#include "platform/render/Texture.h"

namespace Engine {

void RawImage::SetTexture(Texture* texture) {
    // The quad and its UVs do not depend on the texture, so only the material is marked.
    if (Change(m_Texture, texture)) {
        SetMaterialDirty();
    }
}

void RawImage::SetUVRect(Rect uv) {
    if (Change(m_UVRect, uv)) {
        SetVerticesDirty();
    }
}

Ref<Texture> RawImage::MainTexture() {
    ForgetIfMissing(m_Texture, "texture");
    return m_Texture;
}

void RawImage::SetNativeSize() {
    if (m_Texture) {
        // A negative UV size mirrors the picture, hence the absolute value: -0.5 of a 256-pixel
        // width gives 128.
        ResizeTo(glm::round(Vector2(m_Texture->Width(), m_Texture->Height()) * glm::abs(m_UVRect.Size())));
    }
}

void RawImage::OnPopulateMesh(VertexBuilder& mesh) {
    mesh.AddRect(GetRectTransform()->GetRect(), Color32::From(GetColor()), m_UVRect);
}

void RawImage::RegisterType() {
    Reflect::Class<RawImage>()
        .Base<Graphic>()
        .Field("Texture", &RawImage::m_Texture)
        .Field("UVRect", &RawImage::m_UVRect);
}

} // namespace Engine
