/*
 * Checks the engine's rendering layer through its public calls: cameras, visibility, materials,
 * textures, sprites, meshes and shader source. The tests share a fixture that spawns components,
 * advances frames with `Step`, and collects events and logged errors, so what a frame decides is
 * read only after stepping. Image tests build their input by encoding small textures and then
 * cutting or altering the bytes. One helper measures allocations, so that a refusal can be judged
 * by the memory it asked for as well as by its result.
 */
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Rendering.h"
#include "platform/render/Sprite.h"
#include "support/engine/EngineTest.h"

#include <array>
#include <atomic>
#include <functional>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define KVN_SEES_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The nested test is needed because a preprocessor without `__has_feature` could not parse the
// call, even behind a `defined` check in the same condition.
#define KVN_SEES_ALLOCATIONS 1
#endif
#endif
#ifdef KVN_SEES_ALLOCATIONS
#include <sanitizer/allocator_interface.h>
#endif

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

using Render = Testing::EngineTest;

/// The largest single allocation made while `run` runs, where the build can see them (under the address sanitizer);
/// nothing elsewhere.
std::optional<size_t> LargestAllocationIn(const std::function<void()>& run) {
#ifdef KVN_SEES_ALLOCATIONS
    // These are static because the hooks are plain function pointers and cannot capture, and
    // because installed hooks stay for the life of the process. The flag limits counting to the
    // time `run` is active.
    static std::atomic<bool> s_Watching = false;
    static std::atomic<size_t> s_Largest = 0;
    [[maybe_unused]] static const bool s_Installed = [] {
        return __sanitizer_install_malloc_and_free_hooks(
                   [](const volatile void*, size_t size) {
                       if (s_Watching) {
                           // An atomic maximum: a failed exchange reloads `seen`, and the loop
                           // ends once the stored value is at least `size`. If 300 competes with
                           // another thread that has just stored 400, `seen` becomes 400 and 300
                           // is dropped.
                           for (size_t seen = s_Largest; size > seen && !s_Largest.compare_exchange_weak(seen, size);) {
                           }
                       }
                   },
                   [](const volatile void*) {}) != 0;
    }();
    s_Largest = 0;
    s_Watching = true;
    run();
    s_Watching = false;
    return s_Installed ? std::optional(s_Largest.load()) : std::nullopt;
#else
    run();
    return std::nullopt;
#endif
}

// Distance lets one tolerance cover the rounding in all three coordinates.
float Gap(Vector3 a, Vector3 b) {
    return glm::distance(a, b);
}

TEST_F(Render, CamerasMapBetweenWorldScreenAndRays) {
    Screen::Configure({.Width = 200, .Height = 100});
    const auto camera = Spawn<Camera>();
    camera->FieldOfView = 90;
    camera->GetTransform()->SetPosition({0, 10, 0});
    camera->GetTransform()->SetLocalEulerAngles({90, 0, 0});

    // The camera looks straight down from height 10 at a screen twice as wide as high. With a 90
    // degree field of view it sees 10 units up and, at aspect 2, 20 across, so the top right pixel
    // meets the ground at (20, 0, 10). The orthographic view spans half that, whatever the depth.
    for (const auto& [orthographic, corner] :
         {std::pair(false, Vector3(20, 0, 10)), std::pair(true, Vector3(10, 0, 5))}) {
        camera->Orthographic = orthographic;
        EXPECT_LT(Gap(camera->WorldToScreenPoint(corner), {200, 100, 10}), 0.01f);
        EXPECT_LT(Gap(camera->ScreenToWorldPoint({200, 100, 10}), corner), 0.01f);
        const Ray ray = camera->ScreenPointToRay({200, 100});
        EXPECT_LT(Gap(ray.PointAt(Plane().Raycast(ray).value()), corner), 0.01f);
        // The point lies above a camera that faces down, so it is behind the view and its depth is
        // negative.
        EXPECT_LT(camera->WorldToViewportPoint({0, 20, 0}).z, 0);
    }
}

