#include "support/draw/DrawTest.h"

#include "base/io/File.h"
#include "host/gl/GlDevice.h"
#include "platform/engine/Screen.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Rendering.h"

#include <cstdlib>
#include <fmt/format.h>

void Engine::PrintTo(const Color32& color, std::ostream* stream) {
    *stream << fmt::format("({}, {}, {}, {})", color.R, color.G, color.B, color.A);
}

namespace Testing {

using namespace Engine;

namespace {

MATCHER_P2(ColorNear, wanted, tolerance, fmt::format("is near ({}, {}, {})", wanted.x, wanted.y, wanted.z)) {
    return glm::all(glm::lessThanEqual(glm::abs(Vector3Int(arg.R, arg.G, arg.B) - wanted), Vector3Int(tolerance)));
}

std::vector<Color32> Read(Ref<RenderTexture> source, const Rect& area) {
    const auto active = RenderTexture::Active();
    RenderTexture::SetActive(source);
    const auto copy = Texture::Create(static_cast<int>(area.Width), static_cast<int>(area.Height));
    copy->ReadPixels(area);
    RenderTexture::SetActive(active);
    std::vector<Color32> pixels = copy->GetPixels();
    DestroyImmediate(copy);
    return pixels;
}

} // namespace

::testing::Matcher<Color32> IsColor(int red, int green, int blue, int tolerance) {
    return ColorNear(Vector3Int(red, green, blue), tolerance);
}

DrawTest::DrawTest(int width, int height) {
    // Tests run side by side: the software rasteriser gets no threads of its own.
    setenv("LP_NUM_THREADS", "0", false);
#ifdef KVN_EMULATED_TESTS
    // Under an emulated processor the software rasteriser takes seconds a frame, and a test that steps through a
    // few seconds of animation would run for most of an hour. What the test probes and saves is the frame after
    // its last step, so only that frame of each step is drawn; the frames between still run and update as usual.
    DrawsLastStepOnly = true;
#endif
    SetScreenSize(width, height);
    Host::InstallGlDevice(Host::GlContext::OpenHeadless());
}

DrawTest::~DrawTest() {
    if (HasFailure()) {
        SavePicture(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    GraphicsDevice::Install(nullptr);
    DrawsLastStepOnly = false;
}

void DrawTest::SetScreenSize(int width, int height) {
    Screen::Configure({.Width = width, .Height = height});
}

Color32 DrawTest::PixelAt(int x, int y) {
    return PixelOf(nullptr, x, y);
}

Color32 DrawTest::PixelOf(Ref<RenderTexture> texture, int x, int y) {
    return Read(texture, {static_cast<float>(x), static_cast<float>(y), 1, 1}).front();
}

int DrawTest::CountPixels(const Rect& area, const ::testing::Matcher<Color32>& matcher) {
    return static_cast<int>(std::ranges::count_if(Read(nullptr, area), [&](Color32 c) { return matcher.Matches(c); }));
}

void DrawTest::SavePicture(std::string_view name) {
    const std::string path = BuildDir() / "pictures" / fmt::format("{}.png", name);
    Base::Directory::CreateParent(path);
    Base::File::WriteAtomic(path, Rendering::CaptureScreen()->EncodePng());
}

} // namespace Testing
