#pragma once

#include "platform/ui/graphics/Graphic.h"
#include "platform/ui/layout/LayoutInterfaces.h"

namespace Engine {

class Sprite;
class SpriteAtlas;

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

/// Draws a sprite; without one, a plain rectangle.
class Image : public Graphic, public ILayoutElement {
public:
    [[nodiscard]] const Ref<Sprite>& GetSprite() const noexcept { return m_Sprite; }
    void SetSprite(Sprite* sprite);
    /// Shown in place of the sprite while set.
    void SetOverrideSprite(Sprite* sprite);
    [[nodiscard]] Ref<Sprite> ActiveSprite() const noexcept { return m_OverrideSprite ? m_OverrideSprite : m_Sprite; }

    [[nodiscard]] ImageType Type() const noexcept { return m_Type; }
    void SetType(ImageType type) { SetShape(m_Type, type); }
    [[nodiscard]] bool PreserveAspect() const noexcept { return m_PreserveAspect; }
    void SetPreserveAspect(bool preserve) { SetShape(m_PreserveAspect, preserve); }
    /// Whether a sliced image draws its middle.
    [[nodiscard]] bool FillCenter() const noexcept { return m_FillCenter; }
    void SetFillCenter(bool fill) { SetShape(m_FillCenter, fill); }

    [[nodiscard]] FillMethod GetFillMethod() const noexcept { return m_FillMethod; }
    void SetFillMethod(FillMethod method) { SetShape(m_FillMethod, method); }
    [[nodiscard]] float FillAmount() const noexcept { return m_FillAmount; }
    void SetFillAmount(float amount) { SetShape(m_FillAmount, Math::Clamp01(amount)); }
    /// Where the fill begins. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial90: the corner, clockwise
    /// from the bottom left. Radial180: the edge, clockwise from the bottom. Radial360: bottom, right, top, left.
    [[nodiscard]] int FillOrigin() const noexcept { return m_FillOrigin; }
    void SetFillOrigin(int origin) { SetShape(m_FillOrigin, origin); }
    [[nodiscard]] bool FillClockwise() const noexcept { return m_FillClockwise; }
    void SetFillClockwise(bool clockwise) { SetShape(m_FillClockwise, clockwise); }

    /// Sprite pixels to a canvas unit.
    [[nodiscard]] float PixelsPerUnit() const;

    [[nodiscard]] Ref<Texture> MainTexture() override;
    void SetNativeSize() override;
    [[nodiscard]] float PreferredWidth() override { return PreferredSize().x; }
    [[nodiscard]] float PreferredHeight() override { return PreferredSize().y; }

    static void RegisterType();

protected:
    void OnPopulateMesh(VertexBuilder& mesh) override;
    void OnCanvasHierarchyChanged() override;

private:
    template <class T>
    void SetShape(T& field, T value) {
        if (Change(field, value)) {
            SetVerticesDirty();
        }
    }

    void OnAtlasRegistered(Ref<SpriteAtlas> atlas);
    [[nodiscard]] Vector2 PreferredSize() const;
    [[nodiscard]] Rect DrawnArea() const;
    void AddSlices(VertexBuilder& mesh, Sprite& sprite, Color32 tint) const;
    void AddLinearFill(VertexBuilder& mesh, const Rect& uv, Color32 tint) const;
    void AddRadialFill(VertexBuilder& mesh, const Rect& uv, Color32 tint) const;

    Ref<Sprite> m_Sprite;
    Ref<Sprite> m_OverrideSprite;
    ImageType m_Type = ImageType::Simple;
    bool m_PreserveAspect = false;
    bool m_FillCenter = true;
    FillMethod m_FillMethod = FillMethod::Radial360;
    float m_FillAmount = 1;
    int m_FillOrigin = 0;
    bool m_FillClockwise = true;
};

} // namespace Engine
