/*
 * Checks helpers that turn durations, dates and numbers into text, cut text to a width or weight,
 * and reveal or count it over time. The fixture supplies unit texts and date patterns and spawns
 * the routine runner before a test starts an effect. Effects are watched frame by frame through
 * Shown, while the formatting tests are tables of calls and expected strings.
 */
#include "core/routines/CoroutineMgr.h"
#include "platform/engine/SceneObject.h"
#include "support/config/Texts.h"
#include "support/ui/UITest.h"
#include "ui/helpers/RichTexts.h"
#include "ui/helpers/TimeTexts.h"
#include "ui/helpers/UITypeWriterEffect.h"
#include "ui/widgets/text/KVNText.h"

#include <cstdlib>
#include <ctime>

namespace KVN::UI {
namespace {

using namespace UIHelper;
using testing::ElementsAre;

// Times are in milliseconds.
constexpr int64_t Second = 1000, Minute = 60 * Second, Hour = 60 * Minute, Day = 24 * Hour;

class TextHelpers : public Testing::UITest {
protected:
    // The German date pattern asks for a fourth value, which a date does not supply. One test
    // switches to that language to see the failure handled.
    TextHelpers() {
        Testing::InitResources(Testing::WithTexts({{"LC_MENU_time_day", "d"},
                                                   {"LC_MENU_time_hour", "h"},
                                                   {"LC_MENU_time_minute", "m"},
                                                   {"LC_MENU_time_second", "s"},
                                                   {"LC_MENU_unit_time_day", "D"},
                                                   {"LC_MENU_time_date_format", "{2}.{1}.{0}"},
                                                   {"LC_MAIL_send_time_month_day", "{0}/{1}"}},
                                                  "en",
                                                  Testing::WithTexts({{"LC_MENU_time_date_format", "{3}"}}, "de")));
        Localization::LocalizationMgr::SetCurrentLanguage("en");
        Spawn<CoroutineMgr>();
    }

    /// Each text that shows in that many frames of an eighth of a second.
    std::vector<std::string> Shown(int frames) {
        // Starts with the text as it stands before the first frame. Neighbouring repeats are
        // merged before blanks are dropped, so a text that returns after a blank is listed twice.
        std::vector texts{m_Text->GetText()};
        while (frames-- > 0) {
            Step(1, 0.125);
            texts.push_back(m_Text->GetText());
        }
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        std::erase(texts, "");
        return texts;
    }

