#include "platform/ui/text/FontFace.h"

#include "base/Exception.h"

#include <fmt/format.h>
#include <freetype/freetype.h>
#include <freetype/ftadvanc.h>
#include <freetype/ftoutln.h>

namespace Engine {
namespace {

constexpr FT_Pos UnitsPerPixel = 64;
constexpr FT_Matrix ItalicShear{.xx = 0x10000, .xy = 0x3600, .yx = 0, .yy = 0x10000};

// A damaged outline could otherwise ask for a bitmap of gigabytes.
constexpr FT_Pos MaxGlyphEms = 8;

FT_Library Library() {
    static const FT_Library s_Library = [] {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) {
            throw Base::InvalidOperationException("FreeType could not be started.");
        }
        return library;
    }();
    return s_Library;
}

bool HasSaneBounds(const FT_Outline& outline, int size) {
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    return std::max(box.xMax - box.xMin, box.yMax - box.yMin) <= size * MaxGlyphEms * UnitsPerPixel;
}

} // namespace

FontFace::FontFace(const std::filesystem::path& file) {
    FT_Face face = nullptr;
    const FT_Error error = FT_New_Face(Library(), file.c_str(), 0, &face);
    Adopt(error, face);
}

FontFace::FontFace(Base::Bytes contents) : m_Contents(std::move(contents)) {
    FT_Face face = nullptr;
    const FT_Error error =
        FT_New_Memory_Face(Library(), m_Contents.data(), static_cast<FT_Long>(m_Contents.size()), 0, &face);
    Adopt(error, face);
}

void FontFace::Adopt(int error, FT_FaceRec_* face) {
    if (error != 0) {
        throw Base::InvalidDataException(fmt::format("The font cannot be read (FreeType error {}).", error));
    }
    m_Face.reset(face, FT_Done_Face);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        throw Base::InvalidDataException("The font has no outlines.");
    }
    static uint32_t s_LastId = 0;
    m_Id = ++s_LastId;
}

float FontFace::Ascent() const noexcept {
    return static_cast<float>(m_Face->ascender) / m_Face->units_per_EM;
}

float FontFace::Descent() const noexcept {
    return static_cast<float>(-m_Face->descender) / m_Face->units_per_EM;
}

FontFace::Glyph FontFace::Find(char32_t character) {
    const auto [entry, isNew] = m_Glyphs.try_emplace(character);
    Glyph& glyph = entry->second;
    if (isNew) {
        glyph.Index = FT_Get_Char_Index(m_Face.get(), character);
        if (FT_Fixed advance = 0; FT_Get_Advance(m_Face.get(), glyph.Index, FT_LOAD_NO_SCALE, &advance) == 0) {
            glyph.Advance = static_cast<float>(advance) / m_Face->units_per_EM;
        }
    }
    return glyph;
}

FontFace::Bitmap FontFace::Rasterize(uint32_t index, int size, int boldness, bool italic) {
    if (FT_Set_Pixel_Sizes(m_Face.get(), 0, static_cast<FT_UInt>(size)) != 0 ||
        FT_Load_Glyph(m_Face.get(), index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) {
        return {};
    }
    FT_GlyphSlot slot = m_Face->glyph;
    if (boldness > 0) {
        FT_Outline_EmboldenXY(&slot->outline, boldness * UnitsPerPixel, 0);
    }
    if (italic) {
        FT_Outline_Transform(&slot->outline, &ItalicShear);
    }
    if (!HasSaneBounds(slot->outline, size) || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return {};
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pitch <= 0) {
        return {};
    }
    return {.Pixels = {bitmap.buffer, bitmap.rows * static_cast<size_t>(bitmap.pitch)},
            .Width = static_cast<int>(bitmap.width),
            .Height = static_cast<int>(bitmap.rows),
            .Pitch = bitmap.pitch,
            .Left = slot->bitmap_left,
            .Top = slot->bitmap_top};
}

} // namespace Engine
