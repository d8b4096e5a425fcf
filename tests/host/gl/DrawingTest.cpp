#include "base/ScopeExit.h"
#include "host/gl/GlDevice.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"
#include "platform/render/Rendering.h"
#include "platform/render/Sprite.h"
#include "support/assets/Assets.h"
#include "support/draw/DrawTest.h"
#include "support/main/Process.h"

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Testing::IsColor;
using ::testing::IsEmpty;

namespace {

struct Overlay : DrawSource {
    Overlay() { SetDrawing(true); }
    virtual ~Overlay() = default;

    void CollectBatches(const Camera* camera, std::vector<DrawBatch>& batches) override {
        if (!camera) {
            batches.insert(batches.end(), Batches.begin(), Batches.end());
        }
    }

    std::vector<DrawBatch> Batches;
};

class Drawing : public Testing::DrawTest {
protected:
    Drawing() : DrawTest(100, 100) {}

    static Ref<Material> Paint(Color color, std::string_view shader = Shader::DefaultUIName) {
        const auto material = Material::Create(Shader::Find(shader));
        material->SetMainColor(color);
        return material;
    }

    /// Sees the plane z = 0 with one unit to the pixel.
    static Ref<Camera> PixelCamera() {
        const auto camera = Spawn<Camera>();
        camera->Orthographic = true;
        camera->OrthographicSize = 50;
        camera->BackgroundColor = Color::Blue();
        camera->GetTransform()->SetPosition({50, 50, -10});
        return camera;
    }

    static Ref<MeshRenderer> Quad(const Rect& area, Ref<Material> material, float z = 0) {
        const auto renderer = Spawn<MeshRenderer>();
        renderer->GetSceneObject()->AddComponent<MeshFilter>()->SharedMesh = Mesh::CreateQuad(area);
        renderer->SetSharedMaterial(material);
        renderer->GetTransform()->SetPosition({0, 0, z});
        return renderer;
    }

    DrawBatch& Add(const Rect& area, Ref<Material> material) {
        return m_Overlay.Batches.emplace_back(DrawBatch{.Geometry = Mesh::CreateQuad(area), .Surface = material});
    }

