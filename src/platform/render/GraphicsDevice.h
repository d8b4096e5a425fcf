#pragma once

#include "base/Bytes.h"
#include "platform/render/DeviceResource.h"
#include "platform/render/RenderState.h"
#include "platform/render/Vertex.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Engine {

struct TextureDescription {
    int Width = 0;
    int Height = 0;
    PixelFormat Format = PixelFormat::RGBA8;
    /// Whether it can be drawn into, and whether it then has a depth and stencil buffer.
    bool IsTarget = false;
    bool HasDepth = false;
};

/// An input that a compiled program reads.
struct UniformDescription {
    std::string Name;
    bool IsTexture = false;
};

/// The value of one input: numbers (as many as there are; the rest are zero) or a texture.
struct UniformValue {
    std::span<const float> Numbers;
    DeviceId Texture = 0;
    TextureFilter Filter = TextureFilter::Bilinear;
    TextureWrap Wrap = TextureWrap::Clamp;
};

struct CompiledProgram {
    /// 0 when compiling failed; Error then says why.
    DeviceId Id = 0;
    std::vector<UniformDescription> Uniforms;
    std::string Error;
};

struct DrawCall {
    DeviceId Program = 0;
    DeviceId Geometry = 0;
    uint32_t FirstIndex = 0;
    uint32_t IndexCount = 0;
    /// One model matrix for each instance.
    std::span<const Matrix4> Instances;
    /// In the order of CompiledProgram::Uniforms.
    std::span<const UniformValue> Uniforms;
    RenderState State;
    std::optional<PixelRect> Scissor;
};

/// What a driver implements. Main thread only. Pixel rows run from the bottom up, and front faces are clockwise.
/// Programs are GLSL ES 3.00 and find the Vertex members at locations 0 to 3 and the model matrix at 4.
class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    /// Null while there is none: everything but pixels still works.
    [[nodiscard]] static GraphicsDevice* Current() noexcept;
    /// Replaces the device, or closes it. Textures, meshes and programs are sent again as they are needed.
    static void Install(std::unique_ptr<GraphicsDevice> device);

    [[nodiscard]] virtual DeviceId CreateTexture(const TextureDescription& description) = 0;
    virtual void UpdateTexture(DeviceId texture, Base::ByteView pixels) = 0;
    [[nodiscard]] virtual DeviceId CreateMesh() = 0;
    virtual void UpdateMesh(DeviceId mesh, std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                            IndexFormat format, bool dynamic) = 0;
    [[nodiscard]] virtual CompiledProgram CreateProgram(const std::string& vertex, const std::string& fragment) = 0;
    virtual void Release(DeviceId id) noexcept = 0;

    /// Where Clear and Draw go from now on.
    virtual void SetTarget(DeviceId target) = 0;
    /// Clears depth and stencil, and the colour if one is given.
    virtual void Clear(std::optional<Color> color) = 0;
    virtual void Draw(const DrawCall& call) = 0;
    /// As RGBA8. The area lies inside the target.
    [[nodiscard]] virtual Base::Bytes ReadPixels(DeviceId target, PixelRect area) = 0;
    /// Shows the target, stretched over the window, if there is a window.
    virtual void Present(DeviceId target) = 0;
};

} // namespace Engine
