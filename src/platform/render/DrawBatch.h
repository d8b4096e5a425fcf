#pragma once

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <optional>
#include <span>
#include <vector>

namespace Engine {

class Camera;

/// Triangles that are drawn with one call for each pass of the material.
struct DrawBatch {
    static constexpr uint32_t AllIndices = ~0u;

    Ref<Mesh> Geometry;
    uint32_t FirstIndex = 0;
    uint32_t IndexCount = AllIndices;
    /// None draws as Shader::Error.
    Ref<Material> Surface;
    /// When there is one, it takes the place of the material's main texture.
    Ref<Texture> MainTexture;
    /// To world space; in the overlay, to screen pixels.
    Matrix4 Model{1};
    /// In the mesh's own space. Nothing is drawn outside the screen rectangle that encloses it.
    std::optional<Rect> Clip;
    /// When there is one, it takes the place of the shader's.
    std::optional<StencilState> Stencil;
    /// False for a mask that only writes the stencil.
    bool WritesColor = true;
    /// Leaves out transparent pixels, so that a mask takes the shape of its picture.
    bool AlphaClip = false;

    /// Batches draw by sorting order, then by queue, then from far to near, then as they were added.
    int SortingOrder = 0;
    /// The material's when none is given. A canvas gives one, so that its batches stay in their order.
    std::optional<int> Queue;

    /// These two must last until the drawing is done. With instances, Model serves for sorting and clipping only.
    const PropertyBlock* Overrides = nullptr;
    std::span<const Matrix4> Instances;
};

/// Something that draws: a canvas, a renderer. It is asked from SetDrawing(true) until SetDrawing(false) or its end,
/// in the order in which sources began to draw.
class DrawSource {
public:
    DrawSource() = default;
    DrawSource(const DrawSource&) = delete;
    DrawSource& operator=(const DrawSource&) = delete;

    /// Appends what `camera` sees of it (see Camera::SeesLayer), or, with no camera, what it shows in the overlay that
    /// is drawn after all cameras. It must not start or stop any source.
    virtual void CollectBatches(const Camera* camera, std::vector<DrawBatch>& batches) = 0;

protected:
    ~DrawSource() { SetDrawing(false); }
    void SetDrawing(bool drawing);

private:
    bool m_Drawing = false;
};

} // namespace Engine
