#pragma once

#include "platform/code/SignedCode.h"

namespace KVN::Pack {

/// Writes both keys in hexadecimal, the private one readable by its owner alone. A private key that is already there
/// is never replaced: its public key is written again.
void GenerateKeys(const std::string& privateKeyPath, const std::string& publicKeyPath);

/// The signed container of a shared object or metadata file.
[[nodiscard]] Base::Bytes Sign(Engine::CodeKind kind, const std::string& name, Base::ByteView image,
                               const std::string& privateKeyPath);

} // namespace KVN::Pack
