/*
 * Pins the wire format and the text form of the analytics records. Records are encoded to bytes
 * and compared with literals, handmade bytes are decoded to show what the reader accepts, and
 * ToString is compared with a query string. The last test looks a record up in the message
 * registry by name. The byte literals are the contract with the receiver, so a changed field
 * number, order or length form shows up here.
 */
#include "integrations/analytics/Records.h"

#include "base/codec/Url.h"
#include "base/io/Stream.h"
#include "net/proto/PType.h"

namespace KVN {
namespace {

using Base::Bytes;

Bytes Encode(const IMessage& record) {
    Base::MemoryStream stream;
    // Flush has to come before Data is read, or bytes still held by the writer would be absent
    // from the result.
    CodedOutputStream writer(stream, true);
    record.Encode(writer);
    writer.Flush();
    return stream.Data();
}

UserClick DecodeClick(const Bytes& bytes) {
    CodedInputStream reader(bytes);
    UserClick click;
    click.Decode(reader);
    return click;
}

TEST(Records, EncodeToTheBytesThatTheStreamExpects) {
    UserClick click;
    EXPECT_EQ(Encode(click), Bytes());
    click.GameCd = 1041;
    click.JsonAttrs = {{"a", "b"}};
    click.BusinessName = "x";
    // 1041 becomes 0x91 0x08, which is 0x11 + 8 * 128. The map's length of 6 is padded to five
    // bytes, 0x86 0x80 0x80 0x80 0x00, and its field 100 is written before field 11.
    EXPECT_EQ(Encode(click), (Bytes{0x18, 0x91, 0x08, 0xA2, 0x06, 0x86, 0x80, 0x80, 0x80, 0x00, 0x0A, 0x01, 0x61, 0x12,
                                    0x01, 0x62, 0x5A, 0x01, 0x78}));

    ClientFps fps;
    // An empty list still writes its tag and a padded length of 0, whereas the empty click above
    // gives no bytes.
    EXPECT_EQ(Encode(fps), (Bytes{0x52, 0x80, 0x80, 0x80, 0x80, 0x00}));
    fps.FpsArr = {60, 300};
    fps.FpsArrDuration = 1;
    EXPECT_EQ(Encode(fps), (Bytes{0x52, 0x83, 0x80, 0x80, 0x80, 0x00, 0x3C, 0xAC, 0x02, 0x5D, 0x00, 0x00, 0x80, 0x3F}));

    InGameMail mail;
    mail.CreatedAt = 5;
    mail.Attachment = "z";
    EXPECT_EQ(Encode(mail), (Bytes{0x20, 0x05, 0xA2, 0x01, 0x01, 0x7A}));
}

TEST(Records, DecodingReadsOnlyPackedListsAndAppendsEachBlock) {
    const Bytes bytes{0x52, 0x81, 0x80, 0x80, 0x80, 0x00, 0x3C, 0x50, 0x07, 0x52, 0x01, 0x01};
    CodedInputStream reader(bytes);
    ClientFps fps;
    fps.FpsArr = {9};
    fps.Decode(reader);
    // The 9 set beforehand is gone, so decoding starts a fresh list; the blocks holding 60 and 1
    // are then joined.
    EXPECT_EQ(fps.FpsArr, (std::vector<int32_t>{60, 1})) << "an element behind tag 80 is skipped";
}

TEST(Records, DecodingDropsAnEmptyEntryAndRefusesARepeatedKey) {
    UserClick click;
    click.JsonAttrs = {{"", ""}, {"a", ""}};
    const Bytes once = Encode(click);
    EXPECT_EQ(DecodeClick(once).JsonAttrs, (AttributeMap{{"a", ""}}));
    // An entry whose bytes hold neither its key nor its value reads as the empty one, which is written as no bytes.
    const Bytes unknownOnly{0xA2, 0x06, 0x02, 0x20, 0x40};
    EXPECT_TRUE(DecodeClick(unknownOnly).JsonAttrs.empty());
    EXPECT_EQ(Encode(DecodeClick(unknownOnly)), Bytes());

    // Two encodings end to end are still well-formed bytes, but the key "a" now comes twice, and
    // decoding throws instead of letting the last one win.
    Bytes twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_THROW(DecodeClick(twice), Base::ArgumentException);
}

TEST(Records, TheTextFormIsAQuery) {
    ClientFps fps;
    const std::string header = "&TestFlag=0&Sid=0&GameCd=0&UserId=&CreatedAt=0&SessionId=&GameQuality=";
    // Empty FpsArr and JsonAttrs leave out their whole parameter, while empty strings and zeros
    // keep theirs.
    EXPECT_EQ(fps.ToString(), header + "&Stage=&SinceStartup=0&FpsArrDuration=0");

    fps.Stage = "a&b=c";
    fps.SinceStartup = 1.0f / 3;
    fps.FpsArr = {60, 30};
    fps.JsonAttrs = {{"k/", "\"\n😀"}};
    EXPECT_EQ(fps.ToString(), header +
                                  "&Stage=a%26b%3Dc&SinceStartup=0.3333333&FPS=60%2C30&FpsArrDuration=0&JsonAttrs=" +
                                  Base::Url::Escape(R"({"k/":"\"\n\ud83d\ude00"})"));
}

TEST(Records, AreKnownToTheRegistryByTheirShortNames) {
    Msg_Framework_bi_kinesis_pb_client::HotFix_Initlize();
    EXPECT_EQ(PType::MsgName2ID("UserClick"), 3883769749u);
    // The ID leads back to a new message, and the cast proves that it is of the right type.
    EXPECT_TRUE(std::dynamic_pointer_cast<ClientFps>(PType::InstantiateMsg(PType::MsgName2ID("ClientFps"))));
}

} // namespace
} // namespace KVN
