#pragma once

#include "platform/engine/Math.h"
#include "platform/render/Texture.h"
#include "support/engine/EngineTest.h"

#include <functional>
#include <ostream>
#include <string_view>

namespace Engine {
void PrintTo(const Color32& color, std::ostream* stream);
}

namespace Testing {

/// Matches a colour whose red, green and blue are each within `tolerance` of these.
[[nodiscard]] ::testing::Matcher<Engine::Color32> IsColor(int red, int green, int blue, int tolerance = 3);

/// A running engine that really draws, with no display. Step a frame, then probe what the screen shows.
/// Coordinates count from the bottom left. A test that fails saves its last frame.
class DrawTest : public EngineTest {
public:
    static void SetScreenSize(int width, int height);

    [[nodiscard]] static Engine::Color32 PixelAt(int x, int y);
    /// With its alpha.
    [[nodiscard]] static Engine::Color32 PixelOf(Engine::Ref<Engine::RenderTexture> texture, int x, int y);
    [[nodiscard]] static int CountPixels(const Engine::Rect& area, const ::testing::Matcher<Engine::Color32>& matcher);
    /// Writes the screen to "pictures/<name>.png" in the build folder.
    static void SavePicture(std::string_view name);

protected:
    explicit DrawTest(int width = 320, int height = 240);
    ~DrawTest() override;
};

} // namespace Testing
