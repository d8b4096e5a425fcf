/*
 * Decompresses one complete zlib stream per call, with one z_stream and one output buffer kept
 * across calls. Inflate resets the stream state, hands zlib the whole input and lets it write
 * straight into the buffer, which grows until the stream ends or passes the limit.
 */
#include "net/game/Inflater.h"

#include "base/Exception.h"

#include <algorithm>

#define ZLIB_CONST
#include <zlib.h>

namespace KVN {

Inflater::Inflater(size_t initialSize)
    : m_Stream(std::make_unique<z_stream>()), m_InitialSize(initialSize), m_Buffer(initialSize) {
    // make_unique zeroes the z_stream, and with null allocator fields zlib uses its default ones.
    if (inflateInit(m_Stream.get()) != Z_OK) {
        throw std::bad_alloc();
    }
}

Inflater::~Inflater() {
    inflateEnd(m_Stream.get());
}

Base::ByteView Inflater::Inflate(Base::ByteView compressed, size_t maxSize) {
    // Done at the start of a call because the previous result pointed into this buffer until now.
    // With an initial size of 1000, a buffer of 4000 stays and one of 8000 is replaced; the swap
    // frees the memory, which a resize would keep.
    if (m_Buffer.size() > KeptGrowth * m_InitialSize) {
        Base::Bytes(m_InitialSize).swap(m_Buffer);
    }
    z_stream& stream = *m_Stream;
    inflateReset(&stream);
    stream.next_in = compressed.data();
    stream.avail_in = static_cast<uInt>(compressed.size());
    for (int status = Z_OK; status != Z_STREAM_END;) {
        // Grows only when the buffer is full. From 4 bytes with a limit of 10, the sizes are 4, 8
        // and 11; the inner max lets an initial size of 0 grow at all.
        if (stream.total_out == m_Buffer.size()) {
            // One byte past the limit is enough to tell that the data goes beyond it.
            const size_t grown = std::min(std::max<size_t>(m_Buffer.size() * 2, 1), maxSize + 1);
            m_Buffer.reserve(grown);
            m_Buffer.resize(grown);
        }
        stream.next_out = m_Buffer.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(m_Buffer.size() - stream.total_out);
        status = inflate(&stream, Z_NO_FLUSH);
        if (stream.total_out > maxSize) {
            throw Base::InvalidDataException("The data inflates beyond the size limit.");
        }
        // Input that is cut short gives Z_BUF_ERROR once a call makes no progress, so the loop
        // cannot spin on it.
        if (status != Z_OK && status != Z_STREAM_END) {
            throw Base::InvalidDataException(stream.msg != nullptr ? stream.msg : "The compressed data ends early.");
        }
    }
    return Base::ByteView(m_Buffer).first(stream.total_out);
}

} // namespace KVN
