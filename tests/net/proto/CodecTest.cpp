#include "Messages.h"
#include "NetTest.h"
#include "base/io/File.h"
#include "base/io/Stream.h"
#include "net/proto/DiscriminatedUnionObject.h"
#include "net/proto/PType.h"

namespace Sample {
struct LaterWins : TextMessage<LaterWins> {};
namespace Other {
struct LaterWins : TextMessage<LaterWins> {};
} // namespace Other
} // namespace Sample

namespace {

using namespace KVN;
using namespace Sample;
using namespace testing;
using Testing::Hex;

Base::Bytes Written(const std::function<void(CodedOutputStream&)>& write, size_t bufferSize = 4096) {
    Base::MemoryStream stream;
    CodedOutputStream writer(stream, bufferSize, true);
    write(writer);
    writer.Dispose();
    EXPECT_EQ(writer.Position(), stream.Length());
    return stream.Data();
}

Base::Bytes Encoded(const IMessage& message, size_t bufferSize = 4096) {
    return Written([&](CodedOutputStream& writer) { message.Encode(writer); }, bufferSize);
}

March Decoded(const Base::Bytes& bytes, bool throughStream = false) {
    Base::MemoryStream stream(bytes);
    CodedInputStream reader(bytes);
    if (throughStream) {
        reader.Reset(stream, true);
    }
    March march;
    march.Decode(reader);
    return march;
}

template <class Parameter, class Result, class T>
void ExpectScalar(void (CodedOutputStream::*write)(Parameter), Result (CodedInputStream::*read)(), T value,
                  std::string_view hex) {
    const Base::Bytes bytes = Hex(hex);
    EXPECT_EQ(Written([&](CodedOutputStream& writer) { (writer.*write)(value); }), bytes) << hex;
    CodedInputStream reader(bytes);
    EXPECT_EQ((reader.*read)(), value) << hex;
    EXPECT_TRUE(reader.IsAtEnd()) << hex;
}

TEST(Codec, ScalarsHaveTheStandardBytes) {
    using In = CodedInputStream;
    using Out = CodedOutputStream;
    ExpectScalar(&Out::WriteInt32, &In::ReadInt32, -1, "FF FF FF FF FF FF FF FF FF 01");
    ExpectScalar(&Out::WriteInt32, &In::ReadInt32, 300, "AC 02");
    ExpectScalar(&Out::WriteUInt32, &In::ReadUInt32, UINT32_MAX, "FF FF FF FF 0F");
    ExpectScalar(&Out::WriteInt64, &In::ReadInt64, INT64_MIN, "80 80 80 80 80 80 80 80 80 01");
    ExpectScalar(&Out::WriteSInt32, &In::ReadSInt32, INT32_MIN, "FF FF FF FF 0F");
    ExpectScalar(&Out::WriteSInt32, &In::ReadSInt32, 1, "02");
    ExpectScalar(&Out::WriteSInt64, &In::ReadSInt64, INT64_MAX, "FE FF FF FF FF FF FF FF FF 01");
    ExpectScalar(&Out::WriteSFixed32, &In::ReadSFixed32, -2, "FE FF FF FF");
    ExpectScalar(&Out::WriteFixed64, &In::ReadFixed64, uint64_t{0x0102030405060708}, "08 07 06 05 04 03 02 01");
    ExpectScalar(&Out::WriteFloat, &In::ReadFloat, 1.5f, "00 00 C0 3F");
    ExpectScalar(&Out::WriteDouble, &In::ReadDouble, -2.0, "00 00 00 00 00 00 00 C0");
    ExpectScalar(&Out::WriteBool, &In::ReadBool, true, "01");
}

TEST(Codec, AMessageHasTheBytesTheServerExpectsWhateverTheBufferSize) {
    March march;
    march.Offset = -2;
    march.Checksum = 1;
    march.Leader = Rank::Outcast;
    march.Scout.emplace().Name = "ab";
    march.Path = {1, 2, 3};
    march.Notes = {{"k", "v"}, {"", ""}};
    const Base::Bytes expected = Hex("10 03  1D 01000000  30 FEFFFFFFFFFFFFFFFF01  42 8480808000 22026162"
                                     "52 8380808000 010203  A206 8680808000 0A016B 120176  A206 8080808000");
    for (const size_t bufferSize : {1, 3, 7, 4096}) {
        EXPECT_EQ(Encoded(march, bufferSize), expected) << bufferSize;
    }
    EXPECT_EQ(Encoded(Decoded(expected)), expected);
    EXPECT_EQ(Encoded(March()), Hex("52 8080808000"));
}

TEST(Codec, ALargeNestedMessageSurvivesTheRoundTripAndDecodingResetsTheTarget) {
    March march;
    march.Token.assign(10000, 0xAB);
    march.Escorts.resize(2);
    march.Escorts[1].Troops.resize(900);
    march.Escorts[1].Troops.back().Name = "末尾";
    const Base::Bytes bytes = Encoded(march);

    March copy = Decoded(bytes, true);
    EXPECT_EQ(copy.Escorts.at(1).Troops.at(899).Name, "末尾");
    EXPECT_EQ(Encoded(copy), bytes);

    CodedInputStream nothing;
    copy.Decode(nothing);
    EXPECT_EQ(Encoded(copy), Encoded(March()));
}

TEST(Codec, ReadsMinimalLengthsAndUnpackedListsAndSkipsUnknownFields) {
    const March march = Decoded(Hex("60 AC02  61 0000000000000000  62 02 FFFF  63 0801 6B6C 64  65 00000000  66  67"
                                    "42 02 0807  52 02 0102  50 03  52 01 04  50 FFFFFFFFFFFFFFFFFF01  08 05"));
    EXPECT_EQ(march.Scout->Kind, 7);
    EXPECT_THAT(march.Path, ElementsAre(1, 2, 3, 4, -1));
    EXPECT_EQ(march.Id, 5);
}

TEST(Codec, BadDataIsRejectedFromBytesAndFromAStream) {
    const std::pair<Base::Bytes, const char*> cases[] = {
        {Hex("08 80"), "ended unexpectedly"},
        {Hex("3A 05 0102"), "ended unexpectedly"},
        {Hex("42 05 0807"), "ended unexpectedly"},
        {Hex("42 02 2205 6162636465"), "ended unexpectedly"},
        {Hex("52 03 01"), "ended unexpectedly"},
        {Hex("A206 09 0A016B"), "ended unexpectedly"},
        {Hex("63 0801"), "ended unexpectedly"},
        {Hex("3A FFFFFFFF07"), "Protocol message was too large|ended unexpectedly"},
        {Hex("3A FFFFFFFF0F"), "negative size"},
        {Hex("42 FFFFFFFF0F"), "negative size"},
        {Hex("08 FFFFFFFFFFFFFFFFFFFF01"), "malformed varint"},
        {Hex("00"), "invalid tag"},
        {Hex("63 6C"), "Mismatched end-group tag. Started with field 12"},
        {Hex("64"), "start-group was missing"},
        {Base::Bytes(1'000'000, 0x63), "too many levels"},
    };
    for (const auto& [bytes, reason] : cases) {
        for (const bool throughStream : {false, true}) {
            EXPECT_THAT([&] { Decoded(bytes, throughStream); },
                        ThrowsMessage<InvalidProtocolBufferException>(ContainsRegex(reason)));
        }
    }
}

TEST(Codec, SixtyFourLevelsAreTheLimit) {
    const auto nested = [](int levels) {
        Base::Bytes bytes = Hex("08 01");
        while (levels-- > 0) {
            bytes = Written([&](CodedOutputStream& writer) {
                writer.WriteTag(11, WireFormat::WireType::LengthDelimited);
                writer.WriteBytes(bytes);
            });
        }
        return bytes;
    };
    EXPECT_NO_THROW(Decoded(nested(64)));
    EXPECT_THAT([&] { Decoded(nested(65)); }, ThrowsMessage<InvalidProtocolBufferException>(HasSubstr("many levels")));
}

TEST(Codec, BlocksLookAheadAndTheSizeLimit) {
    const Base::Bytes bytes = Hex("FF  00  08 01  02 0801");
    CodedInputStream reader(bytes, 1, 6);
    reader.ReadMessage([](CodedInputStream&) { FAIL() << "An empty block has no decoder."; });
    EXPECT_FALSE(reader.MaybeConsumeTag(16));
    EXPECT_EQ(reader.ReadTag(), 8u);
    reader.SkipLastField();
    EXPECT_THAT([&] { reader.ReadMessage([](CodedInputStream& block) { block.ReadTag(); }); },
                ThrowsMessage<InvalidProtocolBufferException>(HasSubstr("more data was available")));
    EXPECT_THROW(CodedInputStream(bytes, 1, 7), Base::ArgumentOutOfRangeException);

    Base::MemoryStream stream(Base::Bytes(10000, 0x08));
    auto limited = CodedInputStream::CreateWithLimits(stream, 5000, 4);
    EXPECT_THAT([&] { March().Decode(limited); },
                ThrowsMessage<InvalidProtocolBufferException>(HasSubstr("too large")));
}

TEST(Codec, AFlatWriterHasNoBlocksUntilItIsResetOntoAStream) {
    std::array<uint8_t, 2> flat{};
    CodedOutputStream writer(flat);
    EXPECT_THROW(March().Encode(writer), Base::IOException);
    EXPECT_THROW(writer.CheckNoSpaceLeft(), Base::InvalidOperationException);
    EXPECT_THAT([&] { writer.WriteFixed32(1); }, ThrowsMessage<Base::IOException>(HasSubstr("ran out of space")));

    const std::string path = Testing::ScratchDir() / "record";
    Base::FileStream file(path, Base::FileMode::Create);
    file.Write(Hex("EE"));
    writer.Reset(file, false);
    March().Encode(writer);
    writer.Dispose();
    EXPECT_EQ(Base::File::ReadBytes(path), Hex("EE 52 8080808000"));
    EXPECT_THROW(file.Write(Hex("00")), Base::IOException);
}

TEST(Codec, AOneOfHolderIsOnlyResetByItsOwnField) {
    EXPECT_FALSE(DiscriminatedUnionObject().Is(0));
    DiscriminatedUnionObject holder(3, "text");
    DiscriminatedUnionObject::Reset(holder, 4);
    EXPECT_TRUE(holder.Is(3));
    DiscriminatedUnionObject::Reset(holder, 3);
    EXPECT_FALSE(holder.Is(3));
}

TEST(PType, IdsHashTheShortNameAndTheLaterTypeWins) {
    EXPECT_EQ(PType::BKDRHash(""), 0u);
    EXPECT_EQ(PType::BKDRHash("😀"), 0xD83Du * 131 + 0xDE00);

    PType::RegisterType<UserClick>();
    EXPECT_EQ(PType::MsgName2ID("UserClick"), 3883769749u);
    EXPECT_EQ(PType::MsgID2Name(3883769749u), "UserClick");
    EXPECT_TRUE(std::dynamic_pointer_cast<UserClick>(PType::InstantiateMsg(3883769749u)));
    EXPECT_THROW(static_cast<void>(PType::MsgName2ID("Sample.UserClick")), Base::KeyNotFoundException);

    PType::RegisterType<Rank>();
    EXPECT_THROW(static_cast<void>(PType::InstantiateMsg(PType::BKDRHash("Rank"))), Base::KeyNotFoundException);

    PType::RegisterType<LaterWins>();
    PType::RegisterType<Other::LaterWins>();
    EXPECT_EQ(PType::MsgID2Type(PType::MsgName2ID("LaterWins")), typeid(Other::LaterWins));
}

} // namespace