TEST_F(Render, ExclusiveCamerasDrawAloneWhileOneIsEnabled) {
    const auto main = Spawn<Camera>(), video = Spawn<Camera>();
    main->IsMain = true;
    std::vector<Ref<Camera>> drawn;
    Listen(Rendering::CameraRendered, [&](Ref<Camera> camera) { drawn.push_back(camera); });
    Rendering::AddExclusiveCamera(video);
    Step();
    video->SetEnabled(false);
    Step();
    // One entry per step: `video` alone in the first, then `main`, since a disabled exclusive
    // camera no longer holds the others back.
    EXPECT_THAT(drawn, ElementsAre(video, main));

    EXPECT_EQ(Camera::Main(), main);
    main->SetEnabled(false);
    EXPECT_FALSE(Camera::Main());
}

TEST_F(Render, RenderersOutOfViewAreNotDrawnAndTheirObjectsAreTold) {
    struct Watcher : Component {
        void OnVisibilityChanged(bool visible) override { Changes.push_back(visible); }
        std::vector<bool> Changes;
    };
    Spawn<Camera>();
    const auto watcher = Spawn<Watcher>();
    watcher->GetSceneObject()->AddComponent<MeshFilter>()->SharedMesh = Mesh::CreateQuad({-1, -1, 2, 2});
    watcher->GetSceneObject()->AddComponent<MeshRenderer>();
    watcher->GetTransform()->SetPosition({0, 0, 5});
    Step(2);
    EXPECT_EQ(Rendering::Statistics().Triangles, 2);

    // Far above the view at the same depth, so only the frustum test can reject it.
    watcher->GetTransform()->SetPosition({0, 50, 5});
    Step(2);
    EXPECT_EQ(Rendering::Statistics().DrawCalls, 0);
    EXPECT_THAT(watcher->Changes, ElementsAre(true, false));
}

TEST_F(Render, AnInstanceMaterialIsOneCopyThatDiesWithItsRenderer) {
    const auto renderer = Spawn<MeshRenderer>();
    renderer->SetSharedMaterial(Material::DefaultUI());
    const auto own = renderer->InstanceMaterial();
    own->SetMainColor(Color::Red());
    EXPECT_EQ(renderer->InstanceMaterial(), own);
    // The shared material must stay white, or tinting one renderer would tint whatever else uses
    // it.
    EXPECT_EQ(Material::DefaultUI()->MainColor(), Color::White());

    Destroy(renderer);
    Step(2);
    EXPECT_FALSE(own);
}

TEST_F(Render, ImagesSurviveEncodingAndDamagedOnesChangeNothing) {
    const auto texture = Texture::Create(16, 16);
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 8; ++y) {
            texture->SetPixel(x, y, {200, 10, 10, 128});
        }
    }
    const Base::Bytes png = texture->EncodePng();
    // PNG is lossless, so pixels must match exactly, alpha included. JPEG is lossy and has no
    // alpha, hence a tolerance on one channel below.
    EXPECT_EQ(Texture::Decode(png)->GetPixels(), texture->GetPixels());
    EXPECT_NEAR(Texture::Decode(texture->EncodeJpeg())->GetPixel(8, 2).R, 200, 12);

    // Loading into an existing texture reports failure by its result and keeps the old pixels,
    // whereas `Decode` has no texture to fall back on and throws.
    EXPECT_FALSE(texture->LoadImage(Base::ByteView(png).first(png.size() / 2)));
    EXPECT_EQ(texture->GetPixel(0, 0).R, 200);
    EXPECT_THROW((void)Texture::Decode({}), Base::InvalidDataException);
    EXPECT_THROW((void)Texture::Create(0, 4), Base::ArgumentOutOfRangeException);
}

