/*
 * Opens a font with FreeType from a file or from memory and turns its glyphs into coverage
 * bitmaps. Both constructors end in Adopt, which rejects what cannot be used, takes ownership of
 * the face and gives it an id. Measures are returned as fractions of the font size, so Find can
 * keep one entry per character for every size. Rasterize sets the size anew on each call and works
 * in the face's single glyph slot, which is why the next call overwrites its result.
 */
#include "platform/ui/text/FontFace.h"

#include "base/Exception.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <freetype/freetype.h>
#include <freetype/ftadvanc.h>
#include <freetype/fterrors.h>
#include <freetype/ftoutln.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {
namespace {

// FreeType gives scaled outlines in 64ths of a pixel.
constexpr FT_Pos UnitsPerPixel = 64;
// In 16.16 fixed point, 0x3600 is about 0.21: a point 100 pixels above the baseline moves 21 to
// the right, and one on the baseline stays.
constexpr FT_Matrix ItalicShear{.xx = 0x10000, .xy = 0x3600, .yx = 0, .yy = 0x10000};

// A damaged outline could otherwise ask for a bitmap of gigabytes.
constexpr FT_Pos MaxGlyphEms = 8;

FT_Library Library() {
    // Started on first use. If that throws, the static stays unset and the next call tries again.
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
    // At size 20 the limit is 20 * 8 * 64 = 10240 units, or 160 pixels. The control box is quick
    // to find and never smaller than the outline itself.
    return std::max(box.xMax - box.xMin, box.yMax - box.yMin) <= size * MaxGlyphEms * UnitsPerPixel;
}

/// Reads the file where FreeType asks, rather than mapping it: mapped, each page that reading the face's tables
/// touches stays resident, megabytes of a large collection of which a few glyphs are drawn. Null when it cannot be
/// opened.
std::shared_ptr<FT_StreamRec> OpenStream(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status{};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return nullptr;
    }
    // No close callback is set, so FreeType leaves both the record and the descriptor to this
    // deleter.
    const std::shared_ptr<FT_StreamRec> stream(new FT_StreamRec{}, [](FT_StreamRec* opened) {
        ::close(static_cast<int>(opened->descriptor.value));
        delete opened;
    });
    stream->size = static_cast<unsigned long>(status.st_size);
    stream->descriptor.value = descriptor;
    // A count of 0 is a seek, which answers 0 when it succeeds.
    stream->read = [](FT_Stream from, unsigned long offset, unsigned char* buffer, unsigned long count) {
        if (count == 0) {
            return offset <= from->size ? 0UL : 1UL;
        }
        // A failed read counts as 0 bytes. FreeType takes fewer bytes than it asked for as an
        // error, so a truncated file fails to load.
        const ssize_t read =
            ::pread(static_cast<int>(from->descriptor.value), buffer, count, static_cast<off_t>(offset));
        return read > 0 ? static_cast<unsigned long>(read) : 0UL;
    };
    return stream;
}

} // namespace

FontFace::FontFace(const std::filesystem::path& file) : m_Stream(OpenStream(file)) {
    FT_Face face = nullptr;
    // Stays in place when there is no stream, so that a file that cannot be opened ends in the
    // same exception as a damaged one.
    FT_Error error = FT_Err_Cannot_Open_Resource;
    if (m_Stream) {
        FT_Open_Args arguments{};
        arguments.flags = FT_OPEN_STREAM;
        arguments.stream = m_Stream.get();
        error = FT_Open_Face(Library(), &arguments, 0, &face);
    }
    Adopt(error, face);
}

FontFace::FontFace(Base::Bytes contents) : m_Contents(std::move(contents)) {
    FT_Face face = nullptr;
    // FreeType does not copy the contents. They must stay unchanged while the face lives, and
    // m_Contents is declared before m_Face so that it is destroyed after it.
    const FT_Error error =
        FT_New_Memory_Face(Library(), m_Contents.data(), static_cast<FT_Long>(m_Contents.size()), 0, &face);
    Adopt(error, face);
}

void FontFace::Adopt(int error, FT_FaceRec_* face) {
    if (error != 0) {
        throw Base::InvalidDataException(fmt::format("The font cannot be read (FreeType error {}).", error));
    }
    // Owned before the next check, so that the face is released if that throws.
    m_Face.reset(face, FT_Done_Face);
    // Ascent, Descent and Find divide by the units per em.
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
    // FreeType's descender is normally negative: -200 in an em of 1000 gives 0.2.
    return static_cast<float>(-m_Face->descender) / m_Face->units_per_EM;
}

FontFace::Glyph FontFace::Find(char32_t character) {
    const auto [entry, isNew] = m_Glyphs.try_emplace(character);
    Glyph& glyph = entry->second;
    // A missing character is kept too, with index 0 and the advance of the box, so asking again
    // costs one lookup.
    if (isNew) {
        glyph.Index = FT_Get_Char_Index(m_Face.get(), character);
        // Unscaled, the advance comes in font units: 1024 in an em of 2048 gives 0.5. On failure
        // it stays 0.
        if (FT_Fixed advance = 0; FT_Get_Advance(m_Face.get(), glyph.Index, FT_LOAD_NO_SCALE, &advance) == 0) {
            glyph.Advance = static_cast<float>(advance) / m_Face->units_per_EM;
        }
    }
    return glyph;
}

FontFace::Bitmap FontFace::Rasterize(uint32_t index, int size, int boldness, bool italic) {
    // Embedded bitmaps are refused because the steps below change the outline. Light hinting
    // leaves horizontal measures alone, in keeping with the unscaled advance.
    if (FT_Set_Pixel_Sizes(m_Face.get(), 0, static_cast<FT_UInt>(size)) != 0 ||
        FT_Load_Glyph(m_Face.get(), index, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) {
        return {};
    }
    FT_GlyphSlot slot = m_Face->glyph;
    if (boldness > 0) {
        // Widens horizontally only, by the pixels that Font::Advance adds for bold.
        FT_Outline_EmboldenXY(&slot->outline, boldness * UnitsPerPixel, 0);
    }
    if (italic) {
        FT_Outline_Transform(&slot->outline, &ItalicShear);
    }
    if (!HasSaneBounds(slot->outline, size) || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
        return {};
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    // A blank glyph has a pitch of 0. A negative one would mean rows stored from the bottom up,
    // which the atlas does not expect.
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
