/*
 * Exercises the text and binary codecs on in-memory data: Base64 and hex, checksums and
 * compression, Zip, JSON and URLs. Most tests pair a round trip with input that must be refused,
 * and the size limits are tried at the exact value and one below it. A refusal shows either as a
 * typed exception or as an empty result from a Try method.
 */
#include "base/codec/Compression.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/codec/Url.h"
#include "base/codec/Zip.h"
#include "base/text/Strings.h"

using namespace Base;

TEST(Encoding, RoundTripsAndRefusesMalformedText) {
    // Inputs of one, two and three bytes end in two, one and no padding characters.
    for (const auto& [plain, coded] : {std::pair{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}}) {
        EXPECT_EQ(ToBase64(AsBytes(plain)), coded);
        // A trailing line break is ignored when decoding.
        EXPECT_EQ(FromBase64(std::string(coded) + "\r\n"), ToBytes(plain));
    }
    // In order: padding left out, a lone digit, data after the padding, and a character of the URL
    // alphabet.
    for (const char* text : {"Zg", "Z===", "Zg==Zg==", "Zm9-"}) {
        EXPECT_THROW((void)FromBase64(text), FormatException) << text;
    }
    EXPECT_EQ(ToHex(FromHex("00fF")), "00ff");
    // An odd number of digits is refused, and so is a letter beyond f.
    EXPECT_THROW((void)FromHex("abc"), FormatException);
    EXPECT_THROW((void)FromHex("ag"), FormatException);
}

TEST(Compression, Crc32Continues) {
    // The checksum of "12345" is carried through an empty piece into "6789", and must equal that
    // of "123456789" taken at once.
    EXPECT_EQ(Crc32(AsBytes("6789"), Crc32({}, Crc32(AsBytes("12345")))), 0xCBF43926u);
}

