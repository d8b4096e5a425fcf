#pragma once

#include "platform/render/Texture.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/FontFace.h"

#include <map>
#include <vector>

namespace Engine {

/// The one texture of all glyphs in use. It grows as it fills, and at its largest starts over. The texel at (0, 0)
/// stays clear, so that a vertex with no texture coordinates shows nothing.
class GlyphAtlas {
public:
    struct Key {
        uint32_t Face = 0;
        uint32_t Glyph = 0;
        int Size = 0;
        int Boldness = 0;
        bool Italic = false;

        auto operator<=>(const Key&) const = default;
    };

    /// The glyph's bounds and texture coordinates; it is drawn into the texture if it is not there yet.
    [[nodiscard]] CharacterInfo Get(FontFace& face, const Key& key);
    void Clear();

    [[nodiscard]] Ref<Texture> GetTexture();
    [[nodiscard]] uint32_t Version() const noexcept { return m_Version; }

private:
    static constexpr int FirstSize = 512;
    static constexpr int LargestSize = 2048;
    static constexpr int Gap = 1;

    struct Entry {
        Rect Bounds;
        Vector2Int Origin{0};
    };

    /// A row of glyphs of about one height.
    struct Shelf {
        int Y = 0;
        int Height = 0;
        int Used = 0;
    };

    [[nodiscard]] Entry Insert(const FontFace::Bitmap& bitmap);
    [[nodiscard]] std::optional<Vector2Int> Allocate(int width, int height);
    void Grow();

    Ref<Texture> m_Texture;
    int m_Size = FirstSize;
    std::map<Key, Entry> m_Entries;
    std::vector<Shelf> m_Shelves;
    uint32_t m_Version = 1;
};

} // namespace Engine
