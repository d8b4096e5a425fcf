#include "net/game/Inflater.h"

#include "base/Exception.h"
#include "base/codec/Compression.h"

namespace {

Base::Bytes Compressed(size_t size) {
    return Base::Deflate(Base::Bytes(size, 'k'), Base::DeflateFormat::Zlib);
}

TEST(Inflater, KeepsItsBufferOnlyUpToAnOrdinarySize) {
    constexpr size_t Initial = 1024;
    KVN::Inflater inflater(Initial);
    EXPECT_EQ(inflater.Inflate(Compressed(3000), 1 << 20).size(), 3000u);
    EXPECT_EQ(inflater.BufferSize(), 4096u) << "a body a little larger keeps the grown buffer";
    EXPECT_EQ(inflater.Inflate(Compressed(10), 1 << 20).size(), 10u);
    EXPECT_EQ(inflater.BufferSize(), 4096u);

    EXPECT_EQ(inflater.Inflate(Compressed(100000), 1 << 20).size(), 100000u);
    EXPECT_EQ(inflater.Inflate(Compressed(10), 1 << 20).size(), 10u);
    EXPECT_EQ(inflater.BufferSize(), Initial) << "a rare large one gives its room back";
    EXPECT_THROW((void)inflater.Inflate(Compressed(5000), 4096), Base::InvalidDataException);
}

} // namespace
