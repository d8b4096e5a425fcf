#include "platform/render/DrawPass.h"

#include "base/Immortal.h"
#include "platform/engine/Time.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

namespace Engine {
namespace {

constexpr float AlphaClipThreshold = 0.001f;

/// Kept between draws, so that drawing allocates nothing.
struct Scratch {
    const PropertyId ViewProjection = "_ViewProjection";
    const PropertyId TexelSize = "_MainTex_TexelSize";
    const PropertyId AlphaClip = "_AlphaClip";
    const PropertyId GameTime = "_Time";
    const KeywordSet NoKeywords;
    /// The inputs that the renderer itself supplies.
    PropertyBlock Supplied;
    std::vector<UniformValue> Uniforms;
    /// A material's keywords with the global ones, when there are any.
    KeywordSet Merged;
};

Scratch& State() {
    static Base::Immortal<Scratch> s_State;
    return *s_State;
}

const PropertyBlock::Entry* FindInput(const DrawBatch& batch, const Shader& shader, PropertyId id) {
    const PropertyBlock* const blocks[] = {batch.Overrides, batch.Surface.Get(), &Shader::Globals(),
                                           &shader.Defaults()};
    for (const PropertyBlock* block : blocks) {
        if (const auto* entry = block ? block->FindProperty(id) : nullptr) {
            return entry;
        }
    }
    return nullptr;
}

Texture& FindTexture(const DrawBatch& batch, const Shader& shader, PropertyId id) {
    if (id == PropertyId::MainTexture() && batch.MainTexture) {
        return *batch.MainTexture;
    }
    const auto* entry = FindInput(batch, shader, id);
    return entry && entry->Image ? *entry->Image : *Texture::White();
}

UniformValue Resolve(const DrawBatch& batch, const Shader& shader, const ShaderProgram::Input& input) {
    if (input.IsTexture) {
        Texture& texture = FindTexture(batch, shader, input.Id);
        return {{}, texture.OnDevice(), texture.Filter(), texture.Wrap()};
    }
    const auto* entry = State().Supplied.FindProperty(input.Id);
    if (!entry) {
        entry = FindInput(batch, shader, input.Id);
    }
    return entry ? UniformValue{entry->Numbers} : UniformValue{};
}

} // namespace

DrawPass::DrawPass(RenderTexture& target, const Matrix4& viewProjection, DrawStatistics& statistics)
    : m_Target(target), m_ViewProjection(viewProjection), m_Statistics(statistics) {
    if (!m_Device) {
        return;
    }
    m_Device->SetTarget(target.OnDevice());
    Scratch& state = State();
    state.Supplied.SetFloats(state.ViewProjection, {glm::value_ptr(viewProjection), sizeof(Matrix4) / sizeof(float)});
    state.Supplied.SetFloat(state.GameTime, Time::GameTime());
}

void DrawPass::Clear(std::optional<Color> color) {
    if (m_Device) {
        m_Device->Clear(color);
    }
}

void DrawPass::Draw(const DrawBatch& batch, int shaderPass) {
    const auto available = static_cast<uint32_t>(batch.Geometry ? batch.Geometry->Indices().size() : 0);
    if (batch.FirstIndex >= available || batch.IndexCount == 0) {
        return;
    }
    DrawCall call{.FirstIndex = batch.FirstIndex,
                  .IndexCount = std::min(batch.IndexCount, available - batch.FirstIndex),
                  .Instances = batch.Instances.empty() ? std::span(&batch.Model, 1) : batch.Instances};
    if (batch.Clip) {
        call.Scissor = Enclose(*batch.Clip, batch.Model);
    }

    Shader& shader = batch.Surface && batch.Surface->GetShader() ? *batch.Surface->GetShader() : *Shader::Error();
    std::span<ShaderPass> passes = shader.Passes();
    if (shaderPass != AllPasses && !passes.empty()) {
        passes = passes.subspan(std::min<size_t>(shaderPass, passes.size() - 1), 1);
    }
    for (ShaderPass& pass : passes) {
        ++m_Statistics.DrawCalls;
        m_Statistics.Triangles += static_cast<int>(call.IndexCount / 3 * call.Instances.size());
        if (m_Device) {
            Submit(batch, shader, pass, call);
        }
    }
}

void DrawPass::Submit(const DrawBatch& batch, Shader& shader, ShaderPass& pass, DrawCall call) {
    Scratch& state = State();
    const KeywordSet* keywords = batch.Surface ? &batch.Surface->Keywords() : &state.NoKeywords;
    if (!Shader::GlobalKeywords().empty()) {
        state.Merged = *keywords;
        for (const std::string& keyword : Shader::GlobalKeywords()) {
            AddKeyword(state.Merged, keyword);
        }
        keywords = &state.Merged;
    }
    const ShaderProgram* program = shader.Program(pass, *keywords);
    if (!program) {
        program = Shader::Error()->Program(Shader::Error()->Passes().front(), state.NoKeywords);
    }
    if (!program) {
        return;
    }

    const Texture& main = FindTexture(batch, shader, PropertyId::MainTexture());
    const Vector2 size(main.Width(), main.Height());
    state.Supplied.SetVector(state.TexelSize, {1.0f / size, size});
    state.Supplied.SetFloat(state.AlphaClip, batch.AlphaClip ? AlphaClipThreshold : 0);
    state.Uniforms.clear();
    for (const ShaderProgram::Input& input : program->Inputs) {
        state.Uniforms.push_back(Resolve(batch, shader, input));
    }

    call.Program = program->Resource.Id();
    call.Geometry = batch.Geometry->OnDevice();
    call.Uniforms = state.Uniforms;
    call.State = pass.State;
    call.State.Stencil = batch.Stencil.value_or(pass.State.Stencil);
    if (!batch.WritesColor) {
        call.State.ColorMask = 0;
    }
    m_Device->Draw(call);
}

PixelRect DrawPass::Enclose(const Rect& clip, const Matrix4& model) const {
    if (clip.Width <= 0 || clip.Height <= 0) {
        return {};
    }
    const Matrix4 toClipSpace = m_ViewProjection * model;
    Vector2 min(Math::Infinity), max(-Math::Infinity);
    for (Vector2 corner : {clip.Min(), clip.Max(), Vector2(clip.X, clip.YMax()), Vector2(clip.XMax(), clip.Y)}) {
        const Vector4 projected = toClipSpace * Vector4(corner, 0, 1);
        // A corner behind the camera has no place on the screen.
        if (projected.w <= 0) {
            return {0, 0, m_Target.Width(), m_Target.Height()};
        }
        const Vector2 viewport = Vector2(projected) / projected.w * 0.5f + 0.5f;
        min = glm::min(min, viewport);
        max = glm::max(max, viewport);
    }
    const auto toPixel = [](float viewport, int size) { return Math::RoundToInt(Math::Clamp01(viewport) * size); };
    const int x = toPixel(min.x, m_Target.Width()), y = toPixel(min.y, m_Target.Height());
    return {x, y, std::max(0, toPixel(max.x, m_Target.Width()) - x),
            std::max(0, toPixel(max.y, m_Target.Height()) - y)};
}

} // namespace Engine
