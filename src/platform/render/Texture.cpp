/*
 * Holds pictures as pixel arrays in memory, converts them between formats, reads and writes image
 * files, and brings changes to the graphics device on demand. A texture's picture is either raw
 * pixels or still encoded bytes; RequirePixels turns the second into the first when pixels are
 * needed. Edits raise a changed flag, which OnDevice uses up by uploading, while SetShape drops
 * the device's copy so that the next OnDevice makes another. Render textures keep neither form,
 * and ReadPixels copies from the active one into an ordinary texture. The active target and the
 * pool of temporary ones are shared by the whole process.
 */
#include "platform/render/Texture.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/Log.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Rendering.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <fmt/format.h>
#include <optional>
#include <stb_image.h>
#include <stb_image_write.h>
#include <utility>

namespace Engine {
namespace {

constexpr int Channels = 4;
// The count must exceed this, so a released target survives eight trims and goes at the ninth.
constexpr int MaxIdleFrames = 8;

// Pack copies a Color32 as raw bytes and Encode views an array of them as bytes, so padding would
// corrupt both.
static_assert(sizeof(Color32) == Channels);

// Scales a field of `bits` bits to 0 to 255; adding max / 2 rounds to nearest. Five bits holding
// 16 give (16 * 255 + 15) / 31 = 132, and a full 31 gives exactly 255.
uint8_t Widen(unsigned packed, int shift, int bits) {
    const unsigned max = (1u << bits) - 1;
    return static_cast<uint8_t>(((packed >> shift & max) * 255 + max / 2) / max);
}

// The reverse of Widen, also rounded: 132 in five bits gives (132 * 31 + 127) / 255 = 16, so a
// packed pixel survives being unpacked and packed again. The shift applies last, after the
// division.
unsigned Narrow(uint8_t channel, int shift, int bits) {
    return (channel * ((1u << bits) - 1) + 127) / 255 << shift;
}

Color32 Unpack(PixelFormat format, const uint8_t* pixel) {
    if (format == PixelFormat::RGBA8) {
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }
    if (format == PixelFormat::Alpha8) {
        return {255, 255, 255, pixel[0]};
    }
    // Copied rather than read through a cast pointer, since a byte address need not be aligned for
    // 16 bits. The value is in the machine's own byte order, as Pack writes it.
    uint16_t packed;
    std::memcpy(&packed, pixel, sizeof packed);
    if (format == PixelFormat::RGB565) {
        return {Widen(packed, 11, 5), Widen(packed, 5, 6), Widen(packed, 0, 5), 255};
    }
    // Four bits each, with red on top: 0xF08F becomes red 255, green 0, blue 136, alpha 255.
    return {Widen(packed, 12, 4), Widen(packed, 8, 4), Widen(packed, 4, 4), Widen(packed, 0, 4)};
}

// Must mirror the bit positions in Unpack. What a format has no room for is lost: Alpha8 reads
// back as white, and RGB565 as opaque.
void Pack(PixelFormat format, Color32 c, uint8_t* pixel) {
    if (format == PixelFormat::RGBA8) {
        std::memcpy(pixel, &c, sizeof c);
    } else if (format == PixelFormat::Alpha8) {
        *pixel = c.A;
    } else {
        const auto packed =
            static_cast<uint16_t>(format == PixelFormat::RGB565
                                      ? Narrow(c.R, 11, 5) | Narrow(c.G, 5, 6) | Narrow(c.B, 0, 5)
                                      : Narrow(c.R, 12, 4) | Narrow(c.G, 8, 4) | Narrow(c.B, 4, 4) | Narrow(c.A, 0, 4));
        std::memcpy(pixel, &packed, sizeof packed);
    }
}

/// Image files run from the top down, textures from the bottom up.
void FlipRows(std::span<uint8_t> pixels, size_t rowSize) {
    // Needs at least one whole row, or the subtraction wraps around. With three rows of 8 bytes it
    // swaps offsets 0 and 16, then stops at 8 and 8, leaving the middle row in place.
    for (size_t low = 0, high = pixels.size() - rowSize; low < high; low += rowSize, high -= rowSize) {
        std::swap_ranges(&pixels[low], &pixels[low + rowSize], &pixels[high]);
    }
}

template <class Encoder>
Base::Bytes Encode(const Texture& texture, Encoder encode) {
    // A converted copy, so flipping it leaves the texture alone. This throws for a texture without
    // pixels.
    std::vector<Color32> pixels = texture.GetPixels();
    FlipRows({reinterpret_cast<uint8_t*>(pixels.data()), pixels.size() * Channels}, size_t(texture.Width()) * Channels);
    // The encoder may deliver its output in several pieces, hence the appending. It takes a plain
    // function pointer, so the lambda captures nothing and gets the result through the void
    // pointer.
    stbi_write_func* append = [](void* result, void* data, int size) {
        auto& bytes = *static_cast<Base::Bytes*>(result);
        bytes.insert(bytes.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    Base::Bytes result;
    if (!encode(append, &result, pixels.data())) {
        throw Base::InvalidOperationException("The texture could not be encoded.");
    }
    return result;
}

/// The size that an image's header claims, if it is an image's and that size can be decoded.
std::optional<std::pair<int, int>> ImageSize(Base::ByteView encoded, int64_t maxPixels = Texture::MaxPixels) {
    int width = 0, height = 0, channels = 0;
    // The decoder takes its length as an int, so a longer input is cut rather than turned
    // negative.
    const int size = static_cast<int>(std::min<size_t>(encoded.size(), INT_MAX));
    if (size == 0 || !stbi_info_from_memory(encoded.data(), size, &width, &height, &channels)) {
        return std::nullopt;
    }
    // Both limits apply: 16384 x 4096 is exactly MaxPixels and passes, while 16384 x 16384 fails
    // although each side is allowed. A caller can lower the pixel limit but not raise it.
    if (std::min(width, height) < 1 || std::max(width, height) > Texture::MaxSize ||
        int64_t(width) * height > std::min(maxPixels, Texture::MaxPixels)) {
        return std::nullopt;
    }
    return std::pair(width, height);
}

/// Whether each chunk of a PNG lies within its bytes, up to its end chunk; true of anything else. The decoder takes a
/// chunk's length as given and makes room for it before it reads, so a few bytes that claim a chunk of gigabytes would
/// have it ask for that much memory.
bool ChunksWithin(Base::ByteView encoded) {
    static constexpr std::array<uint8_t, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (encoded.size() < Signature.size() || !std::equal(Signature.begin(), Signature.end(), encoded.begin())) {
        return true;
    }
    // Each chunk is its length, its type, its data and a checksum.
    constexpr size_t Framing = 12;
    // In a PNG of 45 bytes, the first chunk at 8 has length 13, which fits in 45 - 8 - 12 = 25.
    // The next starts at 33 with length 0, just fits, and is the end chunk.
    for (size_t at = Signature.size(); at < encoded.size();) {
        if (encoded.size() - at < Framing) {
            return false;
        }
        const size_t length = size_t{encoded[at]} << 24 | size_t{encoded[at + 1]} << 16 | size_t{encoded[at + 2]} << 8 |
                              size_t{encoded[at + 3]};
        // Subtracting from what remains, instead of adding to `at`, keeps a huge length from
        // wrapping around; the check above ensures that the subtraction cannot go below zero.
        if (length > encoded.size() - at - Framing) {
            return false;
        }
        if (std::equal(encoded.begin() + at + 4, encoded.begin() + at + 8, "IEND")) {
            return true;
        }
        at += Framing + length;
    }
    // Chunks that end exactly with the data but lack an end chunk pass; the decoder judges them.
    return true;
}

/// RGBA rows from the bottom up, and their size; empty when the image cannot be decoded.
Base::Bytes DecodePixels(Base::ByteView encoded, int& width, int& height) {
    if (!ChunksWithin(encoded)) {
        return {};
    }
    const int size = static_cast<int>(std::min<size_t>(encoded.size(), INT_MAX));
    int channels = 0;
    // The last argument asks for four channels whatever the file has. The decoder's memory must go
    // back through its own free function, which the pointer does on every return.
    const std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(encoded.data(), size, &width, &height, &channels, Channels), stbi_image_free);
    if (!decoded || std::min(width, height) < 1 || std::max(width, height) > Texture::MaxSize) {
        return {};
    }
    Base::Bytes pixels(decoded.get(), decoded.get() + size_t(width) * height * Channels);
    FlipRows(pixels, size_t(width) * Channels);
    return pixels;
}

// Runs before any size is multiplied or allocated, so the callers' products are of positive,
// bounded sides.
void CheckSize(int width, int height) {
    if (std::min(width, height) < 1 || std::max(width, height) > Texture::MaxSize) {
        throw Base::ArgumentOutOfRangeException(fmt::format("A texture cannot be {} x {} pixels.", width, height));
    }
}

// One pool entry. The defaults matter: assigning {target} to an entry puts it on loan with its
// idle count back at zero.
struct Temporary {
    Ref<RenderTexture> Target;
    bool OnLoan = true;
    int IdleFrames = 0;
};

struct Targets {
    std::vector<Temporary> Pool;
    Ref<RenderTexture> Active;
};

Targets& State() {
    static Base::Immortal<Targets> s_State;
    return *s_State;
}

} // namespace

Ref<Texture> Texture::Create(int width, int height, PixelFormat format) {
    CheckSize(width, height);
    const auto texture = Engine::Create<Texture>();
    texture->SetShape(width, height, format);
    texture->m_Pixels.resize(size_t(width) * height * BytesPerPixel(format));
    return texture;
}

Ref<Texture> Texture::Decode(Base::ByteView encoded, int64_t maxPixels) {
    // A placeholder of one pixel, because LoadImage refuses a texture that keeps no pixels.
    const auto texture = Create(1, 1);
    if (texture->LoadImage(encoded, maxPixels)) {
        return texture;
    }
    // The placeholder is destroyed before the throw, as no caller will ever receive it.
    DestroyImmediate(texture);
    throw Base::InvalidDataException("The data is not an image, or is damaged or too large.");
}

Ref<Texture> Texture::DecodeWhenUsed(Base::ByteView encoded, int64_t maxPixels) {
    const auto size = ImageSize(encoded, maxPixels);
    if (!size) {
        throw Base::InvalidDataException("The data is not an image, or is too large.");
    }
    const auto texture = Engine::Create<Texture>();
    // RGBA8 is what DecodePixels yields later, so the shape announced now stays true once the
    // pixels arrive.
    texture->SetShape(size->first, size->second, PixelFormat::RGBA8);
    texture->m_Encoded.assign(encoded.begin(), encoded.end());
    return texture;
}

Ref<Texture> Texture::White() {
    static Ref<Texture> s_White;
    // Tested at each call, so the texture is made again should the shared one have been destroyed.
    if (!s_White) {
        constexpr int Side = 4;
        s_White = Create(Side, Side);
        s_White->SetName("White");
        std::ranges::fill(s_White->m_Pixels, 0xFF);
    }
    return s_White;
}

void Texture::RegisterType() {
    Reflect::Enum<TextureFilter>().Values({"Point", "Bilinear"});
    Reflect::Enum<TextureWrap>().Values({"Clamp", "Repeat"});
    Reflect::Class<Texture>().Base<Asset>().Property("Width", &Texture::Width).Property("Height", &Texture::Height);
    Reflect::Class<RenderTexture>().Base<Texture>();
}

bool Texture::LoadImage(Base::ByteView encoded, int64_t maxPixels) {
    // With neither pixels nor encoded bytes, RequirePixels can only throw. Bytes still waiting are
    // not decoded here, since they are about to be replaced.
    if (!KeepsPixels()) {
        RequirePixels();
    }
    const auto size = ImageSize(encoded, maxPixels);
    if (!size) {
        return false;
    }
    int width = 0, height = 0;
    Base::Bytes pixels = DecodePixels(encoded, width, height);
    if (pixels.empty()) {
        return false;
    }
    // Everything that can reject the image is behind us, so a false return leaves the old picture
    // whole.
    m_Pixels = std::move(pixels);
    m_Encoded = Base::Bytes();
    m_Changed = true;
    SetShape(width, height, PixelFormat::RGBA8);
    return true;
}

void Texture::Resize(int width, int height) {
    if (!KeepsPixels()) {
        RequirePixels();
    }
    CheckSize(width, height);
    // Left in place, the waiting bytes would later be decoded over the cleared pixels.
    m_Encoded = Base::Bytes();
    m_Pixels.assign(size_t(width) * height * BytesPerPixel(m_Format), 0);
    SetShape(width, height, m_Format);
}

Color32 Texture::GetPixel(int x, int y) const {
    RequirePixels();
    // In a 4 x 2 texture, (9, -1) clamps to (3, 0), index 3.
    const size_t index = size_t(std::clamp(y, 0, m_Height - 1)) * m_Width + std::clamp(x, 0, m_Width - 1);
    return Unpack(m_Format, &m_Pixels[index * BytesPerPixel(m_Format)]);
}

void Texture::SetPixel(int x, int y, Color32 color) {
    // Comes before the range check, so a texture without pixels throws even for coordinates that
    // would be ignored.
    const std::span<uint8_t> pixels = EditRawPixels();
    if (x >= 0 && y >= 0 && x < m_Width && y < m_Height) {
        Pack(m_Format, color, &pixels[(size_t(y) * m_Width + x) * BytesPerPixel(m_Format)]);
    }
}

std::vector<Color32> Texture::GetPixels() const {
    RequirePixels();
    std::vector<Color32> result(size_t(m_Width) * m_Height);
    for (size_t i = 0; i < result.size(); ++i) {
        result[i] = Unpack(m_Format, &m_Pixels[i * BytesPerPixel(m_Format)]);
    }
    return result;
}

void Texture::SetPixels(std::span<const Color32> pixels) {
    const std::span<uint8_t> raw = EditRawPixels();
    if (pixels.size() != size_t(m_Width) * m_Height) {
        throw Base::ArgumentException(fmt::format("{} pixels do not fill {} x {}.", pixels.size(), m_Width, m_Height));
    }
    for (size_t i = 0; i < pixels.size(); ++i) {
        Pack(m_Format, pixels[i], &raw[i * BytesPerPixel(m_Format)]);
    }
}

Base::ByteView Texture::RawPixels() const {
    // Asking only when bytes wait lets a render texture return an empty view instead of throwing.
    if (!m_Encoded.empty()) {
        RequirePixels();
    }
    return m_Pixels;
}

std::span<uint8_t> Texture::EditRawPixels() {
    RequirePixels();
    // Marked when the span is handed out, not when it is written to. Writes through a span kept
    // beyond the next OnDevice go unnoticed, and Resize or LoadImage replaces the memory it points
    // to.
    m_Changed = true;
    return m_Pixels;
}

void Texture::ReadPixels(const Rect& area, int x, int y) {
    RequirePixels();
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) {
        return;
    }
    const auto source = RenderTexture::Active() ? RenderTexture::Active() : Rendering::ScreenTexture();
    using Point = glm::i64vec2;
    // 64-bit points keep the sums below from overflowing with extreme areas or offsets.
    const Point origin(Math::TruncateToInt(area.X), Math::TruncateToInt(area.Y));
    const Point min = glm::max(origin, Point(0));
    const Point max = glm::min(origin + Point(Math::TruncateToInt(area.Width), Math::TruncateToInt(area.Height)),
                               Point(source->Width(), source->Height()));
    // Moves the target by as much as was cut off at the left and bottom. An area at x = -2, 5
    // wide, copied to x = 10 reads source columns 0 to 2 and writes them from 12.
    const Point to = Point(x, y) + min - origin;
    if (min.x >= max.x || min.y >= max.y || to.x >= m_Width || to.y >= m_Height) {
        return;
    }

