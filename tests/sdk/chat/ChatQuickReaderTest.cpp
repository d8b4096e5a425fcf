/*
 * Runs sample chat texts through two readers and compares what comes out as plain strings: the
 * value written back to JSON, the message of a thrown exception, or a marker that the quick reader
 * passed the text on. Small wrappers turn the outcome for a record or a frame into such a string,
 * and the Expect helpers hold them against tables that also say whether the quick reader has to
 * take the text. On the quick path the text is first split into members, and only then is a record
 * or frame built from them. The last test goes further and builds a finished chat message from
 * both results.
 */
#include "base/codec/Json.h"
#include "sdk/chat/ChatMessage.h"
#include "sdk/chat/WsChatMessage.h"
#include "support/sdk/ChatFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The quick reader must give exactly what the general one gives wherever it takes a text, errors included, and must
// take the common frames; everything unusual it leaves to the general reader.
namespace {

using namespace NYX::Chat;

// Can't be mistaken for a real outcome: it is no valid JSON text, and error outcomes begin with
// "error: ".
constexpr const char* Declined = "declined";

// Makes a thrown error an ordinary outcome, so two readers agree on a bad text only if their
// messages match word for word.
std::string ErrorText(const std::exception& error) {
    return std::string("error: ") + error.what();
}

// The reference outcome. Parsing, reading and writing back share one try block, so an exception
// from any of the three becomes the returned text.
template <ChatRecord T>
std::string Generally(std::string_view text) {
    try {
        T record{};
        ReadField(ParseBounded(text), record);
        return ToJsonText(record);
    } catch (const std::exception& error) {
        return ErrorText(error);
    }
}

// The members must be filled before the record is read from them, and a refusal at either step
// gives the same marker. An exception is not a refusal: it comes back as error text and so fails a
// case that expects a decline.
template <ChatRecord T>
std::string Quickly(std::string_view text) {
    try {
        QuickObject members;
        T record{};
        if (!ReadQuickObject(text, members) || !QuickReadRecord(members, record)) {
            return Declined;
        }
        return ToJsonText(record);
    } catch (const std::exception& error) {
        return ErrorText(error);
    }
}

// The frame counterpart of the general record path: the envelope and its result are built from the
// parsed value tree, then written back as JSON.
template <class T>
std::string FrameGenerally(std::string_view text) {
    try {
        return WsChatMessage<T>::FromValue(ParseBounded(text)).ToJson();
    } catch (const std::exception& error) {
        return ErrorText(error);
    }
}

template <class T>
std::string FrameQuickly(std::string_view text) {
    try {
        QuickObject members;
        // A text refused here never reaches the type comparison below, so that check covers only
        // texts whose members were split successfully.
        if (!ReadQuickObject(text, members)) {
            return Declined;
        }
        // The type and id the dispatcher reads first agree as well.
        EXPECT_EQ(GetMessageTypeWithMembers(members), GetMessageTypeWithJson(text)) << text;
        // A second chance to decline: the text may be a well-formed object and still hold a value
        // the quick path won't take, in which case the result is empty.
        const auto message = WsChatMessage<T>::FromMembers(members);
        return message ? message->ToJson() : Declined;
    } catch (const std::exception& error) {
        return ErrorText(error);
    }
}

// With Taken true, the quick outcome must equal the general one, even if that is an error text.
// With false it must be the decline marker, whatever the general reader makes of the text.
struct Case {
    std::string Text;
    bool Taken;
};

template <ChatRecord T>
void ExpectRecordsAgree(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Computed for declined cases too, so that a failure shows what the general reader would
        // have given.
        const std::string general = Generally<T>(c.Text);
        EXPECT_EQ(Quickly<T>(c.Text), c.Taken ? general : Declined) << c.Text << "\n general: " << general;
    }
}

template <class T>
void ExpectFramesAgree(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const std::string general = FrameGenerally<T>(c.Text);
        EXPECT_EQ(FrameQuickly<T>(c.Text), c.Taken ? general : Declined) << c.Text << "\n general: " << general;
    }
}

