#pragma once

#include "base/Bytes.h"

#include <memory>

struct z_stream_s;

namespace KVN {

/// Inflates one zlib stream after another into a buffer that doubles as needed, so steady traffic allocates nothing.
/// A rare large body does not keep the process heavier: a buffer grown beyond `KeptGrowth` times its initial size
/// goes back to that size before the next body.
class Inflater {
public:
    static constexpr size_t KeptGrowth = 4;

    explicit Inflater(size_t initialSize);
    ~Inflater();

    /// The result lasts until the next call. Throws InvalidDataException for data that is damaged, cut short or
    /// inflates to more than `maxSize` bytes.
    [[nodiscard]] Base::ByteView Inflate(Base::ByteView compressed, size_t maxSize);
    [[nodiscard]] size_t BufferSize() const noexcept { return m_Buffer.size(); }

private:
    std::unique_ptr<z_stream_s> m_Stream;
    size_t m_InitialSize;
    Base::Bytes m_Buffer;
};

} // namespace KVN
