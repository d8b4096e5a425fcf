/*
 * Connects a text's settings to a generator and puts the resulting quads into the graphic's mesh.
 * A changed setting marks vertices and layout dirty; the mesh is later filled through one
 * generator, while layout measures through another. Enabled texts sit in one shared set, which a
 * single listener walks when the glyph texture is rebuilt, because the texture coordinates in
 * their meshes may then no longer hold.
 */
#include "platform/ui/text/Text.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/render/Texture.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/text/Font.h"

#include <set>

namespace Engine {
namespace {

std::set<Ref<Text>>& EnabledTexts() {
    static Base::Immortal<std::set<Ref<Text>>> s_Texts;
    return *s_Texts;
}

} // namespace

void Text::SetText(std::string text) {
    SetSetting(m_Text, text);
}

Ref<Font> Text::GetFont() const {
    return m_Font ? m_Font : Font::Default();
}

void Text::SetFont(Font* font) {
    SetSetting(m_Font, Ref<Font>(font));
}

float Text::PixelsPerUnit() const {
    const auto canvas = GetCanvas();
    return canvas ? canvas->ScaleFactor() : 1;
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents) const {
    return {.Font = GetFont(),
            .Color = GetColor(),
            .FontSize = m_FontSize,
            .Style = m_FontStyle,
            .LineSpacing = m_LineSpacing,
            .RichText = m_RichText,
            .Alignment = m_Alignment,
            .HorizontalOverflow = m_HorizontalOverflow,
            .VerticalOverflow = m_VerticalOverflow,
            .BestFit = m_BestFit,
            .BestFitMinSize = m_MinSize,
            .BestFitMaxSize = m_MaxSize,
            .Extents = extents,
            .Pivot = GetRectTransform()->Pivot(),
            .ScaleFactor = PixelsPerUnit()};
}

Ref<Texture> Text::MainTexture() {
    return Font::GlyphTexture();
}

float Text::PreferredWidth() {
    const std::string text = GetText();
    return m_LayoutGenerator.GetPreferredWidth(text, GetGenerationSettings({0, 0})) / PixelsPerUnit();
}

float Text::PreferredHeight() {
    const std::string text = GetText();
    // Wrapping needs the present width; the height can stay 0, since measuring turns truncation
    // off.
    const Vector2 extents(GetRectTransform()->GetRect().Width, 0);
    return m_LayoutGenerator.GetPreferredHeight(text, GetGenerationSettings(extents)) / PixelsPerUnit();
}

void Text::Rebuild(CanvasUpdate stage) {
    Graphic::Rebuild(stage);
    // The base goes first because its rebuild may refill the mesh and so clear the flag, which
    // spares a second fill. The flag is tested last, so an inactive text keeps it for later.
    if (stage == CanvasUpdate::PreRender && IsActive() && std::exchange(m_HasStaleGlyphs, false)) {
        UpdateGeometry();
    }
}

void Text::OnEnable() {
    // The static has the first text to be enabled add the listener, once for all texts.
    [[maybe_unused]] static const bool s_Listening = (Font::TextureRebuilt.Add(&OnFontTextureRebuilt), true);
    Graphic::OnEnable();
    EnabledTexts().emplace(this);
}

void Text::OnDisable() {
    EnabledTexts().erase(this);
    Graphic::OnDisable();
}

// Another canvas can bring another scale factor, on which both the glyphs' pixel sizes and the
// preferred size depend.
void Text::OnCanvasHierarchyChanged() {
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::OnFontTextureRebuilt() {
    // Walks a copy, so that a text enabled or disabled on the way does not upset the loop.
    for (Text* text : std::vector(EnabledTexts().begin(), EnabledTexts().end())) {
        if (text && text->m_IgnoreFontTextureRebuild) {
            text->m_HasStaleGlyphs = true;
            RebuildQueue::RegisterForGraphics(*text);
        } else if (text) {
            text->SetVerticesDirty();
        }
    }
}

void Text::OnPopulateMesh(VertexBuilder& mesh) {
    ForgetIfMissing(m_Font, "font");
    const std::string text = GetText();
    const TextGenerationSettings settings = GetGenerationSettings(GetRectTransform()->GetRect().Size());
    m_Generator.Populate(text, settings);
    // Cleared after Populate, so that a rebuild which that call itself set off does not ask for
    // another fill.
    m_HasStaleGlyphs = false;
    // Even an empty text has the quad of its end record, which need not reach the mesh.
    if (text.empty()) {
        return;
    }
    const int first = mesh.VertexCount();
    for (auto rest = m_Generator.Vertices(); !rest.empty(); rest = rest.subspan(4)) {
        mesh.AddQuad(rest.first<4>());
    }
    // Only the vertices added here are divided: at a scale factor of 2, 30 pixels become 15 canvas
    // units.
    for (Vertex& vertex : mesh.Vertices().subspan(static_cast<size_t>(first))) {
        vertex.Position /= settings.ScaleFactor;
    }
}

void Text::RegisterType() {
    Reflect::Enum<FontStyle>().Values({"Normal", "Bold", "Italic", "BoldAndItalic"});
    Reflect::Enum<HorizontalWrapMode>().Values({"Wrap", "Overflow"});
    Reflect::Enum<VerticalWrapMode>().Values({"Truncate", "Overflow"});
    Reflect::Class<Text>()
        .Base<Graphic>()
        .Field("Text", &Text::m_Text)
        .Field("Font", &Text::m_Font)
        .Field("FontSize", &Text::m_FontSize)
        .Field("FontStyle", &Text::m_FontStyle)
        .Field("Alignment", &Text::m_Alignment)
        .Field("LineSpacing", &Text::m_LineSpacing)
        .Field("RichText", &Text::m_RichText)
        .Field("HorizontalOverflow", &Text::m_HorizontalOverflow)
        .Field("VerticalOverflow", &Text::m_VerticalOverflow)
        .Field("BestFit", &Text::m_BestFit)
        .Field("BestFitMinSize", &Text::m_MinSize)
        .Field("BestFitMaxSize", &Text::m_MaxSize);
}

} // namespace Engine
