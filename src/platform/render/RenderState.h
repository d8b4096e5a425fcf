#pragma once

#include <cstdint>

namespace Engine {

/// Alpha8 is sampled as white with that alpha, so glyphs and pictures can share a shader.
enum class PixelFormat : uint8_t { RGBA8, RGB565, RGBA4, Alpha8 };
enum class TextureFilter : uint8_t { Point, Bilinear };
enum class TextureWrap : uint8_t { Clamp, Repeat };
enum class IndexFormat : uint8_t { UInt16, UInt32 };

enum class Comparison : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilAction : uint8_t { Keep, Zero, Replace, Increment, Decrement, Invert };
enum class FaceCulling : uint8_t { Off, Back, Front };
enum class BlendFactor : uint8_t {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    DstColor,
    OneMinusDstColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstAlpha,
    OneMinusDstAlpha,
};

/// Bits of a colour write mask.
namespace ColorChannels {
inline constexpr uint8_t Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15;
}

/// The default neither tests nor writes.
struct StencilState {
    Comparison Test = Comparison::Always;
    /// Applied where the test passes.
    StencilAction Action = StencilAction::Keep;
    uint8_t Reference = 0;
    uint8_t ReadMask = 0xFF;
    uint8_t WriteMask = 0xFF;

    bool operator==(const StencilState&) const = default;
};

/// The default overwrites.
struct BlendState {
    BlendFactor Source = BlendFactor::One;
    BlendFactor Destination = BlendFactor::Zero;
    BlendFactor SourceAlpha = BlendFactor::One;
    BlendFactor DestinationAlpha = BlendFactor::Zero;

    bool operator==(const BlendState&) const = default;
};

/// The fixed-function settings of one draw.
struct RenderState {
    BlendState Blend;
    StencilState Stencil;
    Comparison DepthTest = Comparison::Always;
    bool DepthWrite = false;
    FaceCulling Cull = FaceCulling::Off;
    uint8_t ColorMask = ColorChannels::All;
};

/// Whole pixels, counted from the bottom left.
struct PixelRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const PixelRect&) const = default;
};

[[nodiscard]] constexpr int BytesPerPixel(PixelFormat format) noexcept {
    return format == PixelFormat::RGBA8 ? 4 : format == PixelFormat::Alpha8 ? 1 : 2;
}

} // namespace Engine
