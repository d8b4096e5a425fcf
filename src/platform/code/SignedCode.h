#pragma once

#include "base/Bytes.h"

#include <string>

namespace Engine {

enum class CodeKind : uint8_t { Module = 1, Patch = 2, Metadata = 3 };

/// What a signed container carries. The Ed25519 signature covers all of it, so a container can neither be renamed nor
/// passed off as another kind.
struct SignedCode {
    CodeKind Kind = CodeKind::Module;
    std::string Name;
    Base::ByteView Image;

    [[nodiscard]] Base::Bytes Sign(Base::ByteView privateKey) const;

    /// The content, whose image points into `container`. Nothing is parsed before the signature has been checked.
    /// Throws CryptographicException for a bad signature and InvalidDataException for anything but a container.
    [[nodiscard]] static SignedCode Verify(Base::ByteView container, Base::ByteView publicKey);
    /// As Verify, against the application's own key, and for one kind only. Any thread.
    [[nodiscard]] static SignedCode Trusted(Base::ByteView container, CodeKind kind);

    /// The built-in resource that holds the public key, in hexadecimal. It ships with the application, out of reach
    /// of downloaded content; without it no code loads.
    static constexpr std::string_view KeySetting = "CodeSigningKey";
};

} // namespace Engine
