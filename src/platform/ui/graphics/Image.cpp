/*
 * Turns a sprite, or a plain tint, into the triangles of a UI image. OnPopulateMesh is the centre:
 * it picks the nine slices, a straight fill, a radial fill or one whole rectangle. Partial fills
 * are worked out in the unit square and then mapped onto both the drawn area and the sprite's UVs,
 * so the picture is revealed and not squeezed. The setters only mark what has to be rebuilt, and a
 * sprite without a texture waits for an atlas to be registered.
 */
#include "platform/ui/graphics/Image.h"

#include "base/reflect/Class.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"
#include "platform/ui/canvas/Canvas.h"

namespace Engine {
namespace {

/// In the unit square. Angles run anticlockwise from the x axis.
struct Sweep {
    Vector2 Center;
    /// From the centre to the farthest edges.
    Vector2 Reach;
    float ClockwiseStart;
    float Degrees;
};

// Gives the sweep at full fill, described for clockwise turning. For Radial90 with origin 1 that
// is the top left corner, from 0 down to -90 degrees.
Sweep SweepOf(FillMethod method, int origin) {
    constexpr Vector2 Corners[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    constexpr Vector2 EdgeMiddles[] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    // Keeps the table index within 0 to 3 for any stored origin: 5 becomes 1 and -1 becomes 3.
    origin &= 3;
    const float turn = 90.0f * static_cast<float>(origin);
    if (method == FillMethod::Radial90) {
        return {Corners[origin], {1, 1}, 90 - turn, 90};
    }
    if (method == FillMethod::Radial180) {
        return {EdgeMiddles[origin], origin % 2 == 0 ? Vector2(0.5f, 1) : Vector2(1, 0.5f), 180 - turn, 180};
    }
    // The turn is added here and subtracted above because these origins run anticlockwise: 0
    // starts at -90 (bottom), 1 at 0 (right).
    return {{0.5f, 0.5f}, {0.5f, 0.5f}, turn - 90, 360};
}

// Dividing by the larger component pushes the direction out from the circle onto the square; that
// component is at least about 0.7, so never zero. With centre and reach of 0.5, 45 degrees lands
// on the corner (1, 1) and 0 degrees on (1, 0.5).
Vector2 RimPoint(const Sweep& sweep, float degrees) {
    const Vector2 direction(std::cos(degrees * Math::DegToRad), std::sin(degrees * Math::DegToRad));
    return sweep.Center + direction / std::max(std::abs(direction.x), std::abs(direction.y)) * sweep.Reach;
}

Vector2 PointIn(const Rect& rect, Vector2 fraction) {
    return rect.Min() + rect.Size() * fraction;
}

Rect PartOf(const Rect& rect, Vector2 from, Vector2 to) {
    return Rect::FromMinMax(PointIn(rect, from), PointIn(rect, to));
}

Rect FromEdges(Vector4 edges) {
    return Rect::FromMinMax({edges.x, edges.y}, {edges.z, edges.w});
}

} // namespace

void Image::SetSprite(Sprite* sprite) {
    if (Change(m_Sprite, sprite)) {
        SetAllDirty();
    }
}

void Image::SetOverrideSprite(Sprite* sprite) {
    if (Change(m_OverrideSprite, sprite)) {
        SetAllDirty();
    }
}

// Both sides fall back to the same default, so the result is 1 with neither sprite nor canvas. A
// sprite at 200 on a canvas at 100 gives 2, and 64 sprite pixels then cover 32 units.
float Image::PixelsPerUnit() const {
    const auto sprite = ActiveSprite();
    const auto canvas = GetCanvas();
    return (sprite ? sprite->PixelsPerUnit() : Sprite::DefaultPixelsPerUnit) /
           (canvas ? canvas->ReferencePixelsPerUnit() : Sprite::DefaultPixelsPerUnit);
}

Ref<Texture> Image::MainTexture() {
    const auto sprite = ActiveSprite();
    return sprite ? sprite->GetTexture() : nullptr;
}

void Image::SetNativeSize() {
    if (const auto sprite = ActiveSprite()) {
        ResizeTo(sprite->Area().Size() / PixelsPerUnit());
    }
}

Vector2 Image::PreferredSize() const {
    const auto sprite = ActiveSprite();
    if (!sprite) {
        return {0, 0};
    }
    const Vector4 border = sprite->Border();
    const Vector2 borders(border.x + border.z, border.y + border.w);
    // A sliced image can give up its whole middle, so it asks only for its borders: 10 left and 10
    // right make a width of 20 at one pixel to a unit.
    return (m_Type == ImageType::Sliced ? borders : sprite->Area().Size()) / PixelsPerUnit();
}

// PixelsPerUnit depends on the canvas, so both slice borders and preferred size can change with
// it.
void Image::OnCanvasHierarchyChanged() {
    SetVerticesDirty();
    SetLayoutDirty();
}

// Any atlas brings this on, not just the sprite's own. If the texture is still missing at the next
// rebuild, OnPopulateMesh subscribes again.
void Image::OnAtlasRegistered(Ref<SpriteAtlas>) {
    SpriteAtlas::Registered.Remove({this, &Image::OnAtlasRegistered});
    SetAllDirty();
}

void Image::OnPopulateMesh(VertexBuilder& mesh) {
    ForgetIfMissing(m_Sprite, "sprite");
    const auto sprite = ActiveSprite();
    if (sprite && !sprite->GetTexture()) {
        // Nothing is better than a white box while the atlas loads.
        return SpriteAtlas::Registered.AddOnce({this, &Image::OnAtlasRegistered});
    }
    const Color32 tint = Color32::From(GetColor());
    const Rect uv = sprite ? FromEdges(sprite->OuterUV()) : Rect{0, 0, 1, 1};
    // A sliced image without a sprite or borders falls through to the plain rectangle below.
    if (m_Type == ImageType::Sliced && sprite && sprite->Border() != Vector4(0)) {
        AddSlices(mesh, *sprite, tint);
    } else if (m_Type != ImageType::Filled || m_FillAmount >= 1) {
        mesh.AddRect(DrawnArea(), tint, uv);
    } else if (m_FillAmount > 0) {
        // Relies on the enum order: Horizontal and Vertical stand before the radial methods. A
        // fill amount of 0 gets here never and draws nothing.
        m_FillMethod <= FillMethod::Vertical ? AddLinearFill(mesh, uv, tint) : AddRadialFill(mesh, uv, tint);
    }
}

// The smaller ratio fits the whole picture: 100 by 50 in a 200 by 200 rectangle has ratios 2 and
// 4, and becomes 200 by 100. The offsets are measured from the pivot, so the pivot stays in place.
Rect Image::DrawnArea() const {
    const RectTransform& rect = *GetRectTransform();
    const auto sprite = ActiveSprite();
    const Vector2 picture = sprite ? sprite->Area().Size() : Vector2(0);
    // An empty picture has no aspect to keep and would divide by zero below.
    if (!m_PreserveAspect || picture.x <= 0 || picture.y <= 0) {
        return rect.GetRect();
    }
    const Vector2 ratio = rect.GetRect().Size() / picture;
    const Vector2 size = picture * std::min(ratio.x, ratio.y);
    return Rect::FromMinMax(-size * rect.Pivot(), size * (1.0f - rect.Pivot()));
}

// Works on the full rectangle and not on DrawnArea, so PreserveAspect has no effect on slices.
void Image::AddSlices(VertexBuilder& mesh, Sprite& sprite, Color32 tint) const {
    const Rect area = GetRectTransform()->GetRect();
    const Vector4 border = sprite.Border() / PixelsPerUnit();
    const Vector2 low(border.x, border.y);
    const Vector2 high(border.z, border.w);
    // Borders that do not fit shrink together.
    const Vector2 shrink = glm::min(area.Size() / glm::max(low + high, 1e-6f), 1.0f);
    const Rect outer = FromEdges(sprite.OuterUV());
    const Rect inner = FromEdges(sprite.InnerUV());
    // Four cuts on each axis bound three columns and three rows. The same indices pick the
    // matching UVs, so the two arrays must keep the same order.
    const Vector2 cuts[] = {area.Min(), area.Min() + low * shrink, area.Max() - high * shrink, area.Max()};
    const Vector2 uvs[] = {outer.Min(), inner.Min(), inner.Max(), outer.Max()};
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            const Rect slice = Rect::FromMinMax({cuts[x].x, cuts[y].y}, {cuts[x + 1].x, cuts[y + 1].y});
            if (slice.Width > 0 && slice.Height > 0 && (m_FillCenter || x != 1 || y != 1)) {
                mesh.AddRect(slice, tint, Rect::FromMinMax({uvs[x].x, uvs[y].y}, {uvs[x + 1].x, uvs[y + 1].y}));
            }
        }
    }
}

