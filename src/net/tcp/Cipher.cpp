/*
 * Applies an AES counter-mode keystream to bytes, into a span, a new buffer or a stream. The three
 * ways share one cipher, so their calls must come in the order of the data.
 */
#include "net/tcp/Cipher.h"

#include "base/Exception.h"
#include "base/io/Stream.h"

#include <fmt/format.h>

namespace Net::Common {
namespace {

Base::Aes::CtrCipher MakeCipher(Base::ByteView key, Base::ByteView counter) {
    // Empty counts as missing, and the key is named first when both are. A 12-byte counter fails
    // the next check, as AES blocks have 16 bytes.
    if (key.empty() || counter.empty()) {
        throw Base::ArgumentNullException(key.empty() ? "key" : "counter");
    }
    if (counter.size() != Base::Aes::BlockSize) {
        throw Base::ArgumentException(fmt::format("Counter size must be same as block size (actual: {}, expected: {})",
                                                  counter.size(), Base::Aes::BlockSize));
    }
    return {key, counter};
}

} // namespace

CounterModeCryptoTransform::CounterModeCryptoTransform(Base::ByteView key, Base::ByteView counter)
    : m_Cipher(MakeCipher(key, counter)) {}

size_t CounterModeCryptoTransform::TransformBlock(Base::ByteView input, std::span<uint8_t> output) {
    if (output.size() < input.size()) {
        throw Base::ArgumentException("The output is shorter than the input.");
    }
    m_Cipher.Transform(input, output);
    return input.size();
}

// Adds no padding and does not end the keystream, despite the name.
Base::Bytes CounterModeCryptoTransform::TransformFinalBlock(Base::ByteView input) {
    Base::Bytes output(input.size());
    m_Cipher.Transform(input, output);
    return output;
}

// Straight from the input into the stream, since every pass over the bytes counts for frames of this size.
int64_t CounterModeCryptoTransform::TransformInto(Base::ByteView input, Base::MemoryStream& output) {
    const int64_t start = output.Position();
    const int64_t end = start + static_cast<int64_t>(input.size());
    // Grows the stream but never cuts it. At position 4 of 10 bytes, 16 bytes of input make the
    // length 20 and fill bytes 4 to 19.
    if (output.Length() < end) {
        output.SetLength(end);
    }
    m_Cipher.Transform(input, output.MutableData().subspan(static_cast<size_t>(start), input.size()));
    output.SetPosition(end);
    return static_cast<int64_t>(input.size());
}

} // namespace Net::Common
