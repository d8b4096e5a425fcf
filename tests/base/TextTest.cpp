/*
 * Checks the text helpers: UTF conversion, splitting and comparing, parsing, formatting, numeric
 * casts, regular expressions and escaping for display. Most tests run small tables of inputs
 * against exact results, so a changed rounding or edge rule shows up as a changed string. Two
 * tests replace process-wide hooks, the regex reporter and the unhandled-failure sink, and must
 * put them back before later tests run.
 */
#include "base/Exception.h"
#include "base/Numeric.h"
#include "base/ScopeExit.h"
#include "base/text/Escape.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Regex.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"

#include <cstdio>
#include <unistd.h>

using namespace Base;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(Utf, RoundTripsPairsAndLoneSurrogates) {
    EXPECT_EQ(ToUtf16("aé中😀"), u"aé中😀");
    EXPECT_EQ(ToUtf8(U"aé中😀"), "aé中😀");
    // Counts UTF-16 units: one each for the first three characters and a surrogate pair for the
    // last, 1 + 1 + 1 + 2 = 5.
    EXPECT_EQ(Utf16Length("aé中😀"), 5u);
    // A low surrogate first and a high one last, so neither has a partner. They survive the trip
    // through UTF-8, but the bytes in between are not valid UTF-8.
    const std::u16string cut{0xDE00, u'x', 0xD83D};
    EXPECT_EQ(ToUtf16(ToUtf8(cut)), cut);
    EXPECT_FALSE(IsValidUtf8(ToUtf8(cut)));
}

TEST(Utf, ReplacesMalformedBytes) {
    // Each bad byte gives a replacement of its own: two for the overlong pair, two for the
    // sequence cut short.
    EXPECT_EQ(ToUtf32("\xC0\xAFz\xE4\xB8"), U"\uFFFD\uFFFDz\uFFFD\uFFFD");
    // Would decode to U+110000, one past the last code point.
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));
    // A replacement character that was really in the text is valid, so validity can't be judged by
    // looking for one in the decoded result.
    EXPECT_TRUE(IsValidUtf8("\uFFFD"));
    // Past and between runs of ASCII, which are checked eight bytes at a time.
    const std::string ascii = "sixteen letters.";
    EXPECT_TRUE(IsValidUtf8(ascii + "é" + ascii + "中" + ascii));
    EXPECT_FALSE(IsValidUtf8(ascii + "\xC0\xAF" + ascii));
    EXPECT_FALSE(IsValidUtf8(ascii + "abc\xE4\xB8"));
    // The bad byte is the last of exactly eight.
    EXPECT_FALSE(IsValidUtf8("abcdefg\x80"));
}

TEST(Strings, SplitsTrimsAndReplaces) {
    EXPECT_THAT(Split(",a,,b,", ','), ElementsAre("", "a", "", "b", ""));
    EXPECT_THAT(Split("::a::::b", "::", SplitOptions::RemoveEmpty), ElementsAre("a", "b"));
    // "\r\n" counts as one break, and a break at the very end starts no further line.
    EXPECT_THAT(SplitLines("a\r\n\nb\rc\n"), ElementsAre("a", "", "b", "c"));
    EXPECT_EQ(Join("-", Split(",a", ',')), "-a");
    EXPECT_EQ(Trim("\u3000 a à\u00A0\n"), "a à");
    EXPECT_EQ(Trim("//", "/"), "");
    // The inserted text is not searched again, or this would never end.
    EXPECT_EQ(Replace("aaa", "a", "aa"), "aaaaaa");
}

TEST(Strings, IgnoreCaseKeysWorkInHashedMaps) {
    // The hash must fold case just as the equality does, beyond ASCII too, or a key in other case
    // would be sought in the wrong place.
    OrderedMap<std::string, int, IgnoreCaseHash, IgnoreCaseEqual> map;
    for (int i = 0; i < 20; ++i) {
        map.Set(Format("Ключ{0}a", i), i);
    }
    EXPECT_EQ(map.At("кЛЮЧ17A"), 17);
    EXPECT_FALSE(EqualsIgnoreCase("ı", "I"));
    // By plain bytes 'a' sorts after 'A'; with case folded, "a" is a prefix of "ab" and comes
    // first.
    EXPECT_LT(CompareIgnoreCase("a", "Ab"), 0);
}

