#pragma once

#include "base/Bytes.h"

#include <memory>

struct z_stream_s;

namespace KVN {

/// Inflates one zlib stream after another into a buffer that doubles as needed, so steady traffic allocates nothing.
class Inflater {
public:
    explicit Inflater(size_t initialSize);
    ~Inflater();

    /// The result lasts until the next call. Throws InvalidDataException for data that is damaged, cut short or
    /// inflates to more than `maxSize` bytes.
    [[nodiscard]] Base::ByteView Inflate(Base::ByteView compressed, size_t maxSize);

private:
    std::unique_ptr<z_stream_s> m_Stream;
    Base::Bytes m_Buffer;
};

} // namespace KVN
