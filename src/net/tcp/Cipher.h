#pragma once

#include "base/crypto/Aes.h"

namespace Base {
class MemoryStream;
}

namespace Net::Common {

/// AES in counter mode. The keystream runs on from call to call, so it does not matter how the data is cut up.
/// One thread at a time.
class CounterModeCryptoTransform {
public:
    static constexpr size_t InputBlockSize = Base::Aes::BlockSize;
    static constexpr size_t OutputBlockSize = Base::Aes::BlockSize;
    static constexpr bool CanTransformMultipleBlocks = true;
    static constexpr bool CanReuseTransform = false;

    CounterModeCryptoTransform(Base::ByteView key, Base::ByteView counter);

    /// Answers the count. `output` must have room for all of the input.
    size_t TransformBlock(Base::ByteView input, std::span<uint8_t> output);
    [[nodiscard]] Base::Bytes TransformFinalBlock(Base::ByteView input);
    /// Writes the result at the stream's position, and answers the count.
    int64_t TransformInto(Base::ByteView input, Base::MemoryStream& output);

private:
    Base::Aes::CtrCipher m_Cipher;
};

/// The sending direction's keystream.
class AesEncryptor {
public:
    AesEncryptor(Base::ByteView key, Base::ByteView iv) : m_Transform(key, iv) {}
    int64_t Encrypt(Base::ByteView data, Base::MemoryStream& output) { return m_Transform.TransformInto(data, output); }

private:
    CounterModeCryptoTransform m_Transform;
};

/// The receiving direction's keystream.
class AesDecryptor {
public:
    AesDecryptor(Base::ByteView key, Base::ByteView iv) : m_Transform(key, iv) {}
    int64_t Decrypt(Base::ByteView data, Base::MemoryStream& output) { return m_Transform.TransformInto(data, output); }

private:
    CounterModeCryptoTransform m_Transform;
};

} // namespace Net::Common