    Overlay m_Overlay;
};

TEST_F(Drawing, TexturesOfEveryFormatShowUprightAndFollowChanges) {
    for (auto format : {PixelFormat::RGBA8, PixelFormat::RGB565, PixelFormat::RGBA4, PixelFormat::Alpha8}) {
        SCOPED_TRACE(static_cast<int>(format));
        const int rest = format == PixelFormat::Alpha8 ? 255 : 0;
        const auto texture = Texture::Create(3, 2, format);
        texture->SetFilter(TextureFilter::Point);
        texture->SetPixel(0, 1, {255, 0, 0, 255});
        m_Overlay.Batches.clear();
        Add({0, 0, 100, 100}, Material::DefaultUI()).MainTexture = texture;
        Step();
        EXPECT_THAT(PixelAt(10, 90), IsColor(255, rest, rest));
        EXPECT_THAT(PixelAt(10, 10), IsColor(0, 0, 0));

        texture->SetPixel(0, 0, {0, 255, 0, 255});
        Step();
        EXPECT_THAT(PixelAt(10, 10), IsColor(rest, 255, rest));
    }
}

TEST_F(Drawing, ClipsToRectanglesAndToStencilShapes) {
    DrawBatch& clipped = Add({0, 0, 40, 40}, Paint(Color::Red()));
    clipped.Model = Math::Compose({0, 50, 0}, Quaternion(1, 0, 0, 0), Vector3(1));
    clipped.Clip = Rect{10, 10, 20, 10};

    const auto leftHalf = Texture::Create(2, 1);
    leftHalf->SetFilter(TextureFilter::Point);
    leftHalf->SetPixel(0, 0, {255, 255, 255, 255});
    DrawBatch& mask = Add({50, 0, 40, 40}, Material::DefaultUI());
    mask.MainTexture = leftHalf;
    mask.Stencil = {Comparison::Always, StencilAction::Replace, 1};
    mask.WritesColor = false;
    mask.AlphaClip = true;
    Add({0, 0, 100, 20}, Paint(Color::Green())).Stencil = {Comparison::Equal, StencilAction::Keep, 1};
    Step(2);

    EXPECT_EQ(CountPixels({10, 60, 20, 10}, IsColor(255, 0, 0)), 200);
    EXPECT_EQ(CountPixels({50, 0, 20, 20}, IsColor(0, 255, 0)), 400);
    EXPECT_EQ(CountPixels({0, 0, 100, 100}, IsColor(0, 0, 0)), 10000 - 600);
}

TEST_F(Drawing, OrdersByDepthSortingOrderAndCamera) {
    PixelCamera();
    Quad({0, 0, 20, 20}, Paint(Color::Red(), "Unlit/Opaque"), -1);
    Quad({0, 0, 40, 20}, Paint(Color::Green(), "Unlit/Opaque"))->SortingOrder = 1;
    Quad({0, 50, 20, 20}, Paint(Color::Red().WithAlpha(0.5f)), 5)->SortingOrder = 1;
    Quad({0, 50, 20, 20}, Paint(Color::Green()));
    Quad({80, 80, 20, 20}, Paint(Color::White()))->GetSceneObject()->SetLayer(5);
    Camera::All().front()->CullingMask = 1;
    Step();
    EXPECT_THAT(PixelAt(10, 10), IsColor(255, 0, 0));
    EXPECT_THAT(PixelAt(30, 10), IsColor(0, 255, 0));
    EXPECT_THAT(PixelAt(10, 60), IsColor(128, 127, 0));
    EXPECT_THAT(PixelAt(90, 90), IsColor(0, 0, 255));

    const auto second = PixelCamera();
    second->CullingMask = 1 << 5;
    second->Clear = CameraClear::DepthOnly;
    second->ForceIntoRenderTexture = true;
    Step();
    EXPECT_THAT(PixelAt(10, 10), IsColor(255, 0, 0));
    EXPECT_THAT(PixelAt(90, 90), IsColor(255, 255, 255));

    second->Depth = -1;
    Step();
    EXPECT_THAT(PixelAt(90, 90), IsColor(0, 0, 255));
}

TEST_F(Drawing, APerspectiveCameraDrawsWhereItSaysAPointIs) {
    const auto camera = Spawn<Camera>();
    camera->GetTransform()->SetPosition({1, 4, -8});
    camera->GetTransform()->SetLocalEulerAngles({20, -10, 0});
    const auto line = Spawn<LineRenderer>();
    line->SetSharedMaterial(Paint(Color::Red(), "Unlit/Opaque"));
    line->SetPositionCount(2);
    line->SetPosition(0, {1, 2, 0});
    line->SetPosition(1, {3, 2, 0});
    Step();

    const Vector3 on = camera->WorldToScreenPoint({2, 2, 0}), off = camera->WorldToScreenPoint({2, 0.5f, 0});
    EXPECT_THAT(PixelAt(int(on.x), int(on.y)), IsColor(255, 0, 0));
    EXPECT_THAT(PixelAt(int(off.x), int(off.y)), IsColor(0, 0, 0));
}

TEST_F(Drawing, InputsComeFromTheBlockTheMaterialOrTheGlobals) {
    const auto shader = Shader::Create(R"(@shader Probe
        @detail 400
        @pass
        @fragment
        uniform float _Red, _Green;
        void main() {
        #ifdef BLUE
            Output(vec4(_Red, _Green, 1.0, 1.0));
        #else
            Output(vec4(_Red, _Green, 0.0, 1.0));
        #endif
        }
        @detail 100
        @pass
        @fragment
        void main() { Output(vec4(0.2)); })");
    PixelCamera();
    const auto material = Material::Create(shader);
    Shader::Globals().SetFloat("_Red", 0.2f);
    Shader::Globals().SetFloat("_Green", 0.4f);
    material->SetFloat("_Red", 1);
    Quad({0, 0, 50, 100}, material);
    PropertyBlock block;
    block.SetFloat("_Red", 0.6f);
    Quad({50, 0, 50, 100}, material)->SetPropertyBlock(block);
    Step();
    EXPECT_THAT(PixelAt(25, 50), IsColor(255, 102, 0));
    EXPECT_THAT(PixelAt(75, 50), IsColor(153, 102, 0));

    material->EnableKeyword("BLUE");
    Step();
    EXPECT_THAT(PixelAt(25, 50), IsColor(255, 102, 255));

    // The level is the process's: a later test, or this one again, draws at the level it had.
    const Base::ScopeExit restore([level = Shader::MaximumDetail()] { Shader::SetMaximumDetail(level); });
    Shader::SetMaximumDetail(300);
    Step();
    EXPECT_THAT(PixelAt(25, 50), IsColor(51, 51, 51));
}

TEST_F(Drawing, LitShadersTakeTheMainLightFromTheSceneAndDrawAsUnlitWithoutOne) {
    const auto shader = Shader::Create(R"(@shader LitProbe
        @pass
        @fragment
        uniform vec4 _Color;
        void main() { Output(vec4(Lit(_Color.rgb, vec3(0.0, 0.0, -1.0)), 1.0)); })");
    PixelCamera();
    const auto material = Material::Create(shader);
    material->SetColor("_Color", {0.8f, 0.8f, 0.8f, 1});
    Quad({0, 0, 100, 100}, material);
    Step();
    EXPECT_THAT(PixelAt(50, 50), IsColor(204, 204, 204));

    // A layout carries the light: shining along +z, straight at the quad's face, in half-strength red.
    const auto sun = Testing::InstantiateLayout(R"({"name": "Directional Light", "components": [
        {"$type": "Engine.Light", "Type": "Directional", "Color": [1, 0.5, 0, 1], "Intensity": 0.5, "Shadows": "Hard"}
    ]})");
    const auto light = sun->GetComponent<Light>();
    ASSERT_TRUE(light);
    EXPECT_EQ(light->ShadowMode(), LightShadows::Hard);
    EXPECT_EQ(Light::Main(), light);
    Step();
    EXPECT_THAT(PixelAt(50, 50), IsColor(102, 51, 0));
    // Turned away, half of it still lights the face; a brighter light becomes the main one.
    sun->GetTransform()->SetRotation(Math::AngleAxis(180, Math::Up));
    Step();
    EXPECT_THAT(PixelAt(50, 50), IsColor(51, 26, 0));
    const auto lamp = Spawn<Light>();
    lamp->Intensity = 2;
    lamp->GetTransform()->SetRotation(Math::AngleAxis(180, Math::Up));
    Step();
    EXPECT_EQ(Light::Main(), lamp);
    EXPECT_THAT(PixelAt(50, 50), IsColor(204, 204, 204));
    lamp->SetEnabled(false);
    light->SetEnabled(false);
    Step();
    EXPECT_THAT(PixelAt(50, 50), IsColor(204, 204, 204));
    SavePicture("lit-probe-unlit-again");
}

