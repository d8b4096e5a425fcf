#pragma once

#include "platform/render/GraphicsDevice.h"
#include "platform/render/Rendering.h"

#include <vector>

namespace Engine {

/// Turns batches into device calls on one target, and counts them. With no device it only counts.
class DrawPass {
public:
    static constexpr int AllPasses = -1;

    DrawPass(RenderTexture& target, const Matrix4& viewProjection, DrawStatistics& statistics);

    void Clear(std::optional<Color> color);
    void Draw(const DrawBatch& batch, int shaderPass = AllPasses);

private:
    void Submit(const DrawBatch& batch, Shader& shader, ShaderPass& pass, DrawCall call);
    [[nodiscard]] PixelRect Enclose(const Rect& clip, const Matrix4& model) const;

    GraphicsDevice* m_Device = GraphicsDevice::Current();
    RenderTexture& m_Target;
    Matrix4 m_ViewProjection;
    DrawStatistics& m_Statistics;
};

} // namespace Engine
