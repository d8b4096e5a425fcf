#pragma once

#include "base/Bytes.h"
#include "base/Event.h"
#include "platform/engine/assets/Asset.h"
#include "platform/ui/text/TextSettings.h"

#include <filesystem>
#include <span>

namespace Engine {

class FontFace;
class Texture;

/// A character at one size and style, in pixels.
struct CharacterInfo {
    int Advance = 0;
    /// The picture's place as seen from the pen on the baseline, and its place in the glyph texture.
    Rect Bounds;
    Rect UV;
};

/// A typeface. A character it lacks is taken from the first default font that has it. All fonts share one texture.
class Font final : public Asset {
public:
    static constexpr int MaxSize = 500;

    /// A font with no face of its own.
    Font();
    /// From the contents of a TrueType or OpenType file. Throws InvalidDataException.
    explicit Font(Base::Bytes contents);
    ~Font() override;

    /// The host names the default fonts, the preferred one first. Each after the first is opened when a character is
    /// first missing from those before it. A file that cannot be read is logged, when it is opened, and left out.
    static void SetDefaultFiles(std::span<const std::filesystem::path> files);
    [[nodiscard]] static Ref<Font> Default();

    [[nodiscard]] bool HasCharacter(char32_t character) const;
    /// The line's reach above and below the baseline, as positive fractions of the font size.
    [[nodiscard]] float Ascent() const;
    [[nodiscard]] float Descent() const;
    /// Needs no texture. 0 for control and formatting characters.
    [[nodiscard]] int Advance(char32_t character, int size, FontStyle style = FontStyle::Normal) const;

    /// Both put the glyphs into the texture, which may rebuild it.
    void RequestCharactersInTexture(std::string_view text, int size, FontStyle style = FontStyle::Normal) const;
    [[nodiscard]] CharacterInfo GetCharacterInfo(char32_t character, int size,
                                                 FontStyle style = FontStyle::Normal) const;

    [[nodiscard]] static Ref<Texture> GlyphTexture();
    /// Grows whenever texture coordinates handed out earlier stop being valid.
    [[nodiscard]] static uint32_t TextureVersion() noexcept;
    /// Raised on each such occasion. Handlers should only mark things dirty.
    static inline Base::Event<> TextureRebuilt;

    static void RegisterType();

private:
    struct Match;
    [[nodiscard]] Match Find(char32_t character) const;
    [[nodiscard]] FontFace* MainFace() const;

    std::unique_ptr<FontFace> m_Face;
};

} // namespace Engine
