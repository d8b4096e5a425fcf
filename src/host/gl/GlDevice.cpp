/*
 * Carries out the engine's graphics calls in OpenGL ES 3. Textures, meshes and programs sit in one
 * table, and the engine refers to them by the numbers that the create methods answer. A frame goes
 * through SetTarget, Clear and a run of Draw calls into a texture, which Present then copies to
 * the window. OpenGL's bindings and switches are global and shared by these methods, so a method
 * sets what it depends on and does not count on what the last one left. The context must be
 * current on the calling thread throughout.
 */
#include "host/gl/GlDevice.h"

#include "base/Exception.h"
#include "platform/render/GraphicsDevice.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <array>
#include <cstddef>
#include <fmt/format.h>
#include <unordered_map>
#include <variant>

namespace Host {
namespace {

using namespace Engine;

// The model matrix takes four attribute locations, one for each column, so it fills 4 to 7 behind
// the vertex's 0 to 3. The shaders have to use the same numbers.
constexpr GLuint ModelLocation = 4;

// Internal is how the texture is stored; Layout and Type describe the pixels handed over in an
// upload.
struct GlFormat {
    GLenum Internal, Layout, Type;
};

// Each table is in the order of its enumeration.
constexpr std::array<GlFormat, 4> Formats = {{{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
                                              {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
                                              {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
                                              {GL_R8, GL_RED, GL_UNSIGNED_BYTE}}};
constexpr std::array<GLenum, 8> Comparisons = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr std::array<GLenum, 6> StencilActions = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
constexpr std::array<GLenum, 10> BlendFactors = {GL_ZERO,      GL_ONE,
                                                 GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                                 GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
                                                 GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                 GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

// A value past the end of the table throws std::out_of_range. As an example, 6 in BlendFactors
// gives GL_SRC_ALPHA.
template <class Table, class Enumeration>
auto Translate(const Table& table, Enumeration value) {
    return table.at(static_cast<size_t>(value));
}

// Framebuffer and DepthStencil stay 0 unless MakeTarget fills them. OpenGL ignores 0 when
// deleting, so Free needs no special case.
struct GlTexture {
    TextureDescription Description;
    GLuint Name = 0, Framebuffer = 0, DepthStencil = 0;
};

// Layout is the vertex array object, which remembers the attributes and the index buffer.
// WideIndices records the width of the last upload, which Draw needs to read the buffer correctly.
struct GlMesh {
    GLuint Layout = 0, Vertices = 0, Indices = 0;
    bool WideIndices = false;
};

// Count is the array's length, or 1 for a plain uniform.
struct GlUniform {
    GLint Location;
    GLenum Type;
    GLint Count;
};

// The order of Uniforms is a contract: CreateProgram reports them in this order, and Draw expects
// its values in it.
struct GlProgram {
    GLuint Name = 0;
    std::vector<GlUniform> Uniforms;
};

void Free(GlTexture& texture) {
    glDeleteFramebuffers(1, &texture.Framebuffer);
    glDeleteRenderbuffers(1, &texture.DepthStencil);
    glDeleteTextures(1, &texture.Name);
}

void Free(GlMesh& mesh) {
    glDeleteVertexArrays(1, &mesh.Layout);
    glDeleteBuffers(1, &mesh.Vertices);
    glDeleteBuffers(1, &mesh.Indices);
}

void Free(GlProgram& program) {
    glDeleteProgram(program.Name);
}

void Switch(GLenum capability, bool on) {
    on ? glEnable(capability) : glDisable(capability);
}

// While a buffer is bound, OpenGL takes these pointer arguments as byte offsets into it.
const void* BufferOffset(size_t offset) {
    return reinterpret_cast<const void*>(offset);
}

// Ties the attribute to the buffer bound to GL_ARRAY_BUFFER at this moment, inside the bound
// vertex array, so both must be bound before. Types other than float are normalised: a tint byte
// of 255 reaches the shader as 1.0.
void DescribeAttribute(GLuint location, GLint components, GLenum type, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, components, type, type != GL_FLOAT, stride, BufferOffset(offset));
}

// A log longer than 1023 characters is cut off; the buffer keeps room for the closing zero.
std::string InfoLog(GLuint object, void (*read)(GLuint, GLsizei, GLsizei*, GLchar*)) {
    std::array<char, 1024> text{};
    read(object, text.size(), nullptr, text.data());
    return text.data();
}

/// Answers the compiler's complaint, or nothing.
std::optional<std::string> AttachStage(GLuint program, GLenum stage, const std::string& source) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
    // Deleting an attached shader merely marks it. It lives until the program goes, so its status
    // and log can still be read below, and freeing the program frees it too.
    glDeleteShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled ? std::nullopt : std::optional(InfoLog(shader, glGetShaderInfoLog));
}

// Stops at the first failure and leaves the program to the caller, who has to free it.
std::optional<std::string> Link(GLuint program, const std::string& vertex, const std::string& fragment) {
    if (auto error = AttachStage(program, GL_VERTEX_SHADER, vertex)) {
        return error;
    }
    if (auto error = AttachStage(program, GL_FRAGMENT_SHADER, fragment)) {
        return error;
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? std::nullopt : std::optional(InfoLog(program, glGetProgramInfoLog));
}

// Sets the whole state and not just the differences, so nothing carries over from an earlier draw.
// Clear, Present and MakeTarget use it too, to get rid of what the last draw left.
void Apply(const RenderState& state) {
    const BlendState& blend = state.Blend;
    // The default blend state stands for no blending, and the default stencil state below for no
    // stencil test.
    Switch(GL_BLEND, blend != BlendState{});
    glBlendFuncSeparate(Translate(BlendFactors, blend.Source), Translate(BlendFactors, blend.Destination),
                        Translate(BlendFactors, blend.SourceAlpha), Translate(BlendFactors, blend.DestinationAlpha));

    const StencilState& stencil = state.Stencil;
    Switch(GL_STENCIL_TEST, stencil != StencilState{});
    glStencilFunc(Translate(Comparisons, stencil.Test), stencil.Reference, stencil.ReadMask);
    // The stencil changes only where both the stencil and the depth test pass.
    glStencilOp(GL_KEEP, GL_KEEP, Translate(StencilActions, stencil.Action));
    glStencilMask(stencil.WriteMask);

    // OpenGL writes no depth while the depth test is off. A draw that writes depth but compares
    // with Always therefore still needs it on; it goes off only when nothing is written and
    // nothing compared.
    Switch(GL_DEPTH_TEST, state.DepthWrite || state.DepthTest != Comparison::Always);
    glDepthFunc(Translate(Comparisons, state.DepthTest));
    glDepthMask(state.DepthWrite);

    Switch(GL_CULL_FACE, state.Cull != FaceCulling::Off);
    // With culling off the face chosen here has no effect.
    glCullFace(state.Cull == FaceCulling::Front ? GL_FRONT : GL_BACK);

    const auto writes = [&](uint8_t channel) { return (state.ColorMask & channel) != 0; };
    glColorMask(writes(ColorChannels::Red), writes(ColorChannels::Green), writes(ColorChannels::Blue),
                writes(ColorChannels::Alpha));
}

class GlDevice final : public GraphicsDevice {
public:
    explicit GlDevice(std::unique_ptr<GlContext> context) : m_Context(std::move(context)) {
        // Uploaded rows are packed without gaps. An Alpha8 texture 3 pixels wide has rows of 3
        // bytes, where the default alignment of 4 would read 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Triangles that run clockwise on screen are the front, which is what the culling in Apply
        // goes by.
        glFrontFace(GL_CW);
        glDisable(GL_DITHER);
        // One buffer of model matrices serves all meshes. It must exist before the first
        // CreateMesh, which ties the mesh's attributes to it.
        glGenBuffers(1, &m_Instances);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_MaxTextureSize);
    }

    DeviceId CreateTexture(const TextureDescription& description) override {
        // Checked before any OpenGL object is made, so the throw leaves nothing behind.
        if (std::max(description.Width, description.Height) > m_MaxTextureSize) {
            throw Base::NotSupportedException(fmt::format("A texture of {} x {} is too large for this device.",
                                                          description.Width, description.Height));
        }
        GlTexture texture{description};
        glGenTextures(1, &texture.Name);
        glBindTexture(GL_TEXTURE_2D, texture.Name);
        // The storage has one level, and its size and format are fixed from here on; UpdateTexture
        // can only replace the pixels.
        glTexStorage2D(GL_TEXTURE_2D, 1, Translate(Formats, description.Format).Internal, description.Width,
                       description.Height);
        // The one channel is stored as red. The swizzle makes the shader see white with that value
        // as alpha: a byte of 255 reads as (1, 1, 1, 1), a byte of 0 as (1, 1, 1, 0).
        if (description.Format == PixelFormat::Alpha8) {
            for (GLenum channel : {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B}) {
                glTexParameteri(GL_TEXTURE_2D, channel, GL_ONE);
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
        }
        if (description.IsTarget) {
            MakeTarget(texture);
        }
        return Keep(texture);
    }

    // Replaces the whole image, so the view must hold Width x Height pixels in the texture's
    // format: 64 x 32 in a 16-bit format takes 4096 bytes. The length is not checked here.
    void UpdateTexture(DeviceId id, Base::ByteView pixels) override {
        const GlTexture& texture = Get<GlTexture>(id);
        const GlFormat format = Translate(Formats, texture.Description.Format);
        glBindTexture(GL_TEXTURE_2D, texture.Name);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.Description.Width, texture.Description.Height, format.Layout,
                        format.Type, pixels.data());
    }

    DeviceId CreateMesh() override {
        GlMesh mesh;
        glGenVertexArrays(1, &mesh.Layout);
        glGenBuffers(1, &mesh.Vertices);
        glGenBuffers(1, &mesh.Indices);
        // The vertex array comes first, because the index buffer's binding and the attributes
        // below are recorded in it.
        glBindVertexArray(mesh.Layout);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.Indices);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.Vertices);
        DescribeAttribute(0, 3, GL_FLOAT, sizeof(Vertex), offsetof(Vertex, Position));
        DescribeAttribute(1, 4, GL_UNSIGNED_BYTE, sizeof(Vertex), offsetof(Vertex, Tint));
        DescribeAttribute(2, 2, GL_FLOAT, sizeof(Vertex), offsetof(Vertex, UV0));
        DescribeAttribute(3, 4, GL_FLOAT, sizeof(Vertex), offsetof(Vertex, UV1));
        // From here the attributes read from the shared instance buffer. They hold on to the
        // buffer and not to its content, so Draw can refill it for any mesh.
        glBindBuffer(GL_ARRAY_BUFFER, m_Instances);
        for (GLuint column = 0; column < 4; ++column) {
            DescribeAttribute(ModelLocation + column, 4, GL_FLOAT, sizeof(Matrix4), column * sizeof(Vector4));
            // A divisor of 1 moves on to the next matrix once per instance instead of once per
            // vertex.
            glVertexAttribDivisor(ModelLocation + column, 1);
        }
        return Keep(mesh);
    }

    void UpdateMesh(DeviceId id, std::span<const Vertex> vertices, std::span<const uint32_t> indices,
                    IndexFormat format, bool dynamic) override {
        GlMesh& mesh = Get<GlMesh>(id);
        const GLenum usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        // The index buffer is reached through the bound vertex array. Without this line the
        // indices would land in whichever mesh was bound last.
        glBindVertexArray(mesh.Layout);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.Vertices);
        Fill(GL_ARRAY_BUFFER, vertices, usage);
        mesh.WideIndices = format == IndexFormat::UInt32;
        if (mesh.WideIndices) {
            return Fill(GL_ELEMENT_ARRAY_BUFFER, indices, usage);
        }
        // Narrowing drops the upper bits, so 65537 would become 1. The caller has to ask for
        // UInt32 when a mesh has indices above 65535. The vector is a member so that its memory is
        // reused.
        m_NarrowIndices.assign(indices.begin(), indices.end());
        Fill(GL_ELEMENT_ARRAY_BUFFER, std::span(m_NarrowIndices), usage);
    }