TEST_F(Render, APngWhoseChunkClaimsMoreThanItHoldsIsRefusedWithoutAskingForThatMemory) {
    const Base::Bytes png = Texture::Create(4, 4)->EncodePng();
    // Each chunk between the header and the end in turn, its length made to claim 2 GB: the decoder would make room
    // for it first, so a file of a few bytes from anywhere would ask for that much.
    size_t chunks = 0;
    // Starts at 33, past the 8 byte signature and the header chunk: 13 bytes of data plus 12 for
    // length, type and checksum. The end chunk is exactly 12 bytes, so `at + 12` equals the size
    // there and the loop stops before it.
    for (size_t at = 8 + 12 + 13; at + 12 < png.size(); ++chunks) {
        const size_t length =
            size_t{png[at]} << 24 | size_t{png[at + 1]} << 16 | size_t{png[at + 2]} << 8 | png[at + 3];
        Base::Bytes claiming = png;
        for (size_t i = 0; i < 4; ++i) {
            claiming[at + i] = std::array<uint8_t, 4>{0x7E, 0x00, 0xF1, 0x12}[i];
        }
        SCOPED_TRACE(std::string(png.begin() + at + 4, png.begin() + at + 8));
        const std::optional<size_t> largest = LargestAllocationIn([&] {
            EXPECT_THROW((void)Texture::Decode(claiming), Base::InvalidDataException);
            // Reading a pixel forces the postponed decode, which yields transparency instead of
            // throwing.
            EXPECT_EQ(Texture::DecodeWhenUsed(claiming)->GetPixel(0, 0), (Color32{0, 0, 0, 0}));
        });
        // Where allocations cannot be seen the value counts as 0 and this passes, leaving the two
        // checks above to do the work.
        EXPECT_LT(largest.value_or(0), size_t{1} << 20);
        // Advances by the true length read from `png`, not the claimed one.
        at += 12 + length;
    }
    // Guards against a loop that never ran and so proved nothing.
    EXPECT_GE(chunks, 1U);
}

TEST_F(Render, ImagesDecodedWhenUsedKeepTheirSizeAndPixelsAndADamagedOneIsLeftTransparent) {
    const auto texture = Texture::Create(16, 8);
    texture->SetPixel(3, 2, {200, 10, 10, 128});
    const Base::Bytes png = texture->EncodePng();

    const auto later = Texture::DecodeWhenUsed(png);
    EXPECT_EQ(later->Width(), 16);
    EXPECT_EQ(later->Height(), 8);
    EXPECT_EQ(later->GetPixels(), texture->GetPixels());
    EXPECT_EQ(Base::Bytes(later->RawPixels().begin(), later->RawPixels().end()),
              Base::Bytes(texture->RawPixels().begin(), texture->RawPixels().end()));
    const auto edited = Texture::DecodeWhenUsed(png);
    // Writing must decode first, or the pixel already stored at (3, 2) would be lost.
    edited->SetPixel(0, 0, {1, 2, 3, 4});
    EXPECT_EQ(edited->GetPixel(3, 2).R, 200);
    EXPECT_EQ(edited->GetPixel(0, 0).B, 3);
    const auto resized = Texture::DecodeWhenUsed(png);
    resized->Resize(4, 4);
    EXPECT_EQ(resized->GetPixel(3, 3).A, 0);
    EXPECT_TRUE(Texture::DecodeWhenUsed(png)->LoadImage(texture->EncodeJpeg()));
    // Has to come before the damaged image below, which logs an error on purpose.
    EXPECT_THAT(Errors(), ::testing::IsEmpty());

    const auto damaged = Texture::DecodeWhenUsed(Base::ByteView(png).first(png.size() / 2));
    // Named before the first pixel is read, because that read finds the damage and puts the name
    // in the message. The size is already known from the intact header.
    damaged->SetName("Torn");
    EXPECT_EQ(damaged->Width(), 16);
    EXPECT_EQ(damaged->GetPixel(3, 2), (Color32{0, 0, 0, 0}));
    EXPECT_TRUE(Logged(LogType::Error, "'Torn' is damaged"));
    // Eight bytes hold just the signature, so there is no size to read and creation itself fails.
    EXPECT_THROW((void)Texture::DecodeWhenUsed(Base::ByteView(png).first(8)), Base::InvalidDataException);
}

TEST_F(Render, TemporariesAreReusedByShapeAndExpire) {
    const auto first = RenderTexture::GetTemporary(8, 8), kept = RenderTexture::GetTemporary(8, 8);
    EXPECT_NE(first, kept);
    RenderTexture::ReleaseTemporary(first);
    // Asked while `first` is free, so the differing depth alone keeps it from being handed out.
    EXPECT_NE(RenderTexture::GetTemporary(8, 8, 24), first);
    EXPECT_EQ(RenderTexture::GetTemporary(8, 8), first);
    RenderTexture::ReleaseTemporary(first);
    Step(30);
    EXPECT_FALSE(first);
    // Never released, so the 30 frames that expire `first` do not touch it.
    EXPECT_TRUE(kept);
}