    // Members are made before the constructor's body runs, so this text exists before the
    // resources and the language are set.
    Engine::Ref<KVNText> m_Text = Make<KVNText>();
};

TEST_F(TextHelpers, WritesDurations) {
    constexpr int64_t Long = Day + 2 * Hour + 3 * Minute + 4 * Second;
    m_Text->SetFontSize(30);
    // Without minutes the hours are rounded up, 23h10m to 24h, unless the last argument is false.
    // Without days they run on, 24 + 2 = 26, and a negative time keeps its sign on the seconds.
    // Unit sizes differ by function: 16.8 is 0.8 * 21, 19.2 is 0.64 * 30, and 12 is used as given.
    const std::pair<std::string, std::string> cases[] = {
        {GetFormatTimeWithoutUnitTxtScale(Hour + 2 * Minute), "01h02m"},
        {GetFormatTimeWithoutSeconds(Long), "1D02:03"},
        {GetFormatTimeWithoutMin(Hour), "01h"},
        {GetFormatTimeWithoutMin(23 * Hour + 10 * Minute), "24h"},
        {GetFormatTimeWithoutMin(Long, false), "1D02h"},
        {GetFormatTimeWithoutDays(Long), "26:03:04"},
        {GetFormatTimeWithoutDays(-5 * Second), "00:00:-05"},
        {GetNewFormatTimeWithoutSeconds(Long), "1d02h03m"},
        {GetFormatTimeAdaptByDay(Long, 21), "1<size=16.8>d</size>02<size=16.8>h</size>03<size=16.8>m</size>"},
        {GetFormatTimeAdaptByDayShort(0), "00s"},
        {GetFormatTimeAdaptByDayShort(5 * Minute), "05m00s"},
        {GetFormatTimeAdaptByDayShort(Hour + Second), "01h"},
        {GetFormatTimeAdaptByDayShort(Day + Minute, m_Text), "1<size=19.2>d</size>"},
        {GetFormatTimeAdaptByDayShortWithOutSeconds(30 * Second, 12), "00<size=12>m</size>"},
        {GetFullFormatTime(Long), "1d 02:03:04"},
        {GetFullFormatTime(Long, false), "02:03:04"}};
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(TextHelpers, RoundsATimeLeftUp) {
    // Short times go up in steps of five seconds, with 5s as the least, and anything past 50s
    // counts as a minute. Longer ones go up by a unit even when exact: 90 minutes give 1h31m and
    // 29 hours give 1d6h. A rest too small to show is dropped, as in one hour and 30 seconds, and
    // at 101 days the hours are not raised.
    const std::pair<int64_t, std::string> cases[] = {{-Day, "5s"},
                                                     {3 * Second, "5s"},
                                                     {6 * Second, "10s"},
                                                     {50 * Second, "50s"},
                                                     {51 * Second, "1m"},
                                                     {310 * Second, "6m"},
                                                     {59 * Minute, "1h"},
                                                     {Hour + 30 * Second, "1h"},
                                                     {90 * Minute, "1h31m"},
                                                     {Day - Minute, "1d"},
                                                     {Day + 30 * Minute, "1d"},
                                                     {29 * Hour, "1d6h"},
                                                     {47 * Hour, "2d"},
                                                     {101 * Day + 5 * Hour, "101d05h"}};
    for (const auto& [time, expected] : cases) {
        EXPECT_EQ(FormatMiningTime(time), expected) << time;
    }
}

TEST_F(TextHelpers, WritesMomentsInUtcOrLocalTime) {
    // POSIX counts zones westward, so EAST-8 is eight hours ahead of UTC, and 20:05 UTC falls at
    // 04:05 on the next day. The setting lasts for the rest of the process.
    setenv("TZ", "EAST-8", 1);
    tzset();
    constexpr int64_t Evening = 20 * Hour + 5 * Minute + 9 * Second;
    // A range leaves out the end's date when both ends share a day. That test includes the year:
    // 365 days later the day and month match, yet both dates are written. A text that is not
    // packaged shows its key.
    const std::pair<std::string, std::string> cases[] = {
        {FormatUTCTimeWithSecond(Evening), "1.1.1970 20:05:09"},
        {FormatDateTime(Evening), "2.1.1970 04:05"},
        {FormatLocalDateWithLine(Evening / Second), "1970/1/1"},
        {FormatTimeRangeWithLc(0, Evening, true), "1/1 00:00 - 20:05"},
        {FormatTimeRangeWithLc(0, Evening), "1/1 08:00 - 1/2 04:05"},
        {FormatTimeRangeWithLc(0, 365 * Day, true), "1/1 00:00 - 1/1 00:00"},
        {FormatTimeRange(0, Evening, true), "01.01 00:00-20:05    LC_MENU_thursday"},
        {FormatWeekDay(3 * Day), "LC_EVENT_event_activity_calendar_15"}};
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
    // Days are rounded to the nearest and halves go to the even number, so 1.5 and 2.5 days both
    // give 2.
    EXPECT_EQ(GetDaysFromUTC(GetTime(36 * Hour)), 2);
    EXPECT_EQ(GetDaysFromUTC(GetTime(60 * Hour)), 2);
    EXPECT_THROW((void)GetTime(INT64_MAX), Base::ArgumentOutOfRangeException);

    // Checked here so that the two errors counted at the end belong to the two German calls, each
    // of which falls back to the key.
    EXPECT_THAT(Errors(), testing::IsEmpty());
    Localization::LocalizationMgr::SetCurrentLanguage("de");
    EXPECT_EQ(GetDateTime(0), "LC_MENU_time_date_format") << "a pattern that takes a fourth number";
    EXPECT_EQ(GetLocalDateTime(0), "LC_MENU_time_date_format");
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(TextHelpers, CutsByDisplayWeightAndClosesOpenTags) {
    // A lower-case letter weighs 1, a capital or a Chinese character 2, and narrow letters less,
    // so "ill" fits in 2. Tags weigh nothing, and those still open at the cut are closed, matched
    // without regard to case. A closed bracket pair is kept or dropped whole, while an unclosed
    // bracket is plain text.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdef", 3, "abc"},
        {"Abc", 3, "Ab"},
        {"illé", 2, "ill"},
        {"一二三", 4, "一二"},
        {"[smile]a", 1, ""},
        {"[ab", 2, "[a"},
        {"a😀", 6, "a"},
        {"a<br/>bc", 2, "a<br/>b"},
        {"<color=red>abcdef</color>", 3, "<color=red>abc</color>"},
        {"<b><i>ab</I>cd</b>", 1, "<b><i>a</I></b>"},
        {"<b><br></i>ab</b><u>", 1, "<b><br></i>a</b>"},
        {"a<x [y]>b", 2, "a"}};
    for (const auto& [source, length, expected] : cases) {
        std::string cut;
        // The result tells whether anything was cut, so it must be false where the text comes back
        // unchanged.
        EXPECT_EQ(TruncateStringWithLength(source, length, cut), expected != source) << source;
        EXPECT_EQ(cut, expected);
    }
    std::string cut;
    // An empty text is valid even with a length of 0. A null one also returns false but logs an
    // error.
    EXPECT_FALSE(TruncateStringWithLength("", 0, cut));
    EXPECT_FALSE(Logged(Engine::LogType::Error, "Illegal arguments"));
    EXPECT_FALSE(TruncateStringWithLength(std::nullopt, 1, cut));
    EXPECT_TRUE(Logged(Engine::LogType::Error, "Illegal arguments"));

    m_Text->SetFontSize(20);
    // The second glyph spans 20 to 40 and is kept once half of it fits, so 30 is enough and 29 is
    // not.
    EXPECT_EQ(StripText(*m_Text, "一二三", 29), "一");
    EXPECT_EQ(StripText(*m_Text, "一二三", 30), "一二");
}

TEST_F(TextHelpers, CountsToTheExactTarget) {
    AddNum(m_Text, 2000, 1000);
    // The start value shows at once and five steps of 200 follow. The remaining frames repeat the
    // target and are merged.
    EXPECT_THAT(Shown(8), ElementsAre("2,000", "1,800", "1,600", "1,400", "1,200", "1,000"));
    // The distance between these two does not fit in 64 signed bits, yet the count must still end
    // exactly on the target.
    AddNum(m_Text, INT64_MIN, INT64_MAX);
    EXPECT_EQ(Shown(8).back(), "9,223,372,036,854,775,807");

    AddNum(m_Text, 0, 5);
    // The count is still running when its text goes, and must stop without an error.
    Engine::DestroyImmediate(m_Text);
    StepFor(1);
    EXPECT_THAT(Errors(), testing::IsEmpty());
}

TEST_F(TextHelpers, TheTypewriterRevealsTagsAndPairsWhole) {
    UITypeWriterEffect writer(m_Text);
    int completed = 0;
    writer.completeCallback.Add([&] { ++completed; });
    writer.wordsPerSeconds = 4;
    writer.Play("<b><i>H</i>😀</b><br/>!<u>");
    // At four characters a second and eight frames a second, one character appears every two
    // frames. Tags come along with the next character, and open ones are closed for the time
    // being. The unclosed tag at the end shows up with the complete source.
    EXPECT_THAT(Shown(12), ElementsAre("<b><i>H</i></b>", "<b><i>H</i>😀</b>", "<b><i>H</i>😀</b><br/>!",
                                       "<b><i>H</i>😀</b><br/>!<u>"));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(writer.isPlaying());

    writer.Play("first");
    writer.Play("second");
    // The second Play drops the first without completing it, so the count of completions rises by
    // one and not by two.
    writer.SkipToEnd();
    EXPECT_THAT(Shown(4), ElementsAre("second"));
    EXPECT_EQ(completed, 2);
}

TEST_F(TextHelpers, TheTypewriterAndItsTextMayGoAtAnyTime) {
    auto writer = std::make_unique<UITypeWriterEffect>(m_Text);
    // The callback destroys the writer that is calling it, so the writer must not touch its own
    // members afterwards.
    writer->completeCallback.Add([&] { writer.reset(); });
    writer->Play("abc");
    Step(5);
    EXPECT_EQ(writer, nullptr);

    // The writer dies at the end of this statement with its reveal just started. The frames
    // stepped below must not reach back to it.
    std::make_unique<UITypeWriterEffect>(m_Text)->Play("dropped at once");
    UITypeWriterEffect orphan(m_Text);
    // Losing the text ends the reveal but does not complete it, so this callback must stay silent.
    orphan.completeCallback.Add([] { ADD_FAILURE(); });
    orphan.Play("loses its text");
    Step();
    Engine::DestroyImmediate(m_Text);
    Step(30);
    EXPECT_FALSE(orphan.isPlaying());
    EXPECT_THAT(Errors(), testing::IsEmpty());
}

} // namespace
} // namespace KVN::UI
