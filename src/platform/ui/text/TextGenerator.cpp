/*
 * Turns the lines of a Typesetter into character records, quads and line records, and keeps them
 * until the text, the settings or the glyph texture change. Fetching glyph pictures can itself
 * change the texture, so Populate runs Emit again when the version has moved. Measuring uses a
 * Typesetter of its own and asks for no pictures; width and height have separate caches, so that
 * asking for both in turn does not throw either away.
 */
#include "platform/ui/text/TextGenerator.h"

#include "platform/ui/text/Font.h"
#include "platform/ui/text/Typesetter.h"

namespace Engine {
namespace {

// Growing the glyph texture midway spoils the coordinates handed out before; the second pass finds all in place.
constexpr int MaxPasses = 2;

CharacterInfo PictureOf(const Typesetter& setter, size_t index) {
    const StyledUnit& unit = setter.Units()[index];
    if (unit.Is == StyledUnit::Kind::Character) {
        return setter.GetFont().GetCharacterInfo(unit.Character, setter.PixelSize(unit), unit.Style);
    }
    if (unit.Is == StyledUnit::Kind::Quad) {
        const auto size = static_cast<float>(setter.PixelSize(unit));
        // The box reaches below the baseline by the same rounded share that the line's height
        // allows for. It has no texture coordinates, so it shows nothing.
        return {.Bounds = {0, -std::round(size * Typesetter::QuadDescent), setter.Advance(index), size}};
    }
    return {};
}

void AddQuad(std::vector<Vertex>& vertices, Vector2 pen, const CharacterInfo& picture, Color32 tint) {
    for (const Vector2& corner : {Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0)}) {
        const Vector2 position = pen + picture.Bounds.Min() + picture.Bounds.Size() * corner;
        vertices.push_back({{position, 0}, tint, picture.UV.Min() + picture.UV.Size() * corner, {}});
    }
}

} // namespace

void TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
    if (m_IsCurrent && m_TextureVersion == Font::TextureVersion() && m_Text == text && m_Settings == settings) {
        return;
    }
    // Stays false if anything below throws, so that half-made results are not taken for current
    // ones.
    m_IsCurrent = false;
    const Typesetter setter(text, settings);
    int passes = 0;
    do {
        // Read before Emit, so that a change during the last pass leaves an old version here and
        // the next Populate does the work again.
        m_TextureVersion = Font::TextureVersion();
        Emit(setter, settings);
    } while (m_TextureVersion != Font::TextureVersion() && ++passes < MaxPasses);
    m_Text = text;
    m_Settings = settings;
    m_FontSizeUsed = setter.FontSize();
    m_IsCurrent = true;
}

// Lines begin a whole number of pixels from the rectangle's corner, which keeps glyphs sharp.
void TextGenerator::Emit(const Typesetter& setter, const TextGenerationSettings& settings) {
    m_Characters.clear();
    m_Vertices.clear();
    m_Lines.clear();
    const Vector2 room = settings.Extents * settings.ScaleFactor;
    const Vector2 share = LeadingShare(settings.Alignment);
    const float left = -room.x * settings.Pivot.x;
    // The y axis points up. With a room 100 high, a pivot of 0.5, a text 40 high and a share of
    // 0.5, this is 50 - 30 = 20.
    const float top = room.y * (1 - settings.Pivot.y) - std::round((room.y - setter.Size().y) * share.y);
    Vector2 pen;
    for (const Typesetter::Line& line : setter.Lines()) {
        const float lineTop = top - line.Top;
        m_Lines.push_back({static_cast<int>(line.Start), lineTop, line.Ascent + line.Descent});
        pen = {left + std::round((room.x - line.Width) * share.x), lineTop - line.Ascent};
        for (size_t i = line.Start; i < line.End; ++i) {
            m_Characters.push_back({{pen.x, lineTop}, setter.Advance(i)});
            AddQuad(m_Vertices, pen, PictureOf(setter, i), setter.Units()[i].Tint);
            pen.x += setter.Advance(i);
        }
    }
    // The end record stands where the pen stopped, which after a final newline is the start of the
    // empty last line. There is at least one line, so back() is valid.
    m_Characters.push_back({{pen.x, m_Lines.back().TopY}, 0});
    AddQuad(m_Vertices, pen, {}, Color32::From(settings.Color));
}

float TextGenerator::GetPreferredWidth(std::string_view text, TextGenerationSettings settings) {
    settings.HorizontalOverflow = HorizontalWrapMode::Overflow;
    return Measure(m_Unwrapped, text, settings).x;
}

float TextGenerator::GetPreferredHeight(std::string_view text, TextGenerationSettings settings) {
    return Measure(m_Untruncated, text, settings).y;
}

// Best fit shrinks a text to the room it gets; the room it asks for is that of its own size.
Vector2 TextGenerator::Measure(Measurement& cache, std::string_view text, TextGenerationSettings settings) {
    // Set before the comparison, so that settings which differ only in these two share a cache
    // entry.
    settings.VerticalOverflow = VerticalWrapMode::Overflow;
    settings.BestFit = false;
    if (cache.TextureVersion != Font::TextureVersion() || cache.Text != text || cache.Settings != settings) {
        cache = {std::string(text), settings, Font::TextureVersion(), Typesetter(text, settings).Size()};
    }
    return cache.Size;
}

} // namespace Engine
