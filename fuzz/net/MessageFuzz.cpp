/*
 * Decodes the same bytes as a March twice, from a byte buffer and from a stream, and aborts unless
 * both readers reject them or both re-encode to equal bytes.
 */
#include "base/io/Stream.h"
#include "net/Messages.h"

#include <cstdlib>

namespace {

/// The message's own encoding, or nothing when the reader rejects the data.
std::optional<Base::Bytes> Reencode(KVN::CodedInputStream reader) {
    Sample::March march;
    try {
        march.Decode(reader);
    } catch (const KVN::InvalidProtocolBufferException&) {
        return std::nullopt;
    }
    Base::MemoryStream stream;
    KVN::CodedOutputStream writer(stream, 16, true);
    march.Encode(writer);
    // The writer may still hold bytes, so it is flushed before Data is read.
    writer.Flush();
    return stream.Data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Base::MemoryStream stream(Base::Bytes(data, data + size));
    if (Reencode(KVN::CodedInputStream(stream.Data())) != Reencode(KVN::CodedInputStream(stream))) {
        std::abort();
    }
    return 0;
}