    // On failure the result carries the error text and no program is kept. On success it lists the
    // active uniforms, those that the linker did not remove, in the order in which Draw wants
    // their values.
    CompiledProgram CreateProgram(const std::string& vertex, const std::string& fragment) override {
        GlProgram program{glCreateProgram()};
        if (auto error = Link(program.Name, vertex, fragment)) {
            Free(program);
            return {.Error = std::move(*error)};
        }
        CompiledProgram result;
        GLint count = 0;
        glGetProgramiv(program.Name, GL_ACTIVE_UNIFORMS, &count);
        for (GLint index = 0; index < count; ++index) {
            std::array<char, 256> name{};
            GlUniform uniform{};
            glGetActiveUniform(program.Name, index, name.size(), nullptr, &uniform.Count, &uniform.Type, name.data());
            // A uniform without a location gives -1, which the glUniform calls ignore.
            uniform.Location = glGetUniformLocation(program.Name, name.data());
            program.Uniforms.push_back(uniform);
            // An array is reported as "name[0]".
            const std::string_view reported = name.data();
            // "weights[0]" is reported as "weights". A name without a bracket stays whole, since
            // substr stops at the end of the text.
            result.Uniforms.push_back(
                {std::string(reported.substr(0, reported.find('['))), uniform.Type == GL_SAMPLER_2D});
        }
        result.Id = Keep(std::move(program));
        return result;
    }

