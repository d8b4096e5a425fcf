#include "host/client/InputScript.h"
#include "platform/engine/Screen.h"
#include "platform/ui/input/Input.h"
#include "support/engine/EngineTest.h"

#include <fstream>

namespace {

using namespace Engine;
using Testing::ScratchDir;

class InputScript : public Testing::EngineTest {
protected:
    static std::string EmptyFile() {
        std::ofstream(ScratchDir() / "input").flush();
        return ScratchDir() / "input";
    }

    static void Append(std::string_view text) { std::ofstream(ScratchDir() / "input", std::ios::app) << text; }

    /// The touch of the next frame, as "phase x y" with y from the top, or "none".
    std::string Next() {
        m_Script.Pump();
        Step();
        if (Input::TouchCount() == 0) {
            return "none";
        }
        const Touch touch = Input::GetTouch(0);
        constexpr const char* Phases[] = {"began", "moved", "stationary", "ended", "canceled"};
        return fmt::format("{} {} {}", Phases[static_cast<int>(touch.Phase)], touch.Position.x,
                           Screen::Size().y - touch.Position.y);
    }

    Host::InputScript m_Script{EmptyFile()};
};

TEST_F(InputScript, FollowsTheFileAsItIsWritten) {
    EXPECT_EQ(Next(), "none");
    Append("down 10 20\nmo");
    EXPECT_EQ(Next(), "began 10 20");
    Append("ve 30.5 40\n");
    EXPECT_EQ(Next(), "moved 30.5 40");
    Append("up 30.5 40\ntap 1 2\n");
    EXPECT_EQ(Next(), "ended 30.5 40");
    EXPECT_EQ(Next(), "began 1 2");
    EXPECT_EQ(Next(), "ended 1 2");
    EXPECT_EQ(Next(), "none");
}

TEST_F(InputScript, SaysWhichLinesAreNoCommandsAndHoldsLinesBackForATimeOrFrames) {
    Append("# a note\n\nfly 1 2\ntap 1\nwait soon\nwait -1\ntap NaN 2\ntap 5 6\nwait 2\ntap 7 8\nframes 2\ntap 9 9\n");
    EXPECT_EQ(Next(), "began 5 6");
    for (const std::string line : {"3 is no command: fly 1 2", "4 is no command: tap 1", "5 is no command: wait soon",
                                   "6 is no command: wait -1", "7 is no command: tap NaN 2"}) {
        EXPECT_TRUE(Logged(LogType::Error, "Input line " + line)) << line;
    }
    EXPECT_EQ(Next(), "ended 5 6");
    EXPECT_EQ(Next(), "none");
    AdvanceClock(1.9);
    EXPECT_EQ(Next(), "none");
    AdvanceClock(0.1);
    EXPECT_EQ(Next(), "began 7 8");
    EXPECT_EQ(Next(), "ended 7 8");
    EXPECT_EQ(Next(), "none");
    EXPECT_EQ(Next(), "began 9 9");
}

TEST_F(InputScript, TypesWhatFollowsTheWordWithItsOwnSpaces) {
    Append("  type  hello,  world \r\ntype\n");
    m_Script.Pump();
    Step();
    std::vector<std::string> typed;
    for (const Keystroke& stroke : Input::Keystrokes()) {
        typed.push_back(stroke.Text);
    }
    EXPECT_THAT(typed, testing::ElementsAre("hello,  world "));
    EXPECT_TRUE(Logged(LogType::Error, "Input line 2 is no command: type"));
}

TEST_F(InputScript, SkipsALineTooLongAndReadsAnEndlessFileABitAtATime) {
    Append("tap 1 2\n" + std::string(100'000, 'x') + "\ntap 3 4\n");
    EXPECT_EQ(Next(), "began 1 2");
    EXPECT_EQ(Next(), "ended 1 2");
    EXPECT_EQ(Next(), "began 3 4");
    EXPECT_EQ(Messages(LogType::Error),
              std::vector<std::string>{"Input line 2 is longer than 65536 bytes; it is skipped."});

    // A file that never ends: each frame reads a bounded share of it and goes on.
    Host::InputScript zeros("/dev/zero");
    for (int frame = 0; frame < 3; ++frame) {
        zeros.Pump();
    }
    EXPECT_EQ(Messages(LogType::Error).size(), 2u);
}

} // namespace