TEST(Compression, RefusesCutAndOversizedData) {
    const Bytes data(100'000, 'x');
    for (const DeflateFormat format : {DeflateFormat::Raw, DeflateFormat::Zlib, DeflateFormat::Gzip}) {
        Bytes packed = Deflate(data, format);
        EXPECT_EQ(Inflate(packed, format, data.size()), data);
        // The limit is inclusive: 100,000 bytes fit a limit of 100,000 but not one of 99,999.
        EXPECT_THROW((void)Inflate(packed, format, data.size() - 1), InvalidDataException);
        packed.pop_back();
        EXPECT_THROW((void)Inflate(packed, format, data.size()), InvalidDataException);
    }
    EXPECT_TRUE(ToHex(Deflate({}, DeflateFormat::Gzip)).starts_with("1f8b"));
    const Bytes block = Lz4Compress(data);
    EXPECT_EQ(Lz4Decompress(block, data.size()), data);
    EXPECT_EQ(Lz4Decompress(Lz4Compress({}), 0), Bytes());
    // An LZ4 block does not record its unpacked size, so the caller must give it exactly. A huge
    // size has to end in the same exception, not in an attempt to allocate it.
    for (const size_t size : {data.size() - 1, data.size() + 1, SIZE_MAX}) {
        EXPECT_THROW((void)Lz4Decompress(block, size), InvalidDataException);
    }
}

TEST(Zip, RoundTripsWithinItsBoundAndNoticesDamage) {
    const std::vector<ZipEntry> entries{{"b", ToBytes("abc")}, {"a/é", Bytes(50'000, 1)}, {"empty", {}}};
    Bytes archive = WriteZip(entries);
    // The bound covers the entries together: 3 + 50,000 + 0 is 50,003, so one byte less is refused
    // below.
    EXPECT_EQ(ReadZip(archive, 50'003), entries);
    EXPECT_TRUE(ReadZip(WriteZip({}), 0).empty());
    EXPECT_THROW((void)ReadZip(archive, 50'002), InvalidDataException);
    // With no effective bound, only the cut can cause this refusal.
    EXPECT_THROW((void)ReadZip(ByteView(archive).first(60), SIZE_MAX), InvalidDataException);
    EXPECT_THROW((void)WriteZip({{"a", {}}, {"a", {}}}), InvalidDataException);
    // The first local header's checksum and sizes, which the central directory repeats and a reader of it alone
    // never looks at.
    for (const size_t inLocalHeader : {14u, 18u, 22u}) {
        Bytes damaged = archive;
        damaged[inLocalHeader] ^= 1;
        EXPECT_THROW((void)ReadZip(damaged, SIZE_MAX), InvalidDataException) << inLocalHeader;
    }
    // A local header has 30 fixed bytes and the name "b" adds one, so this offset lies in the
    // first entry's contents.
    constexpr size_t InsideFirstFile = 32;
    archive[InsideFirstFile] ^= 1;
    EXPECT_THROW((void)ReadZip(archive, SIZE_MAX), InvalidDataException);
}

TEST(Json, KeepsOrderAndNumberKinds) {
    // The members are not in alphabetical order, and 1 and 1.0 must stay an integer and a double
    // for the text to come back unchanged.
    const std::string text = R"({"z":[1,1.0,-9223372036854775808,null,true],"Name":"é\n","a":{}})";
    const Value value = Json::Parse(text);
    EXPECT_EQ(Json::Write(value), text);
    EXPECT_EQ(Json::MemberIgnoreCase(value, "name").AsText(), "é\n");
    // This is one more than the largest signed 64-bit integer, so the number becomes a double.
    EXPECT_TRUE(Json::Parse("9223372036854775808").IsDouble());
    // A byte that is not valid UTF-8 is written as the replacement character, which keeps the
    // output valid.
    EXPECT_EQ(Json::Write(ValueMap{{"a", "\xFF"}}, Json::Style::Indented), "{\n  \"a\": \"\uFFFD\"\n}");
}

TEST(Json, RefusesMalformedTextAndSaysWhere) {
    // The list covers no value, a trailing comma, text after the value, a number beyond a double's
    // range, an embedded zero byte and very deep nesting.
    for (const std::string& text : std::vector<std::string>{
             "", "[1,]", "{} x", "1e999", {'1', '\0', '2'}, std::string(9999, '[') + std::string(9999, ']')}) {
        EXPECT_FALSE(Json::TryParse(text)) << text.substr(0, 9);
    }
    // Both counts start at one: on the second line the quoted name takes columns 1 to 3 and the
    // space 4, so the stray 1 is at 5.
    EXPECT_THAT([] { (void)Json::Parse("{\n\"a\" 1}"); },
                testing::ThrowsMessage<FormatException>(testing::HasSubstr("line 2, column 5")));
}

TEST(Json, AWriteStopsAtItsLimitAndLeavesLaterWritesUnbounded) {
    const Value list = ValueList(2000, Value(std::string(100, 't')));
    const size_t whole = Json::Write(list).size();
    // Each string takes 100 bytes and two quotes. With 1,999 commas and two brackets that is
    // 204,000 + 1,999 + 2 = 206,001.
    ASSERT_EQ(whole, 2000u * 103 + 1);
    const struct {
        Json::Style Style;
        size_t Limit;
        bool Refused;
    } cases[] = {
        {Json::Style::Compact, 6000, true},      {Json::Style::Indented, 6000, true},
        {Json::Style::Compact, whole - 1, true}, {Json::Style::Compact, whole, false},
        {Json::Style::Compact, 0, true},
    };
    // A text of exactly the limit passes, and a limit of 0 means no room, not no limit.
    for (const auto& test : cases) {
        if (test.Refused) {
            EXPECT_THAT([&] { (void)Json::Write(list, test.Style, test.Limit); },
                        testing::ThrowsMessage<Json::TooLongException>(
                            testing::HasSubstr("longer than " + std::to_string(test.Limit) + " bytes")))
                << test.Limit;
        } else {
            EXPECT_EQ(Json::Write(list, test.Style, test.Limit).size(), whole);
        }
        // Nothing of the refused write stays with the thread.
        EXPECT_EQ(Json::Write(Value(1)), "1");
        EXPECT_EQ(Json::Write(list).size(), whole);
    }
    // The limit bounds the text as it is written, malformed text and indentation included.
    EXPECT_EQ(Json::Write(ValueMap{{"\xFF", "\xFF"}}, Json::Style::Indented, 18), "{\n  \"\uFFFD\": \"\uFFFD\"\n}");
}

TEST(Url, TakesAbsoluteUrlsApart) {
    // Scheme and host come out in lower case, the port follows from the scheme, and an empty path
    // becomes "/".
    const Url url = Url::Parse("HTTPS://me@Example.test?a=1+%E4%B8%AD&b#top");
    EXPECT_EQ(std::tie(url.Scheme, url.UserInfo, url.Host, url.Port, url.Path, url.Fragment),
              std::tuple("https", "me", "example.test", 443, "/", "top"));
    // The plus is read as a space and written back as %20, and a name without a value gains an
    // equals sign.
    EXPECT_EQ(Url::BuildQuery(Url::ParseQuery(url.Query)), "a=1%20%E4%B8%AD&b=");
    // The colons inside the brackets belong to the address, and only the one after them starts the
    // port.
    EXPECT_EQ(Url::Parse("ws://[::1]:81/x").Port, 81);
    EXPECT_EQ(Url::Parse("file:///a/b").Path, "/a/b");
    EXPECT_EQ(Url::Unescape("%zz+%4"), "%zz+%4");
    // Broken escapes stay as they are. An escaped plus remains a plus, since only a literal one
    // turns into a space.
    EXPECT_EQ(Url::Unescape("%zz+%2B%4", {.PlusAsSpace = true}), "%zz +%4");
    EXPECT_EQ(Url::ParseQuery("?a+b=c+%2B+&+=%"), (QueryPairs{{"a b", "c + "}, {" ", "%"}}));
    // These lack a scheme or a host, have a port above 65535 or not numeric, or contain a
    // backslash or a line break.
    for (const char* text : {"a/b", "http://", "http://a:65536", "http://a:x", "http://a\\@b/", "http://a/\r\nb"}) {
        EXPECT_FALSE(Url::TryParse(text)) << text;
    }
}

TEST(Url, EscapesAllButTheKeptBytesInTheCallersForm) {
    const std::string text = std::string("a Z~-_.*!:&+%\t\x7f") + "é";
    // Kept replaces the default set instead of adding to it: the last two rows leave out the
    // tilde, which then becomes %7e.
    const struct {
        Url::Escaping Escaping;
        const char* Expected;
    } cases[] = {
        {{}, "a%20Z~-_.%2A%21%3A%26%2B%25%09%7F%C3%A9"},
        {{.Kept = "-._~:"}, "a%20Z~-_.%2A%21:%26%2B%25%09%7F%C3%A9"},
        {{.Kept = "-_.*", .SpaceAsPlus = true, .LowerCaseHex = true}, "a+Z%7e-_.*%21%3a%26%2b%25%09%7f%c3%a9"},
        {{.Kept = "-_.!*()", .SpaceAsPlus = true, .LowerCaseHex = true}, "a+Z%7e-_.*!%3a%26%2b%25%09%7f%c3%a9"},
    };
    for (const auto& [escaping, expected] : cases) {
        EXPECT_EQ(Url::Escape(text, escaping), expected);
        // One way of unescaping undoes each form, because a plus in the text is escaped in all of
        // them.
        EXPECT_EQ(Url::Unescape(Url::Escape(text, escaping), {.PlusAsSpace = true}), text) << expected;
    }
    // The explicit length is needed, since a plain C string would end before the zero byte.
    EXPECT_EQ(Url::Escape(std::string_view("\0", 1)), "%00");
}
