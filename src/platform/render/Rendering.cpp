/*
 * Draws each frame into an offscreen screen texture, which Present later hands to the device.
 * DrawFrame raises BeforeRender, clears the screen texture, draws the chosen cameras by depth and
 * then the overlay. Each view goes through the same two steps: Collect fills the shared batch list
 * from sources and queued instanced draws, and DrawSorted orders and draws it. Because that list
 * lives in the one shared state and is refilled for each view, a view has to be drawn completely
 * before the next is collected.
 */
#include "platform/render/Rendering.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/render/BuiltinShaders.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawPass.h"
#include "platform/render/Light.h"

#include <algorithm>
#include <fmt/format.h>
#include <glm/ext/matrix_clip_space.hpp>

namespace Engine {
namespace {

constexpr int ScreenDepthBits = 24;
/// How far overlay geometry may stand out of the screen's plane, in pixels.
constexpr float OverlayDepth = 100000;

// The defaulted comparison goes through the fields in the order they are declared, so moving a
// field changes what draws first.
struct SortKey {
    int SortingOrder;
    int Queue;
    float Nearness;
    // Position in Batches. It also makes each key unique, so batches that tie elsewhere keep the
    // order of collection although std::sort is not stable.
    uint32_t Index;

    auto operator<=>(const SortKey&) const = default;
};

struct InstancedDraw {
    Ref<Mesh> Geometry;
    Ref<Material> Surface;
    std::vector<Matrix4> Matrices;
    PropertyBlock Properties;
    int Layer;
    int32_t Frame;
};

struct RendererState {
    // Not owned. A source has to leave through SetDrawing(false) before it dies, since Collect
    // calls through these pointers.
    std::vector<DrawSource*> Sources;
    std::vector<InstancedDraw> Instanced;
    std::vector<Ref<Camera>> ExclusiveCameras;
    Ref<RenderTexture> ScreenTarget;
    Ref<Mesh> FullQuad;
    Ref<Material> Copy;
    DrawStatistics Statistics;
    int QualityIndex = 0;
    bool Started = false;
    bool Preparing = false;
    bool NeedsPresenting = false;