TEST_F(Drawing, AMissingOrBrokenShaderLogsOnceAndTheFrameStillDraws) {
    // Once in a process, that is.
    if (!Testing::InFreshProcess()) {
        return;
    }
    Add({0, 0, 30, 30}, Material::Create(Shader::Find("No/Such")));
    Add({30, 0, 30, 30}, Material::Create(Shader::Find("No/Such")));
    Add({60, 0, 30, 30}, Material::Create(Shader::Create("@shader Broken\n@pass\n@fragment\nnonsense")));
    Add({0, 50, 30, 30}, Paint(Color::Green()));
    Step(3);

    EXPECT_THAT(Errors(), ElementsAre("The shader 'No/Such' is missing.", HasSubstr("'Broken' does not compile")));
    EXPECT_EQ(CountPixels({0, 0, 90, 30}, IsColor(255, 0, 255)), 2700);
    EXPECT_THAT(PixelAt(10, 60), IsColor(0, 255, 0));
}

TEST_F(Drawing, TheImageShadersGrayAndOverlay) {
    Add({0, 0, 30, 30}, Paint(Color::Red(), "KVN/ImageGray"));
    const auto dark = Texture::Create(1, 1);
    dark->SetPixel(0, 0, {64, 64, 64, 255});
    Add({30, 0, 30, 30}, Paint(Color::White(), "Q9/UI/Image")).MainTexture = dark;
    Add({60, 0, 30, 30}, Paint(Color::White(), "Q9/UI/Image")).MainTexture = dark;
    m_Overlay.Batches.back().Surface->EnableKeyword("OVERLAY");
    Step();
    EXPECT_THAT(PixelAt(10, 10), IsColor(76, 76, 76));
    EXPECT_THAT(PixelAt(40, 10), IsColor(64, 64, 64));
    EXPECT_THAT(PixelAt(70, 10), IsColor(128, 128, 128));
}