/// Every text cut short is no JSON, so the quick reader declines each one.
template <ChatRecord T>
void ExpectCutTextsDeclined(const std::string& text) {
    // Cuts by bytes, from the empty text up to one byte short of the whole, so a cut may fall
    // inside an escape or a multi-byte character. The text should end with its closing brace and
    // nothing after it: with trailing white space, the last cuts would still be complete JSON.
    for (size_t size = 0; size < text.size(); ++size) {
        const std::string cut = text.substr(0, size);
        // ASSERT leaves the helper at the first wrong cut, rather than reporting hundreds of
        // similar failures.
        ASSERT_EQ(Quickly<T>(cut), Declined) << cut;
        ASSERT_EQ(FrameQuickly<std::string>(cut), Declined) << cut;
    }
}

/// A text message's body with `content` as the JSON of its text, escapes and all.
std::string Body(const std::string& content, const std::string& extra = {}) {
    // `extra` goes after the last member and before the closing brace, so it has to begin with a
    // comma. Naming a member that is already there makes a repeated name: Body("a",
    // R"(,"source":"x")") ends in "source":"player","source":"x"}.
    return R"({"payloadTypeInString":"text","payloadTypeInEnum":0,"meta":"{\"playerID\":\"1002\"}",)"
           R"("textPayloadValue":{"payloadTypeInString":"text","payloadTypeInEnum":0,"content":")" +
           content + R"(","sourceLanguage":"en","contentTranslated":{"de":"Hallo","fr":"Salut"}},"source":"player")" +
           extra + "}";
}

TEST(ChatQuickReader, AgreesOnBodiesWithEscapesAndUnicode) {
    // Raw literals pass the backslashes on to the reader, while plain ones such as "\xff" put the
    // byte itself into the text. The invalid UTF-8 covers a stray byte, an overlong NUL (c0 80),
    // an encoded surrogate (ed a0 80), a value above U+10FFFF (f4 90 80 80) and a sequence cut
    // after two of three bytes. The NUL case passes its length, 3 + 1 + 4 = 8, since the string
    // would otherwise end at the NUL.
    ExpectRecordsAgree<Payload>({
        {Body("Rally at the north gate"), true},
        {Body(R"(q\"b\\s\/l\b\f\n\r\t.)"), true},
        {Body(R"(\u0041\u00e9\u4E2D\u0000)"), true},
        {Body(R"(\ud83d\ude00 and \uD83D\uDE00)"), true},
        {Body("中文 é 😀"), true},
        // What the general parser refuses: lone or mismatched surrogates, unknown or short escapes.
        {Body(R"(\ud83dx)"), false},
        {Body(R"(\ude00)"), false},
        {Body(R"(\ud83d\u0041)"), false},
        {Body(R"(\x41)"), false},
        {Body(R"(\u12)"), false},
        // Bytes that are no UTF-8, raw control characters and NUL.
        {Body("\xff"), false},
        {Body("\xc0\x80"), false},
        {Body("\xed\xa0\x80"), false},
        {Body("\xf4\x90\x80\x80"), false},
        {Body("\xe4\xb8"), false},
        {Body("\x01"), false},
        {Body("tab\there"), false},
        {Body(std::string("nul\0here", 8)), false},
        // A key with an escape is compared as it stands nowhere, so the general reader decides.
        {Body("hi", R"(,"\u0073ource":"x")"), false},
    });
}

