#pragma once

#include "base/Bytes.h"
#include "platform/engine/Math.h"
#include "platform/engine/assets/Asset.h"
#include "platform/render/DeviceResource.h"
#include "platform/render/RenderState.h"

#include <span>
#include <vector>

namespace Engine {

/// A picture, with its origin at the bottom left. Changed pixels reach the device when it is next drawn.
class Texture : public Asset {
public:
    static constexpr int MaxSize = 16384;
    /// The most pixels a decoded image may have: a few bytes can claim any size.
    static constexpr int64_t MaxPixels = 8192 * 8192;
    static constexpr int DefaultJpegQuality = 75;

    /// All zero. Throws ArgumentOutOfRangeException unless both sides are 1 to MaxSize.
    [[nodiscard]] static Ref<Texture> Create(int width, int height, PixelFormat format = PixelFormat::RGBA8);
    /// From PNG, JPEG, GIF, BMP or TGA bytes of at most `maxPixels` pixels. Throws InvalidDataException.
    [[nodiscard]] static Ref<Texture> Decode(Base::ByteView encoded, int64_t maxPixels = MaxPixels);
    /// As Decode, but only the image's header is read now: the pixels are decoded when they are first asked for or
    /// drawn, so that an image loaded and never shown costs its encoded bytes only. Throws InvalidDataException when
    /// the header is not an image's or claims more than `maxPixels` pixels. Should the rest prove damaged, the pixels
    /// are left transparent and the error is logged.
    [[nodiscard]] static Ref<Texture> DecodeWhenUsed(Base::ByteView encoded, int64_t maxPixels = MaxPixels);
    [[nodiscard]] static Ref<Texture> White();
    static void RegisterType();

    [[nodiscard]] int Width() const noexcept { return m_Width; }
    [[nodiscard]] int Height() const noexcept { return m_Height; }
    [[nodiscard]] PixelFormat Format() const noexcept { return m_Format; }
    [[nodiscard]] TextureFilter Filter() const noexcept { return m_Filter; }
    void SetFilter(TextureFilter filter) noexcept { m_Filter = filter; }
    [[nodiscard]] TextureWrap Wrap() const noexcept { return m_Wrap; }
    void SetWrap(TextureWrap wrap) noexcept { m_Wrap = wrap; }

    /// Takes the size and pixels of an encoded image; false, and no change, when it cannot be decoded or has more
    /// than `maxPixels` pixels.
    bool LoadImage(Base::ByteView encoded, int64_t maxPixels = MaxPixels);
    /// The pixels become zero.
    void Resize(int width, int height);

    /// Coordinates outside the picture are clamped to its edge.
    [[nodiscard]] Color32 GetPixel(int x, int y) const;
    /// Coordinates outside the picture are ignored.
    void SetPixel(int x, int y, Color32 color);
    [[nodiscard]] std::vector<Color32> GetPixels() const;
    void SetPixels(std::span<const Color32> pixels);
    /// Rows from the bottom up, in the texture's format and without padding. Empty for a render texture.
    [[nodiscard]] Base::ByteView RawPixels() const;
    /// As RawPixels, for writing. Ask again for each round of changes.
    [[nodiscard]] std::span<uint8_t> EditRawPixels();
    /// Copies an area of the active render texture, or else of the screen, to (x, y). What lies outside either
    /// picture is left out; with no device nothing is copied.
    void ReadPixels(const Rect& area, int x = 0, int y = 0);

    [[nodiscard]] Base::Bytes EncodePng() const;
    [[nodiscard]] Base::Bytes EncodeJpeg(int quality = DefaultJpegQuality) const;

    /// For the renderer: the up-to-date copy on the device, which must exist.
    [[nodiscard]] virtual DeviceId OnDevice();

protected:
    void SetShape(int width, int height, PixelFormat format);

    DeviceResource m_Resource;

private:
    /// Decodes the pixels that wait in m_Encoded; throws for a texture that keeps none.
    void RequirePixels() const;
    [[nodiscard]] bool KeepsPixels() const noexcept { return !m_Pixels.empty() || !m_Encoded.empty(); }

    int m_Width = 0;
    int m_Height = 0;
    PixelFormat m_Format = PixelFormat::RGBA8;
    TextureFilter m_Filter = TextureFilter::Bilinear;
    TextureWrap m_Wrap = TextureWrap::Clamp;
    bool m_Changed = true;
    /// Empty until the pixels are first needed, while m_Encoded holds them.
    mutable Base::Bytes m_Pixels;
    mutable Base::Bytes m_Encoded;
};

/// A texture to draw into. Its pixels are on the device only: the pixel operations throw InvalidOperationException.
/// Read it by making it active and calling ReadPixels on another texture.
class RenderTexture final : public Texture {
public:
    /// Any `depthBits` above zero gives it a depth and stencil buffer; stencil masks need one.
    [[nodiscard]] static Ref<RenderTexture> Create(int width, int height, int depthBits = 0,
                                                   PixelFormat format = PixelFormat::RGBA8);
    /// One from the pool, with whatever it held last. Those left unused for a few frames are destroyed.
    [[nodiscard]] static Ref<RenderTexture> GetTemporary(int width, int height, int depthBits = 0,
                                                         PixelFormat format = PixelFormat::RGBA8);
    /// Ignores anything that is not on loan from the pool.
    static void ReleaseTemporary(Ref<RenderTexture> texture);
    [[nodiscard]] static int TemporariesInUse();
    /// For the renderer, once a frame.
    static void TrimTemporaries();

    /// What Texture::ReadPixels reads; none stands for the screen.
    [[nodiscard]] static Ref<RenderTexture> Active();
    static void SetActive(Ref<RenderTexture> texture);

    [[nodiscard]] DeviceId OnDevice() override;

private:
    int m_DepthBits = 0;
};

} // namespace Engine
