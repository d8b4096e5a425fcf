#pragma once

#include "base/io/Stream.h"
#include "net/tcp/Cipher.h"
#include "net/tcp/IOCPConn.h"
#include "net/tcp/NetHelper.h"
#include "net/tcp/Packs.h"

#include <algorithm>
#include <cstdlib>

namespace Net::Common {

/// The frames up to the first that announces much, yet not too much: making room for it would take all the time.
inline Base::ByteView WithoutHugeFrames(Base::ByteView wire) {
    constexpr size_t Huge = 65536;
    for (size_t at = 0; at + sizeof(uint32_t) <= wire.size();) {
        const size_t length = NetHelper::ToUInt32(wire, at);
        if (length > Huge) {
            return length > MaxFrameSize ? wire : wire.first(at);
        }
        at += sizeof(uint32_t) + length;
    }
    return wire;
}

/// Feeds the input to a codec as a connection would, in reads whose size its first byte sets, and checks that every
/// message it yields survives being encoded and decoded again.
inline void FuzzFrames(const IPack& pack, Base::ByteView input) {
    if (input.empty()) {
        return;
    }
    const Base::Bytes key(16, 1);
    AesDecryptor receiving(key, key), echoReceiving(key, key);
    AesEncryptor echoSending(key, key);
    int index = 0;
    const auto deliver = [&](Base::ByteView body) {
        Base::MemoryStream message, frame, echo;
        pack.Decode(body, message, receiving, index, MaxFrameSize);
        pack.Encode(message.Data(), frame, echoSending, index, 0);
        pack.Decode(std::span(frame.Data()).subspan(sizeof(uint32_t)), echo, echoReceiving, index, MaxFrameSize);
        if (echo.Data() != message.Data()) {
            std::abort();
        }
        index = (index + 1) % SequenceIndexCount;
    };

    // A small buffer, so that short inputs make it grow.
    ReadContext context{Base::Bytes(16), 0, 16};
    const size_t readSize = input.front() + 1u;
    try {
        for (input = WithoutHugeFrames(input.subspan(1)); !input.empty();) {
            const size_t count = std::min({readSize, context.Count, input.size()});
            std::copy_n(input.begin(), count, context.Buffer.data() + context.Offset);
            input = input.subspan(count);
            SplitPack(count, context, deliver);
        }
    } catch (const Base::InvalidDataException&) {
    }
}

} // namespace Net::Common