    void Release(DeviceId id) noexcept override {
        // An unknown or already released number gives an empty node, so releasing twice does
        // nothing.
        if (auto node = m_Resources.extract(id)) {
            std::visit([](auto& resource) { Free(resource); }, node.mapped());
        }
    }

    // The texture must have been created as a target. Otherwise its Framebuffer is 0, which is
    // OpenGL's default framebuffer.
    void SetTarget(DeviceId id) override {
        const GlTexture& target = Get<GlTexture>(id);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.Framebuffer);
        glViewport(0, 0, target.Description.Width, target.Description.Height);
    }

    void Clear(std::optional<Color> color) override {
        // Clearing obeys the write masks and the scissor, so what the last draw left would spare
        // parts of the target.
        Apply({.DepthWrite = true});
        glDisable(GL_SCISSOR_TEST);
        if (color) {
            glClearColor(color->R, color->G, color->B, color->A);
        }
        // Without a colour the picture stays, and only depth and stencil are cleared.
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | (color ? GL_COLOR_BUFFER_BIT : 0));
    }

    // The call's uniform values must match the program's list in number and order, since they are
    // paired by index.
    void Draw(const DrawCall& call) override {
        const GlProgram& program = Get<GlProgram>(call.Program);
        glUseProgram(program.Name);
        GLint unit = 0;
        for (size_t i = 0; i < program.Uniforms.size(); ++i) {
            if (program.Uniforms[i].Type == GL_SAMPLER_2D) {
                // Only samplers use up texture units: for a sampler, a number and another sampler,
                // the units are 0 and 1.
                BindTexture(program.Uniforms[i], call.Uniforms[i], unit++);
            } else {
                SetNumbers(program.Uniforms[i], call.Uniforms[i].Numbers);
            }
        }

        Apply(call.State);
        Switch(GL_SCISSOR_TEST, call.Scissor.has_value());
        if (call.Scissor) {
            glScissor(call.Scissor->X, call.Scissor->Y, call.Scissor->Width, call.Scissor->Height);
        }

        const GlMesh& mesh = Get<GlMesh>(call.Geometry);
        glBindVertexArray(mesh.Layout);
        glBindBuffer(GL_ARRAY_BUFFER, m_Instances);
        // Replaces the content for this draw alone. OpenGL keeps earlier draws on the matrices
        // they were issued with, even if the GPU has not reached them yet.
        Fill(GL_ARRAY_BUFFER, call.Instances, GL_STREAM_DRAW);
        // FirstIndex counts indices while OpenGL wants bytes: index 300 starts at byte 600 when
        // narrow and at 1200 when wide.
        const size_t indexSize = mesh.WideIndices ? sizeof(uint32_t) : sizeof(uint16_t);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(call.IndexCount),
                                mesh.WideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                BufferOffset(call.FirstIndex * indexSize), static_cast<GLsizei>(call.Instances.size()));
    }

    // The rows come bottom row first, as OpenGL orders them. They have no gaps, because four-byte
    // pixels fit the default packing. Only the read framebuffer is bound, so the target of the
    // draws stays.
    Base::Bytes ReadPixels(DeviceId target, PixelRect area) override {
        Base::Bytes pixels(size_t(area.Width) * area.Height * BytesPerPixel(PixelFormat::RGBA8));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Get<GlTexture>(target).Framebuffer);
        glReadPixels(area.X, area.Y, area.Width, area.Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    void Present(DeviceId id) override {
        const glm::ivec2 window = m_Context->WindowSize();
        // A context without a window reports zero, so presenting does nothing there.
        if (window.x <= 0 || window.y <= 0) {
            return;
        }
        const GlTexture& frame = Get<GlTexture>(id);
        Apply({});
        // The scissor would also cut off the blit.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.Framebuffer);
        // Framebuffer 0 is the window. It stays bound for drawing, so the next pass has to begin
        // with SetTarget.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The frame is stretched over the whole window: 1280 x 720 grows by 1.5 in a window of
        // 1920 x 1080, and other proportions distort it.
        glBlitFramebuffer(0, 0, frame.Description.Width, frame.Description.Height, 0, 0, window.x, window.y,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
        m_Context->SwapBuffers();
    }

private:
    // Numbers count up from 1, so 0 never stands for a resource, and a released number is not
    // handed out again.
    template <class Resource>
    DeviceId Keep(Resource resource) {
        m_Resources.emplace(++m_LastId, std::move(resource));
        return m_LastId;
    }

    // Throws std::out_of_range for an unknown number and std::bad_variant_access for a resource of
    // another kind. The reference holds until that resource is released, even if others are added.
    template <class Resource>
    Resource& Get(DeviceId id) {
        return std::get<Resource>(m_Resources.at(id));
    }

    // Works on whatever is bound to this buffer target and replaces its storage, so the size may
    // change from one call to the next.
    template <class T>
    static void Fill(GLenum buffer, std::span<T> content, GLenum usage) {
        glBufferData(buffer, static_cast<GLsizeiptr>(content.size_bytes()), content.data(), usage);
    }

    /// Leaves the target of the draws as it is: a texture may first be needed in the middle of a pass.
    static void MakeTarget(GlTexture& texture) {
        GLint previous = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
        glGenFramebuffers(1, &texture.Framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, texture.Framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.Name, 0);
        // Depth and stencil share one renderbuffer, so a target has both or neither.
        if (texture.Description.HasDepth) {
            glGenRenderbuffers(1, &texture.DepthStencil);
            glBindRenderbuffer(GL_RENDERBUFFER, texture.DepthStencil);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, texture.Description.Width,
                                  texture.Description.Height);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      texture.DepthStencil);
        }
        constexpr GLfloat Transparent[4] = {};
        // New storage has undefined content, so the target starts out transparent. The masks must
        // be open for that; they are not put back, because Draw applies its own state after it has
        // bound its textures.
        Apply({.DepthWrite = true});
        glDisable(GL_SCISSOR_TEST);
        glClearBufferfv(GL_COLOR, 0, Transparent);
        // Depth starts at 1, the far end, and stencil at 0. Without a depth attachment this does
        // nothing.
        glClearBufferfi(GL_DEPTH_STENCIL, 0, 1, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous);
    }

    // Filter and wrap belong to the OpenGL texture while the engine gives them with each use, so
    // they are set again at every binding.
    void BindTexture(const GlUniform& uniform, const UniformValue& value, GLint unit) {
        const GLint filter = value.Filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
        const GLint wrap = value.Wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, Get<GlTexture>(value.Texture).Name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glUniform1i(uniform.Location, unit);
    }

    // Pads the numbers with zeros, so that OpenGL never reads past the end when the engine gives
    // too few. For a vec4 array of 3 that got 4 numbers, the buffer holds 48 floats, of which
    // OpenGL reads 12: the 4 given and 8 zeros. Sixteen floats per element are enough for a 4 x 4
    // matrix, the largest type handled here.
    void SetNumbers(const GlUniform& uniform, std::span<const float> numbers) {
        constexpr size_t LargestElement = 16;
        m_Numbers.assign(numbers.begin(), numbers.end());
        m_Numbers.resize(uniform.Count * LargestElement);
        const float* data = m_Numbers.data();
        switch (uniform.Type) {
        case GL_FLOAT:
        // OpenGL lets a bool be set from floats: 0 is false, anything else true.
        case GL_BOOL:
            return glUniform1fv(uniform.Location, uniform.Count, data);
        case GL_FLOAT_VEC2:
            return glUniform2fv(uniform.Location, uniform.Count, data);
        case GL_FLOAT_VEC3:
            return glUniform3fv(uniform.Location, uniform.Count, data);
        case GL_FLOAT_VEC4:
            return glUniform4fv(uniform.Location, uniform.Count, data);
        case GL_FLOAT_MAT4:
            // GL_FALSE means that the numbers come column by column.
            return glUniformMatrix4fv(uniform.Location, uniform.Count, GL_FALSE, data);
        default:
            return;
        }
    }

    // Closing the context frees whatever is still in it.
    std::unique_ptr<GlContext> m_Context;
    // One table for the three kinds, so a number is unique across them and Release needs no hint
    // of the kind.
    std::unordered_map<DeviceId, std::variant<GlTexture, GlMesh, GlProgram>> m_Resources;
    DeviceId m_LastId = 0;
    GLuint m_Instances = 0;
    GLint m_MaxTextureSize = 0;
    std::vector<uint16_t> m_NarrowIndices;
    std::vector<float> m_Numbers;
};

} // namespace

// Hands the context over to the device. It must already be current, because the device's
// constructor calls OpenGL at once.
void InstallGlDevice(std::unique_ptr<GlContext> context) {
    GraphicsDevice::Install(std::make_unique<GlDevice>(std::move(context)));
}

} // namespace Host