    // Kept between frames, so that drawing allocates nothing.
    std::vector<Ref<Camera>> Cameras;
    std::vector<DrawBatch> Batches;
    std::vector<SortKey> Order;
};

RendererState& State() {
    static Base::Immortal<RendererState> s_State;
    return *s_State;
}

// An entry lives for the frame number it was queued in: one from frame 7 goes as soon as the count
// reads 8. DrawInstanced calls this too, so old entries cannot pile up between draws.
void DropStaleInstances() {
    std::erase_if(State().Instanced, [](const InstancedDraw& draw) { return draw.Frame != Time::FrameCount(); });
}

void Prepare() {
    // A BeforeRender handler may itself render a camera, which leads back here. The nested call
    // returns at once instead of raising the event without end, and its camera still draws.
    if (std::exchange(State().Preparing, true)) {
        return;
    }
    RaiseLogged(Rendering::BeforeRender);
    State().Preparing = false;
    DropStaleInstances();
}

void Collect(const Camera* camera) {
    RendererState& state = State();
    state.Batches.clear();
    // By index, with the size read anew each round, because a source that starts drawing during
    // the loop can make the vector reallocate.
    for (size_t i = 0; i < state.Sources.size(); ++i) {
        LogExceptions([&] { state.Sources[i]->CollectBatches(camera, state.Batches); });
    }
    for (const InstancedDraw& draw : state.Instanced) {
        // The overlay passes no camera and so gets no instanced draws.
        if (camera && camera->SeesLayer(draw.Layer)) {
            // One batch stands for all the matrices. Its Model, taken from the first, decides
            // where the whole call sorts. Overrides points into the Instanced entry, which must
            // stay in place until the batch is drawn.
            state.Batches.push_back({.Geometry = draw.Geometry,
                                     .Surface = draw.Surface,
                                     .Model = draw.Matrices.front(),
                                     .Overrides = &draw.Properties,
                                     .Instances = draw.Matrices});
        }
    }
}

/// Draws what was collected. `view` is null for the overlay, where distance plays no part.
void DrawSorted(DrawPass& pass, const Matrix4* view) {
    RendererState& state = State();
    state.Order.clear();
    for (const DrawBatch& batch : state.Batches) {
        const int queue = batch.Queue.value_or(batch.Surface ? batch.Surface->Queue() : RenderQueue::Opaque);
        // Column 3 of the model matrix is its translation, so the batch's origin is measured, not
        // its nearest point.
        const float distance = view ? (*view * batch.Model[3]).z : 0;
        // Negated so that larger view depths sort first: depth 10 becomes -10 and draws before
        // depth 3, which becomes -3. A NaN would break the strict ordering std::sort relies on, so
        // it counts as 0.
        state.Order.push_back(
            {batch.SortingOrder, queue, std::isnan(distance) ? 0 : -distance, uint32_t(state.Order.size())});
    }
    std::sort(state.Order.begin(), state.Order.end());
    for (const SortKey& key : state.Order) {
        LogExceptions([&] { pass.Draw(state.Batches[key.Index]); });
    }
}

void DrawView(const Camera& camera, RenderTexture& target) {
    Light::Apply();
    Collect(&camera);
    const Matrix4 view = camera.WorldToCameraMatrix();
    DrawPass pass(target, camera.ProjectionMatrix() * view, State().Statistics);
    if (camera.Clear != CameraClear::Nothing) {
        pass.Clear(camera.Clear == CameraClear::Color ? std::optional(camera.BackgroundColor) : std::nullopt);
    }
    DrawSorted(pass, &view);
}

// Draws by way of a temporary texture. The target's picture is copied in first, so a camera that
// clears nothing still draws over what was there, and the result is copied back.
void DrawViewIndirectly(const Camera& camera, RenderTexture& target) {
    const auto scratch = RenderTexture::GetTemporary(target.Width(), target.Height(), ScreenDepthBits);
    const Base::ScopeExit release([&] { RenderTexture::ReleaseTemporary(scratch); });
    Rendering::Blit(&target, scratch);
    // Comes after the copy and passes no colour, so the copied picture stays.
    DrawPass(*scratch, Matrix4(1), State().Statistics).Clear(std::nullopt);
    DrawView(camera, *scratch);
    Rendering::Blit(scratch, &target);
}

void DrawOneCamera(Camera& camera) {
    const Base::ScopeExit restore([active = RenderTexture::Active()] { RenderTexture::SetActive(active); });
    RenderTexture& target = camera.TargetTexture ? *camera.TargetTexture : *Rendering::ScreenTexture();
    ++State().Statistics.Cameras;
    camera.ForceIntoRenderTexture ? DrawViewIndirectly(camera, target) : DrawView(camera, target);
    // Set to the camera's own texture, which is null for the screen, and not to `target`. The
    // final Blit of the indirect path would otherwise leave the screen texture active for the
    // handlers.
    RenderTexture::SetActive(camera.TargetTexture);
    RaiseLogged(Rendering::CameraRendered, Ref(&camera));
}

void DrawOverlay() {
    Collect(nullptr);
    RenderTexture& screen = *Rendering::ScreenTexture();
    const Vector2 size(screen.Width(), screen.Height());
    // One unit is one pixel, with the origin at the lower left: on a screen 1920 wide, x = 960
    // lands in the middle.
    DrawPass pass(screen, glm::orthoLH_NO(0.0f, size.x, 0.0f, size.y, -OverlayDepth, OverlayDepth), State().Statistics);
    pass.Clear(std::nullopt);
    DrawSorted(pass, nullptr);
}

/// The cameras of this frame, by depth; those of equal depth keep their order.
void ChooseCameras() {
    RendererState& state = State();
    const auto runs = [](const Ref<Camera>& camera) { return camera && camera->IsActiveAndEnabled(); };
    const auto shallower = [](const Ref<Camera>& a, const Ref<Camera>& b) { return a->Depth < b->Depth; };
    state.Cameras.clear();
    // Exclusive cameras take over only while at least one of them runs; a set of disabled ones
    // leaves the choice to all cameras.
    for (const auto& camera :
         std::ranges::any_of(state.ExclusiveCameras, runs) ? state.ExclusiveCameras : Camera::All()) {
        if (runs(camera)) {
            // upper_bound inserts behind equal depths: A, B and C with depths 0, 1 and 0 end up as
            // A, C, B.
            state.Cameras.insert(std::upper_bound(state.Cameras.begin(), state.Cameras.end(), camera, shallower),
                                 camera);
        }
    }
}

void DrawFrame() {
    RendererState& state = State();
    // Reset ahead of Prepare, so that what BeforeRender handlers draw counts towards this frame.
    state.Statistics = {};
    Prepare();
    DrawPass(*Rendering::ScreenTexture(), Matrix4(1), state.Statistics).Clear(Color::Black());
    // Chosen after BeforeRender, so cameras enabled or disabled by its handlers are taken into
    // account.
    ChooseCameras();
    for (const Ref<Camera>& camera : state.Cameras) {
        // A handler run for an earlier camera may have destroyed this one since the list was made.
        if (camera) {
            LogExceptions([&] { DrawOneCamera(*camera); });
        }
    }
    DrawOverlay();
    RenderTexture::SetActive(nullptr);
    RenderTexture::TrimTemporaries();
    state.NeedsPresenting = true;
}

Ref<Mesh> FullQuad() {
    Ref<Mesh>& quad = State().FullQuad;
    if (!quad) {
        // From -1 to 1 on both axes, which fills clip space under the identity matrix that Blit
        // draws with.
        quad = Mesh::CreateQuad({-1, -1, 2, 2});
    }
    return quad;
}

Ref<Material> CopyMaterial() {
    Ref<Material>& material = State().Copy;
    if (!material) {
        material = Material::Create(Shader::Find(BuiltinShaders::CopyName));
    }
    return material;
}

} // namespace

void DrawSource::SetDrawing(bool drawing) {
    // A repeated call changes nothing, so a source is listed once at most. Switching off and on
    // again moves it to the end, behind others with equal sort keys.
    if (std::exchange(m_Drawing, drawing) == drawing) {
        return;
    }
    Rendering::Start();
    if (drawing) {
        State().Sources.push_back(this);
    } else {
        std::erase(State().Sources, this);
    }
}

const DrawStatistics& Rendering::Statistics() {
    return State().Statistics;
}

void Rendering::Blit(Ref<Texture> source, Ref<RenderTexture> destination, Ref<Material> material, int pass) {
    if (!material) {
        material = CopyMaterial();
    }
    // For a shader with two passes, -1, 0 and 1 are valid. std::ssize is signed; compared with an
    // unsigned size, -1 would become huge and be refused.
    if (const auto shader = material->GetShader(); shader && (pass < -1 || pass >= std::ssize(shader->Passes()))) {
        throw Base::ArgumentOutOfRangeException(fmt::format("The shader '{}' has no pass {}.", shader->Name(), pass));
    }
    const Ref<RenderTexture> target = destination ? destination : ScreenTexture();
    // Tested on the resolved target, which also catches the screen texture being blitted to a null
    // destination.
    if (source == target) {
        throw Base::ArgumentException("A texture cannot be blitted onto itself.");
    }

    ++State().Statistics.Blits;
    DrawPass(*target, Matrix4(1), State().Statistics)
        .Draw({.Geometry = FullQuad(), .Surface = material, .MainTexture = source}, pass);
    RenderTexture::SetActive(destination);
}

Ref<RenderTexture> Rendering::ScreenTexture() {
    Ref<RenderTexture>& screen = State().ScreenTarget;
    // A change of screen size destroys the old texture along with its picture, so fetch it anew
    // rather than keeping a reference across frames.
    if (!screen || screen->Width() != Screen::Width() || screen->Height() != Screen::Height()) {
        DestroyImmediate(screen);
        screen = RenderTexture::Create(Screen::Width(), Screen::Height(), ScreenDepthBits);
        screen->SetName("Screen");
    }
    return screen;
}

Ref<Texture> Rendering::CaptureScreen() {
    const Base::ScopeExit restore([active = RenderTexture::Active()] { RenderTexture::SetActive(active); });
    RenderTexture::SetActive(nullptr);
    const auto picture = Texture::Create(Screen::Width(), Screen::Height());
    picture->ReadPixels(Rect::FromMinMax({}, Screen::Size()));
    // A display shows no transparency.
    const std::span<uint8_t> pixels = picture->EditRawPixels();
    for (size_t alpha = offsetof(Color32, A); alpha < pixels.size(); alpha += sizeof(Color32)) {
        pixels[alpha] = 0xFF;
    }
    return picture;
}

void Rendering::DrawInstanced(Ref<Mesh> mesh, Ref<Material> material, std::span<const Matrix4> matrices,
                              const PropertyBlock& properties, int layer) {
    Start();
    DropStaleInstances();
    // Collect reads the first matrix, so an empty set must not be queued. The matrices are copied,
    // and the caller's span may end after the call.
    if (!matrices.empty()) {
        State().Instanced.push_back(
            {mesh, material, {matrices.begin(), matrices.end()}, properties, layer, Time::FrameCount()});
    }
}

void Rendering::AddExclusiveCamera(Ref<Camera> camera) {
    // Prevents duplicates; adding a camera again moves it behind others of equal depth.
    std::erase(State().ExclusiveCameras, camera);
    State().ExclusiveCameras.push_back(camera);
}

void Rendering::ClearExclusiveCameras() {
    State().ExclusiveCameras.clear();
}

int Rendering::QualityIndex() {
    return State().QualityIndex;
}

void Rendering::SetQualityIndex(int index) {
    State().QualityIndex = index;
}

void Rendering::Start() {
    if (!std::exchange(State().Started, true)) {
        FrameLoop::On(Phase::Render).Add(&DrawFrame);
    }
}

void Rendering::Present() {
    GraphicsDevice* device = GraphicsDevice::Current();
    // The flag is tested first and therefore cleared even without a device, so that frame is not
    // presented later.
    if (std::exchange(State().NeedsPresenting, false) && device && State().ScreenTarget) {
        device->Present(State().ScreenTarget->OnDevice());
    }
}

void Rendering::DrawCamera(Camera& camera) {
    // Unlike DrawFrame, this neither resets the statistics nor catches what the camera's drawing
    // throws.
    Prepare();
    DrawOneCamera(camera);
}

} // namespace Engine