void Image::AddLinearFill(VertexBuilder& mesh, const Rect& uv, Color32 tint) const {
    const Axis axis = m_FillMethod == FillMethod::Horizontal ? HorizontalAxis : VerticalAxis;
    Vector2 from(0);
    Vector2 to(1);
    // Only an origin of exactly 1 fills from the far end: an amount of 0.25 then covers 0.75 to 1.
    // Other values fill from the near end.
    if (m_FillOrigin == 1) {
        from[axis] = 1 - m_FillAmount;
    } else {
        to[axis] = m_FillAmount;
    }
    mesh.AddRect(PartOf(DrawnArea(), from, to), tint, PartOf(uv, from, to));
}

// A fan whose rim has a point every 45 degrees, and so at every corner.
void Image::AddRadialFill(VertexBuilder& mesh, const Rect& uv, Color32 tint) const {
    // The sweeps start at multiples of 90 degrees, so 45-degree steps meet the corners. A larger
    // step could cut straight across one.
    constexpr float StepDegrees = 45;
    const Rect area = DrawnArea();
    const Sweep sweep = SweepOf(m_FillMethod, m_FillOrigin);
    // Turning the other way begins at the other end of the same sweep: 90 down to 0 becomes 0 up
    // to 90.
    const float start = m_FillClockwise ? sweep.ClockwiseStart : sweep.ClockwiseStart - sweep.Degrees;
    const float filled = sweep.Degrees * m_FillAmount;
    const auto add = [&](Vector2 point) { mesh.AddVertex({{PointIn(area, point), 0}, tint, PointIn(uv, point), {}}); };

    // The mesh may already hold vertices, so the indices count from here.
    const int center = mesh.VertexCount();
    add(sweep.Center);
    add(RimPoint(sweep, start));
    for (float done = 0; done < filled;) {
        // The last step is cut short to end on the fill: 0.3 of 360 gives 108 degrees, in steps to
        // 45, 90 and 108.
        done = std::min(done + StepDegrees, filled);
        add(RimPoint(sweep, m_FillClockwise ? start - done : start + done));
        const int last = mesh.VertexCount() - 1;
        // Swapping the last two corners keeps the winding the same in both directions, and the
        // same as AddRect's.
        m_FillClockwise ? mesh.AddTriangle(center, last - 1, last) : mesh.AddTriangle(center, last, last - 1);
    }
}

void Image::RegisterType() {
    // The names stand in the order of the enumerators, so both lists have to change together.
    Reflect::Enum<ImageType>().Values({"Simple", "Sliced", "Filled"});
    Reflect::Enum<FillMethod>().Values({"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"});
    Reflect::Class<Image>()
        .Base<Graphic>()
        .Field("Sprite", &Image::m_Sprite)
        .Field("Type", &Image::m_Type)
        .Field("PreserveAspect", &Image::m_PreserveAspect)
        .Field("FillCenter", &Image::m_FillCenter)
        .Field("FillMethod", &Image::m_FillMethod)
        .StoredProperty("FillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .Field("FillOrigin", &Image::m_FillOrigin)
        .Field("FillClockwise", &Image::m_FillClockwise);
}

} // namespace Engine