TEST_F(Drawing, ACameraRendersOnceIntoATextureThatBlitsBlur) {
    const auto camera = PixelCamera();
    camera->SetEnabled(false);
    Quad({0, 0, 50, 100}, Paint(Color::Red()));
    const auto picture = RenderTexture::GetTemporary(40, 40, 24, PixelFormat::RGB565);
    camera->TargetTexture = picture;
    camera->Render();
    EXPECT_THAT(PixelOf(picture, 19, 20), IsColor(255, 0, 0));
    EXPECT_THAT(PixelOf(picture, 20, 20), IsColor(0, 0, 255));

    const auto blur = Material::Create(Shader::Find("KVN/post_process_stack/ScreenBlur"));
    const auto scratch = RenderTexture::GetTemporary(40, 40, 0, PixelFormat::RGBA4);
    Rendering::Blit(picture, scratch, blur, 0);
    Rendering::Blit(scratch, picture, blur, 1);
    EXPECT_THAT(PixelOf(picture, 19, 20), IsColor(169, 0, 86, 16));
    EXPECT_THAT(PixelOf(picture, 2, 20), IsColor(255, 0, 0));

    Add({0, 50, 100, 50}, Paint(Color::Green()));
    Step();
    Rendering::Blit(Rendering::ScreenTexture(), scratch, blur, 2);
    EXPECT_THAT(PixelOf(scratch, 20, 35), IsColor(0, 255, 0));
    EXPECT_THAT(PixelOf(scratch, 20, 5), IsColor(0, 0, 0));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Drawing, ReadingBackLeavesOutWhatLiesOffEitherPicture) {
    Add({0, 0, 100, 100}, Paint(Color::Red()));
    Step();
    const auto copy = Texture::Create(20, 20, PixelFormat::RGB565);
    copy->ReadPixels({-10, 90, 500, 500});
    EXPECT_THAT(copy->GetPixel(10, 9), IsColor(255, 0, 0));
    EXPECT_THAT(copy->GetPixel(9, 9), IsColor(0, 0, 0));
    EXPECT_THAT(copy->GetPixel(10, 10), IsColor(0, 0, 0));
}

