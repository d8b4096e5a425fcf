/*
 * Packs glyph pictures into one square texture and remembers where each lies. Get rasterizes a key
 * the first time and answers from m_Entries afterwards. Insert finds room on shelves, rows of one
 * height filled from left to right; when there is none the texture doubles, and at its largest
 * size it is emptied and filled afresh. Both raise m_Version, as coordinates handed out before no
 * longer hold.
 */
#include "platform/ui/text/GlyphAtlas.h"

namespace Engine {

CharacterInfo GlyphAtlas::Get(FontFace& face, const Key& key) {
    auto found = m_Entries.find(key);
    if (found == m_Entries.end()) {
        // Stored after Insert returns, since Insert may clear the entries. Blank glyphs are stored
        // as well and not rasterized again.
        const Entry entry = Insert(face.Rasterize(key.Glyph, key.Size, key.Boldness, key.Italic));
        found = m_Entries.emplace(key, entry).first;
    }
    const Entry& entry = found->second;
    const Vector2 origin = entry.Origin;
    // Origins are kept in pixels and divided here, so entries survive growth: 64 is 0.125 of 512
    // and 0.0625 of 1024.
    const auto size = static_cast<float>(m_Size);
    return {.Bounds = entry.Bounds, .UV = Rect::FromMinMax(origin / size, (origin + entry.Bounds.Size()) / size)};
}

void GlyphAtlas::Clear() {
    m_Entries.clear();
    m_Shelves.clear();
    if (m_Texture) {
        std::ranges::fill(m_Texture->EditRawPixels(), 0);
    }
    ++m_Version;
}

Ref<Texture> GlyphAtlas::GetTexture() {
    if (!m_Texture) {
        m_Texture = Texture::Create(m_Size, m_Size, PixelFormat::Alpha8);
        m_Texture->SetName("Glyphs");
    }
    return m_Texture;
}

GlyphAtlas::Entry GlyphAtlas::Insert(const FontFace::Bitmap& bitmap) {
    // The loop below ends only when the glyph fits, so one too large for even an emptied texture
    // must not reach it.
    if (bitmap.Pixels.empty() || std::max(bitmap.Width, bitmap.Height) > LargestSize / 2) {
        return {};
    }
    std::optional<Vector2Int> origin;
    while (!(origin = Allocate(bitmap.Width + Gap, bitmap.Height + Gap))) {
        m_Size < LargestSize ? Grow() : Clear();
    }
    // Fetched after the loop, because growing resizes the pixel storage.
    uint8_t* pixels = GetTexture()->EditRawPixels().data();
    for (int row = 0; row < bitmap.Height; ++row) {
        // The bitmap starts with its top row and the texture with its bottom row: of 10 rows, row
        // 0 goes to origin y + 9.
        std::copy_n(bitmap.Pixels.data() + row * bitmap.Pitch, bitmap.Width,
                    pixels + (origin->y + bitmap.Height - 1 - row) * m_Size + origin->x);
    }
    return {Rect::FromMinMax({bitmap.Left, bitmap.Top - bitmap.Height}, {bitmap.Left + bitmap.Width, bitmap.Top}),
            *origin};
}

std::optional<Vector2Int> GlyphAtlas::Allocate(int width, int height) {
    constexpr int HeightStep = 8;
    // Rounded up so that glyphs of similar height share a shelf: 13 becomes 16, and 17 becomes 24.
    height = (height + HeightStep - 1) / HeightStep * HeightStep;
    for (Shelf& shelf : m_Shelves) {
        if (shelf.Height == height && shelf.Used + width <= m_Size) {
            // The old end of the shelf is the new glyph's x.
            return Vector2Int(std::exchange(shelf.Used, shelf.Used + width), shelf.Y);
        }
    }
    const int y = m_Shelves.empty() ? Gap : m_Shelves.back().Y + m_Shelves.back().Height;
    if (y + height > m_Size || Gap + width > m_Size) {
        return std::nullopt;
    }
    m_Shelves.push_back({.Y = y, .Height = height, .Used = Gap + width});
    return Vector2Int(Gap, y);
}

void GlyphAtlas::Grow() {
    Texture& texture = *GetTexture();
    const Base::Bytes old(texture.RawPixels().begin(), texture.RawPixels().end());
    const int oldSize = std::exchange(m_Size, m_Size * 2);
    texture.Resize(m_Size, m_Size);
    uint8_t* pixels = texture.EditRawPixels().data();
    // Copied row by row, as rows are now twice as long. Each pixel keeps its x and y, so entries
    // and shelves stay valid.
    for (int row = 0; row < oldSize; ++row) {
        std::copy_n(old.data() + row * oldSize, oldSize, pixels + row * m_Size);
    }
    ++m_Version;
}

} // namespace Engine