TEST(ChatQuickReader, AgreesOnNumbersNullsNestingAndRepeatedNames) {
    // The numbers are appended as a second payloadTypeInEnum after the 0 that the body already
    // holds. 4294967296 is 2^32, one more than 32 unsigned bits can hold. The nesting pair marks
    // the depth limit: 15 arrays inside the outer object are taken, 16 are not.
    ExpectRecordsAgree<Payload>({
        {Body("a", R"(,"payloadTypeInEnum":-0)"), true},
        {Body("a", R"(,"payloadTypeInEnum":0.0)"), false},
        {Body("a", R"(,"payloadTypeInEnum":1e2)"), false},
        {Body("a", R"(,"payloadTypeInEnum":4294967296)"), false},
        {Body("a", R"(,"payloadTypeInEnum":99999999999999999999)"), false},
        {Body("a", R"(,"payloadTypeInEnum":"0")"), false},
        {Body("a", R"(,"payloadTypeInEnum":01)"), false},
        {R"({"meta":null,"textPayloadValue":null,"source":null})", true},
        {R"({"textPayloadValue":{"content":null,"contentTranslated":{"de":null,"fr":"7"}}})", true},
        // A text that comes as a number is no text.
        {R"({"textPayloadValue":{"contentTranslated":{"fr":7}}})", false},
        {R"({"textPayloadValue":{"content":5}})", false},
        {R"({"textPayloadValue":{"contentTranslated":{"de":true}}})", false},
        {R"({"textPayloadValue":"text"})", false},
        {R"({"textPayloadValue":[]})", false},
        {Body("a", R"(,"extra":{"a":[1,{"b":[null,true,false,"x",-7]}],"c":{}})"), true},
        {Body("a", R"(,"extra":[1.5])"), false},
        {Body("a", R"(,"extra":)" + std::string(15, '[') + std::string(15, ']')), true},
        {Body("a", R"(,"extra":)" + std::string(16, '[') + std::string(16, ']')), false},
        // The last of repeated names counts, whatever the earlier ones held, also inside a map.
        {Body("a", R"(,"source":"first","source":"second")"), true},
        {Body("a", R"(,"meta":true,"meta":"later")"), true},
        {R"({"textPayloadValue":{"contentTranslated":{"de":"a","fr":"b","de":"c"}}})", true},
        {" \n{ \"source\" : \"x\" ,\t\"meta\" :null }\r\n", true},
        {"{}", true},
        {Body("a") + " x", false},
        {Body("a") + "{}", false},
        {"\xef\xbb\xbf" + Body("a"), false},
        {"[]", false},
        {"null", false},
        {R"("text")", false},
        {"", false},
    });
    // Valid JSON from "k0":0 to "k39":39, declined all the same: an object with this many members
    // is left to the general reader.
    std::string many = "{";
    for (int i = 0; i < 40; ++i) {
        many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    // Turns the comma after the last member into the closing brace.
    many.back() = '}';
    ExpectRecordsAgree<Payload>({{many, false}});
    ExpectCutTextsDeclined<Payload>(Body(R"(a\"b\u00e9\ud83d\ude00中)"));
}

TEST(ChatQuickReader, AgreesOnPushedFramesAndTheirRecords) {
    const std::string record = Frames::RoomRecord(Body(R"(Rally \"now\" \u00e9)"));
    // Taken speaks of the envelope here: a frame whose result string holds broken JSON is still
    // taken, and both readers must then end in the same outcome. The err_code 3000000000 is above
    // 2147483647, the largest signed 32-bit number.
    ExpectFramesAgree<WsChatMessageContent>({
        {Frames::PushedFrame(record), true},
        {Frames::PushedFrame(Frames::RoomRecord(Body("中文"))), true},
        {R"({"type":"chat","msg_id":"7","result":null,"success":true})", true},
        {R"({"type":"CHAT","game_id":"12"})", true},
        // Texts that come as numbers make no frame.
        {R"({"type":"chat","msg_id":7,"result":null,"success":true})", false},
        {R"({"type":5,"result":"","content":""})", false},
        {R"({"type":"CHAT","game_id":12})", false},
        // A record that is no string, a malformed one inside its string, and envelope values of the wrong kind.
        {R"({"type":"chat","result":{"dbid":1}})", false},
        {R"({"type":"chat","result":5})", false},
        {R"({"type":"chat","result":"{\"dbid\":"})", true},
        {R"({"type":"chat","result":"{\"dbid\":\"12\"}"})", true},
        {R"({"type":"chat","content":"{\"chat_type\":\"chat\"}","result":"[]"})", true},
        {R"({"type":"chat","err_code":3000000000})", false},
        {R"({"type":"chat","success":"yes"})", false},
        {R"({"type":true})", false},
        {Frames::PushedFrame(record, R"(,"success":false,"err_code":405,"err_msg":"muted")"), true},
    });
    // With a plain string as the result type, the result is the text itself and not a record
    // inside a string.
    ExpectFramesAgree<std::string>({
        {R"({"type":"ping","msg_id":"p1","result":"pong \u00e9"})", true},
        {R"({"type":"ping","msg_id":"p1","result":null})", true},
        {R"({"type":"ping","msg_id":"p1","result":[]})", false},
    });
    // Records read directly, without a frame around them. A dbid given as text is declined here,
    // though the same member inside a frame's result string above leaves the frame taken. A number
    // is accepted for chat_type but not for bundle_id or sender_jid.
    ExpectRecordsAgree<WsChatMessageContent>({
        {record, true},
        {R"({"chat_type":"Chat","dbid":"12"})", false},
        {R"({"chat_type":5,"tid":-3})", true},
        {R"({"chat_type":"chat","bundle_id":42})", false},
        {R"({"sender_jid":1002})", false},
        {R"({"chat_type":{},"dbid":1})", false},
    });
    ExpectCutTextsDeclined<WsChatMessageContent>(Frames::PushedFrame(record));
}

TEST(ChatQuickReader, AgreesOnListsAndRecordsInsideStrings) {
    const std::string record = Frames::RoomRecord(Body("hi"));
    // The spaces around the comma between the two records check that white space inside a list is
    // skipped.
    ExpectRecordsAgree<WsGetHistoryMessageResult>({
        {R"({"jid":"r","chat_record":[)" + record + " , " + record + "]}", true},
        {R"({"jid":"r","chat_record":[]})", true},
        {R"({"jid":"r","chat_record":[1]})", false},
        {R"({"jid":"r","chat_record":{}})", false},
    });
    // A null entry in a list of texts is taken, while a number or a boolean makes the quick reader
    // decline the whole record.
    ExpectRecordsAgree<WsAddBlackListMessage>({
        {R"({"black_list":["a","b\"",null]})", true},
        {R"({"black_list":["a",3]})", false},
        {R"({"black_list":[true]})", false},
    });
    // The body is a string within this JSON, and the first case below writes this JSON as a string
    // once more, so its quotes are escaped twice and have to be undone layer by layer.
    const std::string sticky = Base::Json::Write(Base::ValueMap{{"dbid", "1"}, {"timestamp", 5}, {"body", Body("x")}});
    ExpectRecordsAgree<WsStickyAnnouncementResult>({
        {R"({"muc_jid":"r","exist":true,"body_content":)" + Base::Json::Write(sticky) + R"(,"bodytype":"t"})", true},
        {R"({"muc_jid":"r","exist":true,"body_content":""})", true},
        {R"({"muc_jid":"r","exist":true,"body_content":"not json"})", true},
        {R"({"muc_jid":"r","exist":true,"body_content":{}})", false},
    });
    // Unlike the texts above, affiliation may come as a number and the record is still taken; a
    // list is declined.
    ExpectRecordsAgree<WsPresenceMessageResult>({
        {R"({"muc_jid":"r","affiliation":"owner"})", true},
        {R"({"muc_jid":"r","affiliation":5})", true},
        {R"({"muc_jid":"r","affiliation":[]})", false},
    });
    // A mail notice's own records read themselves from a value tree.
    ExpectRecordsAgree<Payload>({
        {R"({"payloadTypeInEnum":5,"mailAnnouncePayloadValue":{"message_type":"NewMailToUser","lost_mails":null}})",
         true},
        {R"({"payloadTypeInEnum":5,"mailAnnouncePayloadValue":{"lost_mails":[{}]}})", false},
    });
}