    const PixelRect read{int(min.x), int(min.y), int(max.x - min.x), int(max.y - min.y)};
    const Base::Bytes pixels = device->ReadPixels(source->OnDevice(), read);
    const uint8_t* next = pixels.data();
    for (int row = 0; row < read.Height; ++row) {
        for (int column = 0; column < read.Width; ++column, next += Channels) {
            // Converts to this texture's format and drops pixels that fall outside it, so the
            // target side needs no clipping above.
            SetPixel(int(to.x) + column, int(to.y) + row, Unpack(PixelFormat::RGBA8, next));
        }
    }
}

Base::Bytes Texture::EncodePng() const {
    return Encode(*this, [&](stbi_write_func* append, void* result, const void* pixels) {
        return stbi_write_png_to_func(append, result, m_Width, m_Height, Channels, pixels, m_Width * Channels);
    });
}

Base::Bytes Texture::EncodeJpeg(int quality) const {
    return Encode(*this, [&](stbi_write_func* append, void* result, const void* pixels) {
        return stbi_write_jpg_to_func(append, result, m_Width, m_Height, Channels, pixels, std::clamp(quality, 1, 100));
    });
}

DeviceId Texture::OnDevice() {
    GraphicsDevice& device = *GraphicsDevice::Current();
    if (!m_Resource.Id()) {
        RequirePixels();
        // A new device texture has none of our pixels yet, so the changed flag is raised to force
        // the upload below.
        m_Resource.Reset(device.CreateTexture({m_Width, m_Height, m_Format}));
        m_Changed = true;
    }
    // Reads and clears the flag at once; a second call without edits uploads nothing.
    if (std::exchange(m_Changed, false)) {
        device.UpdateTexture(m_Resource.Id(), m_Pixels);
    }
    return m_Resource.Id();
}

void Texture::SetShape(int width, int height, PixelFormat format) {
    m_Width = width;
    m_Height = height;
    m_Format = format;
    // The device's copy was made for the old size and format, so it cannot be updated in place.
    m_Resource.Reset();
}

void Texture::RequirePixels() const {
    if (!m_Encoded.empty()) {
        int width = 0, height = 0;
        m_Pixels = DecodePixels(m_Encoded, width, height);
        // Dropped even when decoding failed, so the damage is logged once and not at each use.
        m_Encoded = Base::Bytes();
        // Width and height were already given out from the header, so an image that decodes to
        // another size counts as damaged.
        if (m_Pixels.empty() || width != m_Width || height != m_Height) {
            Log::Error(fmt::format("The image of the texture '{}' is damaged; it is left transparent.", Name()));
            m_Pixels.assign(size_t(m_Width) * m_Height * Channels, 0);
        }
    }
    // Where a render texture ends up, having neither pixels nor encoded bytes.
    if (m_Pixels.empty()) {
        throw Base::InvalidOperationException(fmt::format("The texture '{}' keeps no pixels in memory.", Name()));
    }
}

Ref<RenderTexture> RenderTexture::Create(int width, int height, int depthBits, PixelFormat format) {
    CheckSize(width, height);
    if (format == PixelFormat::Alpha8) {
        throw Base::ArgumentException("A render texture needs colour channels.");
    }
    const auto texture = Engine::Create<RenderTexture>();
    texture->SetShape(width, height, format);
    texture->m_DepthBits = depthBits;
    return texture;
}

Ref<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits, PixelFormat format) {
    Rendering::Start();
    for (Temporary& entry : State().Pool) {
        RenderTexture* target = entry.Target;
        if (!entry.OnLoan && target && target->Width() == width && target->Height() == height &&
            target->m_DepthBits == depthBits && target->Format() == format) {
            // Lends the entry again and restarts its idle count. Filter and wrap are reset too, as
            // the last borrower may have changed them.
            entry = {target};
            target->SetFilter(TextureFilter::Bilinear);
            target->SetWrap(TextureWrap::Clamp);
            return target;
        }
    }
    return State().Pool.emplace_back(Create(width, height, depthBits, format)).Target;
}

