/*
 * Checks the TCP framing in layers: the counter-mode cipher, the pack classes that encode and
 * decode frames, SplitPack, which cuts received bytes into frame bodies, and the pools that lend
 * out buffers and streams. Encode writes a four-byte length before the body, while Decode takes
 * the body alone, which is what SplitPack hands to its callback. Cipher objects carry their
 * keystream position from call to call, so both ends must process the same encrypted bytes in the
 * same order. The pools and the byte-order switch are shared by the whole process and outlive a
 * single test.
 */
#include "net/tcp/Packs.h"

#include "NetTest.h"
#include "net/tcp/Cipher.h"
#include "net/tcp/FreeList.h"
#include "net/tcp/IOCPConn.h"
#include "net/tcp/MemoryStreamPool.h"
#include "net/tcp/NetHelper.h"

namespace {

using namespace Net::Common;
using namespace testing;
using Testing::Concat;
using Testing::Hex;

const Base::Bytes Key = Hex("2B7E151628AED2A6ABF7158809CF4F3C");

/// With a limit of 1 KiB on the unpacked message.
Base::Bytes Decoded(const Base::Bytes& body, int index = 0) {
    // A new decryptor for each call starts the keystream at its beginning, so cases don't depend
    // on one another.
    AesDecryptor decryptor(Key, Key);
    Base::MemoryStream message;
    CPack().Decode(body, message, decryptor, index, 1024);
    return message.Data();
}

TEST(Cipher, MatchesThePublishedVectorHoweverTheDataIsCut) {
    const Base::Bytes plain = Hex("6BC1BEE22E409F96E93D7E117393172A AE2D8A571E03AC9C9EB76FAC45AF8E51");
    CounterModeCryptoTransform transform(Key, Hex("F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF"));
    Base::Bytes head(5);
    // Five bytes end inside a 16-byte cipher block, so the second call must first use up the rest
    // of that block's keystream.
    transform.TransformBlock(std::span(plain).first(5), head);
    EXPECT_EQ(Concat(head, transform.TransformFinalBlock(std::span(plain).subspan(5))),
              Hex("874D6191B620E3261BEF6864990DB6CE 9806F66B7970FDFF8617187BB9FFFDFF"));
    EXPECT_THAT([] { AesEncryptor(Key, Hex("01")); }, ThrowsMessage<Base::ArgumentException>(HasSubstr("actual: 1,")));
}

TEST(CPack, EncryptsThreeFramesInTenAndTheKeystreamsStayInStep) {
    AesEncryptor encryptor(Key, Key);
    AesDecryptor decryptor(Key, Key);
    const Base::Bytes message = Base::ToBytes("message");
    int encrypted = 0;
    for (int i = 0; i < 10000; ++i) {
        Base::MemoryStream frame, decoded;
        // The index stays at 30 or below and so leaves the flag bits above the low five untouched.
        CPack().Encode(message, frame, encryptor, i % 31, 0);
        Base::Bytes head(frame.Data().begin(), frame.Data().begin() + 9);
        encrypted += (head[4] & 0x40) != 0;
        head[4] &= ~0x40;
        // The length 12 is five header bytes (flags with index, then a four-byte checksum) plus
        // the seven of "message". The checksum is zero because its flag, 0x20, is not set.
        ASSERT_THAT(head, ElementsAre(12, 0, 0, 0, i % 31, 0, 0, 0, 0));
        CPack().Decode(std::span(frame.Data()).subspan(4), decoded, decryptor, i % 31, MaxFrameSize);
        ASSERT_EQ(decoded.Data(), message);
    }
    // The choice is random, so the count is only near 3000; its standard deviation is about 46,
    // which leaves 400 as a very wide margin.
    EXPECT_NEAR(encrypted, 3000, 400);
}

TEST(CPack, ReadsChecksummedAndCompressedFrames) {
    const Base::Bytes digits = Base::ToBytes("123456789");
    // 0x23 is the checksum flag 0x20 plus index 3. The CRC-32 0xCBF43926 is stored with its low
    // byte first.
    EXPECT_EQ(Decoded(Concat(Hex("23 2639F4CB"), digits), 3), digits);

    const Base::Bytes zipped = ZLib::Zip(digits);
    EXPECT_EQ(zipped, Concat(Hex("00000009 90"), digits));
    EXPECT_EQ(Decoded(Concat(Hex("80 00000000"), zipped)), digits);
    // 0xC0 joins the flags 0x80 (compressed) and 0x40 (encrypted). Compression comes first when
    // sealing, so decoding must decrypt before it unpacks.
    const Base::Bytes sealed = CounterModeCryptoTransform(Key, Key).TransformFinalBlock(zipped);
    EXPECT_EQ(Decoded(Concat(Hex("C0 00000000"), sealed)), digits);
}

TEST(CPack, RejectsBadFrames) {
    const std::pair<const char*, const char*> cases[] = {
        {"00 000000", "too short"},
        {"05 00000000", "Recv error idx 5   lidx0"},
        {"00 FFFFFFFF", "Recv error crc32 -1   ncrc320"},
        {"20 00000000 41", "Recv error crc32 0   ncrc32-740712821"},
        {"80 00000000 0000", "too short"},
        {"80 00000000 FFFFFFFF 1041", "above the limit"},
        {"80 00000000 00000002 1041", ""},
        {"80 00000000 00000000 00", "Recv Decode data null"},
        {"80 00000000 00000401 1F01", "above the limit"},
    };
    for (const auto& [body, reason] : cases) {
        // An empty reason matches every message, so that case checks the exception type alone.
        EXPECT_THAT([&] { Decoded(Hex(body)); }, ThrowsMessage<Base::InvalidDataException>(HasSubstr(reason))) << body;
    }
}

TEST(KVNPack, KeepsItsLengthLittleEndianWhateverTheTransferOrder) {
    NetHelper::NetBigEndian = true;
    EXPECT_THAT(NetHelper::ToBytes(10), ElementsAre(0, 0, 0, 10));
    AesEncryptor encryptor(Key, Key);
    Base::MemoryStream frame;
    KVNPack().Encode(Base::Bytes(10), frame, encryptor, 0, 0);
    // The switch is global, and later tests build little-endian lengths with NetHelper::ToBytes,
    // so it must be put back.
    NetHelper::NetBigEndian = false;
    EXPECT_EQ(frame.Data(),
              Concat(Hex("0A000000"), CounterModeCryptoTransform(Key, Key).TransformFinalBlock(Base::Bytes(10))));
}

TEST(SplitPack, FindsTheSameFramesHoweverTheBytesArrive) {
    const Base::Bytes large(70000, 7);
    const Base::Bytes wire = Concat(Concat(Hex("02000000 AABB  00000000  70110100"), large), Hex("01000000 CC"));
    for (const size_t readSize : {1, 3, 4096, 100000}) {
        ReadContext context;
        BufferManager::Alloc(context);
        std::vector<Base::Bytes> bodies;
        for (Base::ByteView rest = wire; !rest.empty();) {
            ASSERT_GT(context.Count, 0u);
            const size_t count = std::min({readSize, context.Count, rest.size()});
            std::copy_n(rest.begin(), count, context.Buffer.data() + context.Offset);
            rest = rest.subspan(count);
            // The body is a view into the receive buffer, which later reads write to again, so it
            // is copied here.
            SplitPack(count, context, [&](Base::ByteView body) { bodies.emplace_back(body.begin(), body.end()); });
        }
        EXPECT_THAT(bodies, ElementsAre(Hex("AABB"), IsEmpty(), large, Hex("CC")));
        // The 70000-byte frame needs 70004 bytes with its length: doubling from 4096 passes 65536,
        // too small, and stops at 131072.
        EXPECT_EQ(context.Buffer.size(), 131072u);
        BufferManager::Free(context);
        EXPECT_EQ(BufferManager::Pop().capacity(), 4096u);
    }
}

TEST(SplitPack, GrowsTheBufferOnlyAsTheAnnouncedFrameArrives) {
    const auto lengthOf = [](size_t body) {
        const auto bytes = NetHelper::ToBytes(static_cast<int32_t>(body));
        return Base::Bytes(bytes.begin(), bytes.end());
    };
    ReadContext context;
    BufferManager::Alloc(context);
    const auto receive = [&](Base::ByteView bytes) {
        std::ranges::copy(bytes, context.Buffer.begin() + static_cast<ptrdiff_t>(context.Offset));
        SplitPack(bytes.size(), context, [](Base::ByteView) { FAIL() << "no frame is complete"; });
    };

    receive(Concat(lengthOf(MaxFrameSize), Hex("00")));
    EXPECT_EQ(context.Buffer.size(), BufferManager::BufferSize);
    // Count is the room left, so this read fills the buffer exactly, and only then does it double.
    receive(Base::Bytes(context.Count));
    EXPECT_EQ(context.Buffer.size(), 2 * BufferManager::BufferSize);

    // Near the limit the buffer holds the largest frame and no more.
    context.Buffer.assign(size_t{1} << 25, 0);
    std::ranges::copy(lengthOf(MaxFrameSize), context.Buffer.begin());
    context.Offset = 0;
    SplitPack(context.Buffer.size(), context, [](Base::ByteView) {});
    EXPECT_EQ(context.Buffer.size(), size_t{1} << 26);
    // Setting Offset back to zero lets the next call report the whole buffer as newly received,
    // with the same length still at its start.
    context.Offset = 0;
    SplitPack(context.Buffer.size(), context, [](Base::ByteView) {});
    EXPECT_EQ(context.Buffer.size(), MaxFrameSize + 4);

    // A lower limit refuses the frame as soon as its length is in, before any of its body is held.
    BufferManager::Free(context);
    BufferManager::Alloc(context);
    std::ranges::copy(lengthOf(1025), context.Buffer.begin());
    EXPECT_THROW(SplitPack(4, context, [](Base::ByteView) {}, 1024), BadFrameException);
}

TEST(MemoryStreamPool, AStreamComesBackEmptyAndOnlyOnce) {
    PooledStreamPtr stream = MemoryStreamPool::Get();
    const PooledMemoryStream* address = stream.get();
    stream->Write(Key);
    MemoryStreamPool::Release(stream);
    // The first release must leave the pointer empty; were the stream pooled twice, two later
    // callers would share it.
    MemoryStreamPool::Release(stream);
    const PooledStreamPtr again = MemoryStreamPool::Get();
    EXPECT_EQ(again.get(), address);
    EXPECT_EQ(again->Length() + again->Position(), 0);
    EXPECT_NE(MemoryStreamPool::Get().get(), address);
}

TEST(MemoryStreamPool, KeepsNeitherALargeStreamNorMoreThanItsBound) {
    PooledStreamPtr large = MemoryStreamPool::Get();
    large->Write(Base::Bytes(MemoryStreamPool::MaxPooledCapacity + 1));
    // Counted after Get, which may itself have taken an idle stream.
    const size_t before = MemoryStreamPool::IdleCount();
    MemoryStreamPool::Release(large);
    EXPECT_EQ(MemoryStreamPool::IdleCount(), before);

    std::vector<PooledStreamPtr> many;
    for (size_t i = 0; i < 2 * FreeList<int>::MaxIdle; ++i) {
        many.push_back(MemoryStreamPool::Get());
    }
    // Destroying the pointers returns their streams without a call to Release. Twice the bound
    // comes back, and the surplus is dropped.
    many.clear();
    EXPECT_EQ(MemoryStreamPool::IdleCount(), FreeList<int>::MaxIdle);
}

} // namespace
