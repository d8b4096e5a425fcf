/*
 * Declares a graphic that shows a raw texture through a UV rectangle, where a new texture marks
 * the material and a new UV rectangle the vertices.
 */
#pragma once

#include "platform/ui/graphics/Graphic.h"

namespace Engine {

/// Draws part of a texture; without one, a plain rectangle.
class RawImage : public Graphic {
public:
    [[nodiscard]] const Ref<Texture>& GetTexture() const noexcept { return m_Texture; }
    void SetTexture(Texture* texture);
    [[nodiscard]] Rect UVRect() const noexcept { return m_UVRect; }
    void SetUVRect(Rect uv);

    [[nodiscard]] Ref<Texture> MainTexture() override;
    void SetNativeSize() override;

    static void RegisterType();

protected:
    void OnPopulateMesh(VertexBuilder& mesh) override;

private:
    Ref<Texture> m_Texture;
    // In fractions of the texture, so the default shows all of it.
    Rect m_UVRect{0, 0, 1, 1};
};

} // namespace Engine