TEST(ChatQuickReader, APushedMessageReadsIntoTheSameMessageEitherWay) {
    const std::string frame = Frames::PushedFrame(Frames::RoomRecord(Body(R"(Rally \"now\" \ud83d\ude00)")));
    QuickObject members;
    // ASSERT, since the steps below need filled members; the next one likewise guards the
    // dereference of the frame and its result.
    ASSERT_TRUE(ReadQuickObject(frame, members));
    const auto quick = WsChatMessage<WsChatMessageContent>::FromMembers(members);
    ASSERT_TRUE(quick && quick->Result);
    const ChatMessage message = ChatMessage::CreateChatMessage(*quick->Result, "me");
    const auto general = WsChatMessage<WsChatMessageContent>::FromValue(ParseBounded(frame));
    // Compares the finished messages, which are built from the records by the same call and with
    // the same user.
    EXPECT_EQ(message.ToString(), ChatMessage::CreateChatMessage(*general.Result, "me").ToString());
    // Fixed expectations from here on, because the comparison above would also pass if both
    // readers made the same mistake.
    EXPECT_EQ(message.from, "reserved|world");
    EXPECT_EQ(message.payload->textPayloadValue->content, "Rally \"now\" \xf0\x9f\x98\x80");
    EXPECT_EQ(message.payload->textPayloadValue->contentTranslated->At("fr"), "Salut");
}

} // namespace
