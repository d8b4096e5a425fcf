#pragma once

#include "base/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <unordered_map>

struct FT_FaceRec_;
struct FT_StreamRec_;

namespace Engine {

/// One font file, opened with FreeType. Main thread only.
class FontFace {
public:
    /// A glyph's index (0: the face lacks the character) and its advance as a fraction of the font size.
    struct Glyph {
        uint32_t Index = 0;
        float Advance = 0;
    };

    /// Coverage, top row first; valid until the face's next Rasterize. Left and Top are measured from the pen.
    struct Bitmap {
        std::span<const uint8_t> Pixels;
        int Width = 0;
        int Height = 0;
        int Pitch = 0;
        int Left = 0;
        int Top = 0;
    };

    /// Both throw InvalidDataException for anything but a scalable font. Of a collection, the first font is taken.
    explicit FontFace(const std::filesystem::path& file);
    explicit FontFace(Base::Bytes contents);
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    /// Never reused, unlike the face's address.
    [[nodiscard]] uint32_t Id() const noexcept { return m_Id; }

    /// The line's reach above and below the baseline, as positive fractions of the font size.
    [[nodiscard]] float Ascent() const noexcept;
    [[nodiscard]] float Descent() const noexcept;

    [[nodiscard]] Glyph Find(char32_t character);

    /// Empty for a blank or damaged glyph. `boldness` is in pixels.
    [[nodiscard]] Bitmap Rasterize(uint32_t index, int size, int boldness, bool italic);

private:
    void Adopt(int error, FT_FaceRec_* face);

    Base::Bytes m_Contents;
    /// The file, read as FreeType asks; it outlives the face.
    std::shared_ptr<FT_StreamRec_> m_Stream;
    std::shared_ptr<FT_FaceRec_> m_Face;
    std::unordered_map<char32_t, Glyph> m_Glyphs;
    uint32_t m_Id = 0;
};

} // namespace Engine
