#include "net/tcp/Cipher.h"

#include "base/Exception.h"
#include "base/io/Stream.h"

#include <fmt/format.h>

#include <algorithm>

namespace Net::Common {
namespace {

Base::Aes::CtrCipher MakeCipher(Base::ByteView key, Base::ByteView counter) {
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
    std::copy(input.begin(), input.end(), output.begin());
    m_Cipher.Transform(output.first(input.size()));
    return input.size();
}

Base::Bytes CounterModeCryptoTransform::TransformFinalBlock(Base::ByteView input) {
    Base::Bytes output(input.begin(), input.end());
    m_Cipher.Transform(output);
    return output;
}

int64_t CounterModeCryptoTransform::TransformInto(Base::ByteView input, Base::MemoryStream& output) {
    const auto start = static_cast<size_t>(output.Position());
    output.Write(input);
    m_Cipher.Transform(output.MutableData().subspan(start, input.size()));
    return static_cast<int64_t>(input.size());
}

} // namespace Net::Common