TEST(Strings, DecodesByByteOrderMark) {
    // The same letter without a mark, then with the marks of UTF-8, UTF-16 little and big endian,
    // and UTF-32 little endian. The last begins with the whole UTF-16 little endian mark, so the
    // longer one must be tried first.
    for (const Bytes& bytes : {Bytes{0xC3, 0xA9}, Bytes{0xEF, 0xBB, 0xBF, 0xC3, 0xA9}, Bytes{0xFF, 0xFE, 0xE9, 0},
                               Bytes{0xFE, 0xFF, 0, 0xE9}, Bytes{0xFF, 0xFE, 0, 0, 0xE9, 0, 0, 0}}) {
        EXPECT_EQ(DecodeText(bytes), "é");
    }
}

TEST(Parse, ReadsWholeTextsWithinRange) {
    EXPECT_EQ(Parse<int>(" -2147483648 "), INT32_MIN);
    EXPECT_EQ(Parse<uint64_t>("+18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(Parse<double>("-1,234.5e1"), -12345);
    // Too small for a float gives zero, while too large throws, as below.
    EXPECT_EQ(Parse<float>("1e-60"), 0);
    EXPECT_TRUE(Parse<bool>("tRUE"));
    for (const char* text : {"", "-", "+-1", "1 2", "1.0", "0x1", "2147483648"}) {
        EXPECT_FALSE(TryParse<int>(text)) << text;
    }
    // A well-formed number out of range is an overflow; text that is no number, such as "inf"
    // below, is a format error.
    EXPECT_THROW((void)Parse<unsigned>("-1"), OverflowException);
    EXPECT_THROW((void)Parse<float>("1e60"), OverflowException);
    EXPECT_THROW((void)Parse<double>("inf"), FormatException);
}

TEST(Format, WritesNumberPatterns) {
    // Halves round away from zero on the shortest decimal digits, not on the binary value: 1.005
    // is stored slightly below itself, yet gives 1.01. Rounding may carry into a new group, as
    // -999.995 does, and a negative that rounds to zero loses its sign. In custom patterns a comma
    // after the last digit place divides by a thousand, so 1500 becomes 1.5 and then 2K; a second
    // section serves negatives and replaces the minus sign.
    const std::tuple<Value, const char*, const char*> cases[] = {
        {-5, "D2", "-05"},
        {INT64_MIN, "", "-9223372036854775808"},
        {255, "x4", "00ff"},
        {0, "X", "0"},
        {1234567, "N0", "1,234,567"},
        {-999.995, "N", "-1,000.00"},
        {2.5, "F0", "3"},
        {1.005, "f2", "1.01"},
        {-0.001, "F2", "0.00"},
        {0.005, "F2", "0.01"},
        {0.1256, "P1", "12.6%"},
        {12345.678, "E2", "1.23E+004"},
        {12345.678, "G3", "1.23E+04"},
        {0.1 + 0.2, "R", "0.30000000000000004"},
        {1e15, "", "1E+15"},
        {0.0001, "", "0.0001"},
        {0.00001, "", "1E-05"},
        {100.0, "", "100"},
        {0.0, "", "0"},
        {7, "00", "07"},
        {123, "00", "123"},
        {1234.5, "#,##0.##", "1,234.5"},
        {0.999, "0.##", "1"},
        {0.5, "#.00", ".50"},
        {0, "#,0", "0"},
        {0.256, "0.#%", "25.6%"},
        {1500, "0,K", "2K"},
        {-3, "+0;(0)", "(3)"},
        {1234, "00'h'00", "12h34"},
    };
    for (const auto& [value, pattern, expected] : cases) {
        EXPECT_EQ(ToText(value, pattern), expected) << pattern;
    }
    // Written from the float's own shortest digits; widened to double first, it would show the
    // float's error.
    EXPECT_EQ(ToText(0.1f), "0.1");
    // Hexadecimal keeps the width of the argument's type: 16 bits, four digits.
    EXPECT_EQ(ToText(int16_t{-1}, "X"), "FFFF");
}

TEST(Format, FillsItemsOfEveryKind) {
    enum class Unnamed { Two = 2 };
    // The outer doubled braces are literal. Width counts characters, not bytes, so the two-byte é
    // gets two spaces, and a width too small cuts nothing off.
    EXPECT_EQ(Format("{{{1,3}|{0,-3}|{2, 1}}}", "é", 7, true), "{  7|é  |True}");
    // An empty optional and a null write nothing, and an enum without registered names writes its
    // number: "c", "", "04", "2", "".
    EXPECT_EQ(Format("{0}{1}{2:D2}{3}{4}", 'c', std::optional<int>(), std::optional(4), Unnamed::Two, nullptr), "c042");
    EXPECT_EQ(Format("{0:HH:mm} {1}", DateTime(2024, 3, 9, 5, 6), TimeSpan(1, 2, 3)), "05:06 01:02:03");
    EXPECT_EQ(FormatList("{1}{0:D2}{2}", ValueList{1, "x", nullptr}), "x01");
}

TEST(Format, RefusesBadFormats) {
    // The only argument is 1.5, so "{1}" has nothing to refer to and "{0:D}" asks for an integer
    // pattern on a fraction.
    for (const char* format : {"{", "}", "{}", "{0", "{a}", "{-1}", "{1}", "{0,}", "{0,99999999}", "{0:D}", "{0:Q}"}) {
        EXPECT_THROW((void)Format(format, 1.5), FormatException) << format;
    }
}

TEST(Numeric, CastsAreExactAtTheLimits) {
    // This float is 2^31, to which INT32_MAX itself rounds as a float, so a plain comparison with
    // that limit would let it through.
    EXPECT_FALSE(TryCast<int>(2147483648.0f));
    // The fraction is dropped before the range counts, which leaves exactly the minimum.
    EXPECT_EQ(TryCast<int>(-2147483648.9), INT32_MIN);
    EXPECT_EQ(SaturatingCast<int64_t>(1e30), INT64_MAX);
    EXPECT_EQ(SaturatingCast<int>(NAN), 0);
    EXPECT_THROW((void)CheckedCast<uint8_t>(-1), OverflowException);
    // A half goes down here, whereas the "F0" pattern writes 2.5 as 3.
    EXPECT_EQ(RoundToInt(2.5f), 2);
    EXPECT_EQ(WrappingAdd(INT32_MAX, 1), INT32_MIN);
}

TEST(Regex, FindsReplacesAndSplits) {
    const Regex pair(R"((?<key>\w+)=(\d+)?)");
    const std::vector<RegexMatch> matches = pair.Matches("é=1 \xFF b=");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].Group("key").Text, "é");
    // A byte offset: é takes two bytes, and the stray 0xFF is stepped over as one.
    EXPECT_EQ(matches[1].Index(), 7u);
    EXPECT_FALSE(matches[1].Group(2).Success);
    // "$$" writes one dollar; a reference to a group that doesn't exist, and a dollar at the end,
    // stay as written.
    EXPECT_EQ(pair.Replace("a=1;", "$2${key}$$$9[$&]$"), "1a$$9[a=1]$;");
    // Empty matches fall between characters, never inside the bytes of one.
    EXPECT_EQ(Regex("x*").Replace("é中", "-"), "-é-中-");
    // What a group captured is kept among the pieces; at the ";" the group took no part and adds
    // nothing.
    EXPECT_THAT(Regex("(,)|;").Split("a,b;"), ElementsAre("a", ",", "b", ""));
    EXPECT_TRUE(Regex(R"(^\u4e2d)" + Regex::Escape("[a.b]+"), RegexOptions::IgnoreCase).IsMatch("中[A.B]+"));
}

