#pragma once

#include "base/Bytes.h"

#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace Base {

class Stream;

enum class DigestKind { Md5, Sha1, Sha256 };

/// A digest of data that comes in pieces.
class Digest {
public:
    explicit Digest(DigestKind kind);

    Digest& Update(ByteView bytes);
    /// Takes everything from the stream's position on.
    Digest& Update(Stream& stream);
    /// Answers the digest and starts afresh.
    [[nodiscard]] Bytes Finish();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> m_Context;
};

[[nodiscard]] Bytes Md5(ByteView bytes);
[[nodiscard]] Bytes Sha1(ByteView bytes);
[[nodiscard]] Bytes Sha256(ByteView bytes);
/// 32 lower-case digits.
[[nodiscard]] std::string Md5Hex(std::string_view text);

} // namespace Base