TEST_F(Render, APackedSpriteAsksOnceForItsAtlasAndBindsWhenItComes) {
    std::vector<SpriteAtlas::Receiver> requests;
    int registrations = 0;
    Listen(SpriteAtlas::Requested, [&](const std::string&, const SpriteAtlas::Receiver& r) { requests.push_back(r); });
    Listen(SpriteAtlas::Registered, [&](Ref<SpriteAtlas>) { ++registrations; });
    const auto coin = Sprite::CreatePacked("coin", "Icons", {4, 4}, {}, 100, {1, 0, 1, 2});
    EXPECT_FALSE(coin->GetTexture());
    EXPECT_FALSE(coin->GetTexture());
    // Stops the test here on failure, since `requests.front()` below needs an element.
    ASSERT_EQ(requests.size(), 1u);

    const auto packed = Sprite::Create(Texture::Create(8, 8), {4, 0, 4, 4});
    // The atlas is searched by sprite name, so this must match the name `coin` was created with.
    packed->SetName("coin");
    requests.front()(SpriteAtlas::Create("Icons", {packed}));
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(coin->GetTexture(), packed->GetTexture());
    // The packed area starts at x 4 and is 4 wide in an 8 pixel texture; the border takes 1 left,
    // 1 right and 2 from the top. That gives 5/8, 0, 7/8 and 2/8, with the border coming from
    // `coin`, not `packed`.
    EXPECT_EQ(coin->InnerUV(), Vector4(0.625f, 0, 0.875f, 0.25f));

    const auto gem = Sprite::CreatePacked("gem", "Icons", {4, 4});
    EXPECT_FALSE(gem->GetTexture());
    EXPECT_FALSE(gem->GetTexture());
    // Two reads, one message: a missing sprite is reported once.
    EXPECT_THAT(Errors(), ElementsAre("The sprite 'gem' is missing from the atlas 'Icons'."));
}

TEST_F(Render, CombiningMovesVerticesAndRenumbersIndices) {
    const auto quad = Mesh::CreateQuad({0, 0, 1, 1}), whole = Mesh::Create();
    quad->SetUVs(1, std::vector(4, Vector4(0, 1, 0, 0)));
    // The empty placement in the middle must add nothing and not shift the numbering. The second
    // copy is doubled, then moved by 5, so its far corner goes from (1, 1) to (7, 2).
    const MeshPlacement parts[] = {{quad}, {}, {quad, Math::Compose({5, 0, 0}, Quaternion(1, 0, 0, 0), Vector3(2))}};
    whole->Combine(parts);
    EXPECT_EQ(whole->GetBounds().Max(), Vector3(7, 2, 0));
    // The first quad fills indices 0 to 5, so entry 6 opens the second copy: its index 0 plus the
    // 4 vertices before it.
    EXPECT_EQ(whole->Indices()[6], 4u);
    EXPECT_EQ(whole->Vertices()[7].UV1.y, 1);

    // Four vertices allow indices 0 to 3. The refusal must leave the earlier 8 vertices in place.
    EXPECT_THROW(whole->Set(quad->Vertices(), std::array{0u, 1u, 4u}), Base::ArgumentException);
    EXPECT_EQ(whole->VertexCount(), 8);
}

TEST_F(Render, FaultyShaderSourceSaysWhatIsWrong) {
    // Lines count from 1 at the start of the source, and each expected text is only a fragment of
    // the full message.
    const std::pair<const char*, const char*> cases[] = {
        {"@pass\n@fragment\nx", "no @shader"},
        {"@shader A\n@pass", "lacks a @pass or a @fragment"},
        {"@shader A\n@blend One One", "line 2: This belongs after a @pass"},
        {"@shader A\n@pass\n@blend One Two", "line 3: 'Two' is none of"},
        {"@shader A\n@pass\n@stencil Equal Keep 300", "line 3"},
        {"@shader A\nvoid main() {}", "line 2: Code must follow"},
        {"@shader A\n@glow", "no directive @glow"},
    };
    for (const auto& [source, message] : cases) {
        EXPECT_THAT([&] { (void)Shader::Create(source); }, ThrowsMessage<Base::FormatException>(HasSubstr(message)));
    }
}

} // namespace