std::string Repeat(std::string_view text, size_t times) {
    std::string repeated;
    repeated.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

std::vector<std::string>& GivenUp() {
    // Lives outside the test because the reporter captures nothing, and holds copies because the
    // message is passed as a view.
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

TEST(Regex, ReportsBadPatternsAndGivesUpRunawaySearchesAsNoMatch) {
    EXPECT_THROW(Regex("("), ArgumentException);
    GivenUp().clear();
    Regex::SetGivenUpReporter([](std::string_view message) { GivenUp().emplace_back(message); });
    // The third text does end in the "c" its pattern wants, so no match there can only mean that
    // the search was given up.
    const struct {
        const char* Pattern;
        std::string Text;
    } runaway[] = {
        // Exponential backtracking, and a lazy search over a long page of unclosed headings.
        {"^(a+)+$", std::string(60, 'a') + "!"},
        {"<h2>(.*?)</h2>", "<h2>" + std::string(2'000'000, 'x')},
        {"^(?:a|b)*?c", std::string(Regex::MaxDepth + 10, 'a') + "c"},
        // A page of unclosed headings: each starting point alone is within its bound, but without one for the whole
        // search these would take half a minute and most of an hour.
        {"<h2>(.*?)</h2>", Repeat("<h2>", 16 * 1024)},
        {"<h2>(.*?)</h2>", Repeat("<h2>", 256 * 1024)},
    };
    for (const auto& [pattern, text] : runaway) {
        EXPECT_FALSE(Regex(pattern).Match(text).has_value()) << pattern;
    }
    // One report for each search given up, none twice.
    EXPECT_EQ(GivenUp().size(), std::size(runaway));
    EXPECT_THAT(GivenUp().front(), HasSubstr("given up"));
    // Within the bounds the same searches match.
    EXPECT_TRUE(Regex("<h2>(.*?)</h2>").IsMatch("<h2>" + std::string(50'000, 'x') + "</h2>"));
    EXPECT_TRUE(Regex("^(a+)+$").IsMatch(std::string(60, 'a')));
    // One starting point that needs more than its share of the budget over a megabyte is still found, and a search
    // with a great many matches has enough budget for every one of them.
    const std::string page = std::string(1 << 20, 'x') + "<h2>" + std::string(200'000, 'y') + "</h2>";
    EXPECT_EQ(Regex("<h2>(.*?)</h2>").Match(page)->Group(1).Text.size(), 200'000u);
    EXPECT_EQ(Regex("\\w+").Matches(Repeat("ab ", 400'000)).size(), 400'000u);
    Regex::SetGivenUpReporter(nullptr);
    // Still the same count, so none of the searches that matched was reported.
    EXPECT_EQ(GivenUp().size(), std::size(runaway));
}

TEST(Escaped, ShowsWhatAPeerSentAsOneInertLine) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain 1+1 = 2", "plain 1+1 = 2"},
        {"a\nb\r\tc\\n", "a\\nb\\r\\tc\\\\n"},
        {"\x1b[2J\a\x7f", "\\x1b[2J\\x07\\x7f"},
        // C1 as a raw byte and as a character.
        {"\x9b"
         "31m",
         "\\x9b31m"},
        {"\xc2\x9b"
         "31m|\xc2\x85",
         "\\u009b31m|\\u0085"},
        // The line and paragraph separators, which split a script's lines.
        {"one\xe2\x80\xa8two\xe2\x80\xa9three", "one\\u2028two\\u2029three"},
        // Bidirectional embeddings, overrides, isolates and marks.
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", "\\u202a\\u202b\\u202c\\u202d\\u202e"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
        // Letters of any script, and characters beside the escaped ones, stand as they are.
        {"caf\xc3\xa9 \xe4\xb8\xad \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a \xf0\x9f\x8e\xb2 "
         "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xaa",
         "caf\xc3\xa9 \xe4\xb8\xad \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a \xf0\x9f\x8e\xb2 "
         "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xaa"},
        // Bytes that are no UTF-8, a cut sequence among them.
        {"\xff\xe2\x80", "\\xff\\xe2\\x80"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(Base::Escaped(text), shown) << text;
    }
}

TEST(Escaped, ATerminalsLinesKeepTheirBreaksIndentedAndNothingThatDrivesIt) {
    // A line break is kept, but what follows is indented by two spaces, so text that imitates a
    // log entry can't begin at the margin. A carriage return is still escaped.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"one line", "one line"},
        {"a\x1b]0;owned\x07\n[Error] forged\r", "a\\x1b]0;owned\\x07\n  [Error] forged\\r"},
        {"\n\x9b"
         "2J\n",
         "\n  \\x9b2J\n  "},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(Base::EscapedLines(text), shown) << text;
    }
}

// With nothing to hear it, a failure nobody caught goes to the terminal, and may carry what a peer sent.
TEST(Escaped, AFailureNobodyHearsReachesTheTerminalEscaped) {
    // The sink is removed while this guard is being built, and comes back even if an assertion
    // leaves the test early.
    const Base::ScopeExit restoreSink(
        [previous = Base::SetUnhandledSink(nullptr)] { Base::SetUnhandledSink(previous); });
    std::FILE* const captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    // Sends out what is already buffered, so that it doesn't land in the capture.
    std::fflush(stderr);
    const int terminal = dup(STDERR_FILENO);
    ASSERT_GE(terminal, 0);
    dup2(fileno(captured), STDERR_FILENO);
    Base::ReportUnhandled(std::make_exception_ptr(Base::FormatException("a\x1b[2J\x9b"
                                                                        "31m\n[Error] forged")));
    // Must come before stderr is pointed back, or buffered output would miss the capture.
    std::fflush(stderr);
    dup2(terminal, STDERR_FILENO);
    close(terminal);
    std::string shown(4096, '\0');
    // The duplicated descriptor shares its position with the file, which now stands at the end of
    // the report.
    std::rewind(captured);
    // Cut to the bytes read, so that the filler is not searched.
    shown.resize(std::fread(shown.data(), 1, shown.size(), captured));
    std::fclose(captured);
    EXPECT_THAT(shown, testing::HasSubstr("a\\x1b[2J\\x9b31m\n  [Error] forged")) << shown;
    for (const char control : {'\x1b', '\x9b'}) {
        EXPECT_EQ(shown.find(control), std::string::npos) << shown;
    }
}
