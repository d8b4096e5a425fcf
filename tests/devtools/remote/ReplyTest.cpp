/*
 * Pins the byte layout of an encoded reply, checks that decoding restores it, and checks that
 * malformed bytes give no reply.
 */
#include "devtools/remote/Reply.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Vexar::Reply;

TEST(Reply, TheRecordHasItsFixedLayoutAndReadsBack) {
    const Reply value{.WithReturn = true, .Text = "\"hi\""};
    // In order: the return flag, the text's length and bytes, the error flag, then the message and
    // the stack trace, both empty here, as a zero length each.
    EXPECT_EQ(value.Encode(), (Base::Bytes{1, 4, '"', 'h', 'i', '"', 0, 0, 0}));
    const Reply error{.HasError = true, .Message = std::string(200, 'm')};
    const Base::Bytes record = error.Encode();
    // 200 takes two length bytes, low group first.
    EXPECT_EQ(Base::Bytes(record.begin(), record.begin() + 5), (Base::Bytes{0, 0, 1, 0xC8, 0x01}));
    for (const Reply& reply :
         {value, error, Reply{}, Reply{.WithReturn = true, .Text = "null", .StackTrace = "at x"}}) {
        EXPECT_EQ(Reply::Decode(reply.Encode()), reply);
    }
    EXPECT_EQ(value.ToText(), "\"hi\"");
    // Without a return value the text is this marker; the error's message does not show in it.
    EXPECT_EQ(error.ToText(), "$NoReturn");
}

TEST(Reply, BytesThatAreNoWholeRecordAreRefused) {
    // In turn: no bytes, a flag that is neither 0 nor 1, a text of 5 bytes with one present, a
    // byte left over after a whole record, and a length that runs on through continuation bytes.
    for (const Base::Bytes& bytes :
         std::vector<Base::Bytes>{{},
                                  {2, 0, 0, 0, 0},
                                  {1, 5, 'a'},
                                  {1, 0, 0, 0, 0, 0},
                                  {1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}}) {
        EXPECT_EQ(Reply::Decode(bytes), std::nullopt);
    }
}

} // namespace