TEST_F(Drawing, InstancesShareOneCallAndReadTheirOwnValues) {
    PixelCamera();
    const auto material = Material::Create(Shader::Create(R"(@shader Layers
        @pass
        @vertex
        uniform float _Red[2];
        void main() { Place(inPosition); color = vec4(_Red[gl_InstanceID], 0.0, 0.0, 1.0); }
        @fragment
        void main() { Output(color); })"));
    const Matrix4 places[] = {Matrix4(1), Math::Compose({50, 0, 0}, Quaternion(1, 0, 0, 0), Vector3(1))};
    PropertyBlock block;
    block.SetFloats("_Red", std::array{1.0f, 0.4f});
    Rendering::DrawInstanced(Mesh::CreateQuad({0, 0, 20, 20}), material, places, block);
    // The figures add a render on request to those of the frame drawn last, which an earlier test may have drawn.
    const int before = Rendering::Statistics().DrawCalls;
    Camera::All().front()->Render();
    EXPECT_EQ(Rendering::Statistics().DrawCalls - before, 1);
    EXPECT_THAT(PixelAt(10, 10), IsColor(255, 0, 0));
    EXPECT_THAT(PixelAt(60, 10), IsColor(102, 0, 0));

    Step();
    EXPECT_THAT(PixelAt(10, 10), IsColor(0, 0, 255));
}

TEST_F(Drawing, ALargeMeshDrawsWholeAlsoOnAReplacedDevice) {
    std::vector<MeshPlacement> parts(0x4000, {Mesh::CreateQuad({0, 0, 0, 0})});
    parts.push_back({Mesh::CreateQuad({0, 0, 100, 100})});
    Add({}, Paint(Color::Green())).Geometry->Combine(parts);
    Step();
    EXPECT_THAT(PixelAt(50, 50), IsColor(0, 255, 0));

    GraphicsDevice::Install(nullptr);
    Host::InstallGlDevice(Host::GlContext::OpenHeadless());
    Step();
    EXPECT_THAT(PixelAt(50, 50), IsColor(0, 255, 0));
}

TEST_F(Drawing, ImportsEveryKindOfRenderAssetFromABundle) {
    const auto art = Texture::Create(4, 4);
    art->SetPixels(std::vector(16, Color32{255, 255, 0, 255}));
    const auto bundle = Testing::LoadBundle({
        {"Art.png", std::string(Base::AsText(art->EncodePng()))},
        {"Art.png.import", R"({"Filter": "Point", "Border": [1, 1, 1, 1]})"},
        {"Icons.spriteatlas", R"({"Texture": "Art.png", "Sprites": {"Coin": {"Area": [2, 0, 2, 4]}}})"},
        {"Coin.sprite", R"({"Atlas": "Icons", "Size": [2, 4]})"},
        {"Half.shader", "@shader Half\n@pass\n@fragment\nuniform float _Gain;\n"
                        "void main() { Output(texture(_MainTex, uv0) * _Gain * float(ON)); }"},
        {"Half.mat", R"({"Shader": "Half.shader", "Keywords": ["ON"], "Values": {"_Gain": 0.4},
                         "Textures": {"_MainTex": "Art.png"}})"},
        {"Off.shadervariants", R"({"Variants": [{"Shader": "Half.shader"}]})"},
        {"Corner.mesh", R"({"Vertices": [{}, {"Position": [0, 100, 0]}, {"Position": [100, 0, 0]}],
                            "Indices": [0, 1, 2]})"},
    });
    m_Overlay.Batches.push_back(
        {.Geometry = bundle->LoadAsset<Mesh>("Corner"), .Surface = bundle->LoadAsset<Material>("Half.mat")});
    Step();
    EXPECT_THAT(PixelAt(10, 10), IsColor(102, 102, 0));
    EXPECT_THAT(PixelAt(90, 90), IsColor(0, 0, 0));

    EXPECT_EQ(bundle->LoadAsset<Sprite>("Art.png")->Border(), Vector4(1));
    EXPECT_EQ(bundle->LoadAsset<Texture>("Art.png")->Filter(), TextureFilter::Point);
    ASSERT_TRUE(bundle->LoadAsset<SpriteAtlas>("Icons"));
    EXPECT_EQ(bundle->LoadAsset<Sprite>("Coin.sprite")->OuterUV(), Vector4(0.5f, 0, 1, 1));
    EXPECT_THAT(Errors(), IsEmpty());

    // Without its keyword the shader is faulty, which shows that warming up compiles it.
    bundle->LoadAsset<ShaderVariantSet>("Off")->WarmUp();
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("'Half' does not compile")));
}

} // namespace
