/*
 * Checks what reaches the engine's log through the logging macros and the direct calls, by reading
 * back the messages the engine fixture captured. The constructor turns the process-wide switch off
 * first, so a test that expects debug lines must turn it on itself.
 */
#include "core/log/D.h"

#include "support/engine/EngineTest.h"

namespace KVN {
namespace {

using Engine::LogType;
using testing::ElementsAre;
using testing::MatchesRegex;
class Logging : public Testing::EngineTest {
protected:
    /// The switch is kept for the process; each test begins with it off, as a process does.
    Logging() { D::SetEnable(false); }
};

TEST_F(Logging, OnlyErrorsAreWrittenWhileTheSwitchIsOff) {
    int evaluated = 0;
    // The macros must not evaluate their arguments while the switch is off, so the counter stays
    // 0.
    KVN_LOG("{0}", ++evaluated);
    KVN_DEBUG_ERROR("{0}", ++evaluated);
    D::Error("{0}-{1}", 1, 2);
    // A message without arguments is written as it stands, so its braces are not read as a
    // placeholder.
    D::Notice("{braces}");
    EXPECT_EQ(evaluated, 0);
    EXPECT_THAT(Errors(), ElementsAre("1-2", "{braces}"));
}

TEST_F(Logging, DebugLinesNameTheirMemberAndTime) {
    D::SetEnable(true);
    KVN_WARNING("Push Group:{0}", "Main");
    DExtensions::Log<D>(D::I(), "a");
    // The path is cut to its last part, even with a backslash as separator.
    DExtensions::Log<D>(D::I(), "b", "f", "Member", "dir\\File.cpp");
    const std::string time = R"( [0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]{7})?: )";
    EXPECT_THAT(Messages(LogType::Warning),
                ElementsAre(MatchesRegex(R"(\[\] \[TestBody\])" + time + "Push Group:Main")));
    EXPECT_THAT(Messages(LogType::Log),
                ElementsAre(MatchesRegex(R"(\[\] \[TestBody\] \[D\])" + time + "a"),
                            MatchesRegex(R"(\[File.cpp\] \[Member\] \[f\] \[D\])" + time + "b")));
}

TEST_F(Logging, TheTimeHasSevenFractionDigitsUnlessItIsOnAWholeSecond) {
    D::SetEnable(true);
    KVN_LOG("whole");
    // A quarter of a second past a whole one prints as .2500000.
    AdvanceClock(0.25);
    KVN_LOG("quarter");
    const std::string clock = R"(\[\] \[TestBody\] [0-9]{2}:[0-9]{2}:[0-9]{2})";
    EXPECT_THAT(Messages(LogType::Log),
                ElementsAre(MatchesRegex(clock + ": whole"), MatchesRegex(clock + R"(\.2500000: quarter)")));
}

} // namespace
} // namespace KVN