void RenderTexture::ReleaseTemporary(Ref<RenderTexture> texture) {
    const auto entry = std::ranges::find_if(State().Pool, [&](const Temporary& t) { return t.Target == texture; });
    if (entry == State().Pool.end()) {
        return;
    }
    entry->OnLoan = false;
    // The target may soon be lent to someone else or destroyed, so reading falls back to the
    // screen.
    if (Active() == texture) {
        SetActive(nullptr);
    }
}

int RenderTexture::TemporariesInUse() {
    return static_cast<int>(
        std::ranges::count_if(State().Pool, [](const Temporary& t) { return t.OnLoan && t.Target; }));
}

void RenderTexture::TrimTemporaries() {
    for (Temporary& entry : State().Pool) {
        // The count rises only for entries not on loan, since the first test cuts the second
        // short.
        if (!entry.OnLoan && ++entry.IdleFrames > MaxIdleFrames) {
            DestroyImmediate(entry.Target);
        }
    }
    // Done after the loop, as erasing inside it would upset the iteration. Relies on a destroyed
    // target testing false, and so also clears entries whose target was destroyed elsewhere, even
    // on loan.
    std::erase_if(State().Pool, [](const Temporary& entry) { return !entry.Target; });
}

Ref<RenderTexture> RenderTexture::Active() {
    return State().Active;
}

void RenderTexture::SetActive(Ref<RenderTexture> texture) {
    State().Active = texture;
}

// Uploads nothing, unlike the base version, as the content comes from drawing. Depth is a yes or
// no: 16 and 24 bits ask for the same.
DeviceId RenderTexture::OnDevice() {
    if (!m_Resource.Id()) {
        m_Resource.Reset(
            GraphicsDevice::Current()->CreateTexture({Width(), Height(), Format(), true, m_DepthBits > 0}));
    }
    return m_Resource.Id();
}

} // namespace Engine
