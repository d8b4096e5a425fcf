/*
 * Checks how numbers, sizes, ranks, durations and timestamps become text. Most tests list pairs of
 * a made and an expected string and hand them to ExpectEach. The Numbers tests load no texts and
 * pick a language where the units or separators depend on it, while the Times fixture loads short
 * unit names, so that a result shows which text was used. Language and cached texts are shared
 * state, so the order of calls matters in the tests that change them.
 */
#include "config/format/Durations.h"
#include "config/format/Numbers.h"
#include "config/format/TimeFormatCachePool.h"
#include "config/format/Timestamps.h"
#include "support/config/Texts.h"

namespace {

using namespace KVN::Common;
using namespace KVN::SCommon;
using namespace Testing;
using KVN::TimeFormatCachePool;
using KVN::Localization::LocalizationMgr;

// The lowest value has no positive counterpart in 64 bits, so it catches code that simply negates
// its input.
constexpr int64_t Least = std::numeric_limits<int64_t>::min();

/// Pairs of what was made and what was expected.
void ExpectEach(std::initializer_list<std::pair<std::string, std::string>> cases) {
    // The strings are all made, in list order, before the first comparison, which matters where
    // one call fills a cache for the next.
    for (const auto& [made, expected] : cases) {
        EXPECT_EQ(made, expected);
    }
}

// Digits are cut unless roundUp is set: 1299 gives 1.2K or 1.3K. The arithmetic must be exact, as
// 1.15 times 100 in doubles falls just below 115 and would cut 1150 to 1.14K. Rounding does not
// move a number to the next unit, so 999999 becomes 1,000.0K. A negative precision counts as 0.
TEST(Numbers, ShortenExactlyWithTheLanguagesUnits) {
    const std::tuple<const char*, int64_t, int, bool, const char*> cases[]{
        {"en", 999, 1, false, "999"},          {"en", -123, 1, false, "-123"},
        {"en", -1299, 1, false, "-1.2K"},      {"en", 1299, 1, true, "1.3K"},
        {"en", 1150, 2, false, "1.15K"},       {"en", 1235, 2, true, "1.24K"},
        {"en", 999999, 1, false, "999.9K"},    {"en", 999999, 1, true, "1,000.0K"},
        {"en", 1234, -1, false, "1K"},         {"en", 1234, 12, false, "1.234000000000K"},
        {"en", Least, 1, false, "-9223372T"},  {"cn", 9999, 1, false, "9,999"},
        {"cn", 234567890, 1, false, "2.3亿"},  {"zh", 12345678, 1, false, "1234萬"},
        {"fr", 1500000000, 1, false, "1.5Md"}, {"sp", 9999, 1, false, "9.9K"},
        {"ar", 1500, 1, false, "1.5K"}};
    for (const auto& [language, number, precision, roundUp, text] : cases) {
        LocalizationMgr::SetCurrentLanguage(language);
        EXPECT_EQ(FormatNumber(number, precision, roundUp), text);
    }
}

// The threshold itself is still written out: 1,000,000 keeps its digits and 1,000,001 becomes
// 1.0M. Letter pairs start with AA at 1e15 and advance every three powers of ten, so 1e306 is 97
// steps on, or 3 * 26 + 19, which gives DT.
TEST(Numbers, TakeLetterUnitsAboveTheThreshold) {
    ExpectEach({{FormatNumber(99999.99), "99,999"},
                {FormatNumber(100001.0), "100 K"},
                {FormatNumber(234567.0), "234.56 K"},
                {FormatNumber(1e15), "1 AA"},
                {FormatNumber(2.505e307), "25.05 DT"},
                {FormatNumberWithSep(1000000), "1,000,000"},
                {FormatNumberWithSep(1000001), "1.0M"}});
    // With a threshold of 0 these values reach the choice of a unit, where none fits, and the
    // lookup throws.
    for (const double number : {0.5, double(NAN), double(INFINITY)}) {
        EXPECT_THROW(static_cast<void>(FormatNumber(number, 0.0)), Base::IndexOutOfRangeException);
    }
}

// Whole parts are read as numbers, so leading zeros go, while digits after the point stay as they
// are. Twenty nines do not fit 64 bits and are left alone.
TEST(Numbers, AreGroupedInsideTexts) {
    EXPECT_EQ(FormatNumberThousandsWithTxt("007 x1234.05678, 99999999999999999999. 1000"),
              "7 x1,234.05678, 99999999999999999999. 1,000");
    LocalizationMgr::SetCurrentLanguage("sp");
    EXPECT_EQ(FormatNumberThousandsWithTxt("Gold 2345678"), "Gold 2.345.678");
}

// Units are powers of 1024, but a value that would show as 1000 moves on to the next one:
// 1,023,488 bytes are 999.5 KB, which rounds to 1000 and so becomes 1 MB. Among ranks, 112 takes
// "th" in spite of its last digit.
TEST(Numbers, NameSizesAndRanks) {
    ExpectEach({{ToSizeSuffix(0), "0.0 bytes"},
                {ToSizeSuffix(999), "999.0 bytes"},
                {ToSizeSuffix(1000), "1.0 KB"},
                {ToSizeSuffix(-1536, 3), "-1.500 KB"},
                {ToSizeSuffix(1023488, 0), "1 MB"},
                {ToSizeSuffix(Least), "-8.0 EB"},
                {GetPositionSuffix(0), ""},
                {GetPositionSuffix(101), "st"},
                {GetPositionSuffix(22), "nd"},
                {GetPositionSuffix(3), "rd"},
                {GetPositionSuffix(112), "th"},
                {GetPositionSuffix(4), "th"}});
}

class Times : public EngineTest {
protected:
    // Small letters stand for one family of unit keys and capitals for the other. German gets just
    // the seconds, enough to notice a change of language.
    Times() {
        Texts texts{{"LC_MENU_time_hour_1", "hr"}};
        for (const std::string unit : {"day", "hour", "minute", "second"}) {
            texts["LC_MENU_time_" + unit] = unit.substr(0, 1);
            texts["LC_MENU_unit_time_" + unit] = std::string(1, static_cast<char>(std::toupper(unit[0])));
        }
        for (int key = 1; key <= 6; ++key) {
            texts[fmt::format("LC_SOCIAL_friend_outline_{}", key)] = fmt::format("#{}:{{0}}", key);
        }
        InitResources(WithTexts(texts, "en", WithTexts({{"LC_MENU_time_second", "Sek"}}, "de")));
    }
};

// FormatTimeString keeps the two largest parts that are not zero: 3725 s give hours and minutes,
// 86405 s days and seconds. The clock styles drop what they have no room for, so 90000 s, or 25
// hours, read 01:00:00. The Actv styles change from minutes to hours above 100,000 minutes. At 30
// days the text has no number to fill in, and its {0} remains.
TEST_F(Times, DurationsComeInEveryStyle) {
    ExpectEach({{FormatTimeString(3725.9f, false, 0), "01h02m"},
                {FormatTimeString(86405, false, 0), "01d05s"},
                {FormatTimeString(60, true, 20), "01<size= 20>m</size>"},
                {FormatTimeString(0, false, 0), "00s"},
                {FormatTimeStringWithFragmentCount(90061, 0, false, 0), "01s"},
                {FormatTimeStringWithFragmentCount(90061, 3, false, 0), "01d01h01m"},
                {FormatTimeD1String(90061, false, 0), "1d1h"},
                {FormatTimeD1String(NAN, false, 0), "0s"},
                {FormatTimeStringForProgress(3600, true), "01<size= 24>hr</size>"},
                {FormatTimeStringForProgress(0, false), ""},
                {Seconds2HMS(90000), "01:00:00"},
                {Seconds2MS(3725), "02:05"},
                {SecondsToDHMSWithColon(90061), "1D01:01:01"},
                {Seconds2DH(90061), "1D 1H"},
                {Seconds2DH(120), "0H 2M"},
                {SecondsToDHMS(86405), "1D 0H 0M 5S"},
                {Seconds2DHMNoSpace(86465), "1D1M5S"},
                {Seconds2HForActv(6000000), "100,000M"},
                {Milliseconds2HForActv(6000060000), "1,666H"},
                {FormatApproximateLastTime(30), "#1:1"},
                {FormatApproximateLastTime(7200), "#2:2"},
                {FormatApproximateLastTime(30 * 86400 - 1), "#3:29"},
                {FormatApproximateLastTime(30 * 86400), "#4:{0}"}});
}

// With two parts shown, 1:02:05 and 1:02:40 share one entry. After the step the entry made with
// five seconds left in its minute still answers, while the one made at 1:03:00 is gone.
TEST_F(Times, ACountdownTextIsSharedUntilItGoesUnreadOrTheLanguageChanges) {
    const auto isCached = [](int hours, int minutes, int seconds) {
        std::string text;
        return TimeFormatCachePool::TryGet({hours, minutes, seconds}, text, 2, false, 0);
    };
    ExpectEach({{FormatTimeString(3725, false, 0), "01h02m"}, {FormatTimeString(3780, false, 0), "01h03m"}});
    Step(1, 4);
    EXPECT_TRUE(isCached(1, 2, 40));
    EXPECT_FALSE(isCached(1, 3, 0));

    EXPECT_EQ(FormatTimeString(5, false, 0), "05s");
    LocalizationMgr::SetLocalizationLanguage("de");
    EXPECT_EQ(FormatTimeString(5, false, 0), "05Sek");
}

// Months count 30 days and years 360, so one second short of 31,104,000 is still 11 months. The
// number in a result is the index of the key used, and 60 seconds need index 2, which a list of
// two keys lacks.
TEST_F(Times, ElapsedTimeTakesTheLargestUnitThatFits) {
    std::vector<std::string> keys;
    for (int key = 0; key <= 6; ++key) {
        keys.push_back(fmt::format("LC_SOCIAL_friend_outline_{}", key));
    }
    ExpectEach({{FormatOfflineTime(-5, keys), "#1:-5"},
                {FormatOfflineTime(60, keys), "#2:1"},
                {FormatOfflineTime(86399, keys), "#3:23"},
                {FormatOfflineTime(31103999, keys), "#5:11"},
                {FormatOfflineTime(31104000, keys), "#6:1"}});
    EXPECT_THROW(static_cast<void>(FormatOfflineTime(60, {"a", "b"})), Base::IndexOutOfRangeException);
    EXPECT_EQ(DisplayKeyFromOfflineTime(86399), 15110353);
    EXPECT_EQ(DisplayKeyFromOfflineTime(604800), 15110356);
}

TEST_F(Times, ALocalTimestampReadsBackAsTheSameWallClock) {
    // POSIX writes the offset with its sign reversed, so UTC-8 lies eight hours east of UTC, and
    // midnight UTC is 08:00 here. tzset makes the C library take up the change.
    setenv("TZ", "UTC-8", 1);
    tzset();
    SetUtcNow(std::chrono::system_clock::time_point(std::chrono::seconds(86400)));
    EXPECT_EQ(GetUtcTimestamp(), 86400000);
    EXPECT_EQ(GetUtcTime(), 86400000);
    EXPECT_EQ(GetFormatUTCTime(), "1970-01-02 00:00:00.000000");
    EXPECT_EQ(ConvertUnixTimeStampToDateTime(std::to_string(GetLocalTimestamp())), Base::DateTime(1970, 1, 2, 8));
    EXPECT_EQ(FormatTimeStringHMFromTimestamp(60000, false), "08:01");
    // One tick before the epoch is a fraction of a millisecond, which is cut towards zero and not
    // down to -1.
    EXPECT_EQ(TicksToUTCTimestamp(UTC_1970_TICK - 1), 0);
    EXPECT_THROW(static_cast<void>(UnixTimestampToDateTime(Least)), Base::ArgumentOutOfRangeException);
}

} // namespace
