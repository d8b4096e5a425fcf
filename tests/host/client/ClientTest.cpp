#include "base/io/File.h"
#include "support/draw/DrawTest.h"

#include <cstdlib>
#include <sys/wait.h>

using namespace Engine;
using ::testing::HasSubstr;
using Testing::IsColor;
using Testing::ScratchDir;

namespace {

class Client : public Testing::EngineTest {
protected:
    /// Runs the real program in the scratch folder, with no display, and answers its exit code.
    int Run(std::string_view options, std::string_view environment = "") {
        const std::string command = fmt::format(
            "cd '{}' && env -u DISPLAY -u WAYLAND_DISPLAY {} '{}/bin/kvn-client' --data-dir player {} >output 2>&1",
            ScratchDir().string(), environment, Testing::BuildDir().string(), options);
        const int status = std::system(command.c_str());
        m_Output = Base::File::ReadText(ScratchDir() / "output");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_Output;
};

/// How many runs of rows in the area hold light pixels.
int CountLinesOfText(const Texture& picture, const PixelRect& area) {
    int lines = 0;
    bool inLine = false;
    for (int y = area.Y; y < area.Y + area.Height; ++y) {
        bool light = false;
        for (int x = area.X; x < area.X + area.Width; ++x) {
            light |= picture.GetPixel(x, y).B > 160;
        }
        lines += light && !inLine;
        inLine = light;
    }
    return lines;
}

TEST_F(Client, DrawsTheSampleFromItsBundleWithNoWindow) {
    ASSERT_EQ(Run("--headless --frames 10 --screenshot out.png"), 0) << m_Output;
    EXPECT_EQ(m_Output, "");
    const auto picture = Texture::Decode(Base::File::ReadBytes(ScratchDir() / "out.png"));

    // Slicing keeps the panel's rim four pixels wide and its corner small.
    EXPECT_THAT(picture->GetPixel(121, 61), IsColor(13, 15, 26));
    EXPECT_THAT(picture->GetPixel(150, 61), IsColor(214, 170, 84));
    EXPECT_THAT(picture->GetPixel(150, 66), IsColor(34, 46, 70));

    EXPECT_GE(CountLinesOfText(*picture, {170, 395, 480, 150}), 3) << "Latin";
    EXPECT_GE(CountLinesOfText(*picture, {170, 275, 480, 110}), 2) << "Chinese";
    EXPECT_EQ(CountLinesOfText(*picture, {654, 275, 30, 270}), 0) << "beside both";

    // The sixth row crosses the lower edge of the list.
    EXPECT_THAT(picture->GetPixel(1050, 112), IsColor(51, 107, 158));
    EXPECT_THAT(picture->GetPixel(1050, 102), IsColor(34, 46, 70));
}

TEST_F(Client, GoesHeadlessByItselfAndNeedsNoDriverWithoutAScreenshot) {
    constexpr std::string_view NoDriver = "__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null";
    EXPECT_EQ(Run("--frames 2", NoDriver), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Running headless: there is no display."));

    EXPECT_EQ(Run("--frames 2 --screenshot out.png", NoDriver), 1);
    EXPECT_THAT(m_Output, HasSubstr("EGL could not"));
}

TEST_F(Client, SaysWhatIsWrongAndFails) {
    const std::pair<const char*, const char*> cases[] = {
        {"--frames 0", "--frames"},
        {"--frames 1 --app-dir nowhere", "First"},
        {"--frames 1 --screenshot nowhere/out.png", "nowhere/out.png"},
    };
    for (const auto& [options, complaint] : cases) {
        EXPECT_GT(Run(options), 0) << options;
        EXPECT_THAT(m_Output, HasSubstr(complaint));
    }
}

} // namespace
