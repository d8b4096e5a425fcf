#pragma once

#include "base/Event.h"
#include "platform/render/DrawBatch.h"

#include <span>

namespace Engine {

/// Counted with or without a device.
struct DrawStatistics {
    int Cameras = 0;
    int DrawCalls = 0;
    int Triangles = 0;
    int Blits = 0;
};

/// Draws the frame: the enabled cameras by depth, then the overlay. Main thread only.
class Rendering {
public:
    /// Raised before a frame is drawn, and before a camera renders on request: the last chance to rebuild geometry.
    static inline Base::Event<> BeforeRender;
    /// Raised when a camera has drawn, while its target is still the active one.
    static inline Base::Event<Ref<Camera>> CameraRendered;

    /// Of the frame drawn last, with what was drawn on request since.
    [[nodiscard]] static const DrawStatistics& Statistics();

    /// Fills `destination` (none: the screen) through one pass of the material, or all of them, with `source` as the
    /// main texture. Without a material it copies. The destination becomes the active render texture.
    static void Blit(Ref<Texture> source, Ref<RenderTexture> destination, Ref<Material> material = {}, int pass = -1);
    /// What the screen shows, as a source for Blit. After the drawing of a frame it holds that frame.
    [[nodiscard]] static Ref<RenderTexture> ScreenTexture();
    /// A new texture with what the screen shows; black with no device.
    [[nodiscard]] static Ref<Texture> CaptureScreen();

    /// Has every camera that sees the layer draw the mesh once for each matrix, in one call, in this frame only.
    static void DrawInstanced(Ref<Mesh> mesh, Ref<Material> material, std::span<const Matrix4> matrices,
                              const PropertyBlock& properties = {}, int layer = 0);

    /// While this set holds an enabled camera, the frame is drawn by the set's cameras alone.
    static void AddExclusiveCamera(Ref<Camera> camera);
    static void ClearExclusiveCameras();

    /// The quality preset in force, for content that varies with it.
    [[nodiscard]] static int QualityIndex();
    static void SetQualityIndex(int index);

    /// Joins the frame loop's render phase, once. Cameras, sources and devices see to it.
    static void Start();
    /// For the host, after a frame: shows the screen in the window, if anything was drawn since the last time.
    static void Present();
    /// Camera::Render.
    static void DrawCamera(Camera& camera);
};

} // namespace Engine
