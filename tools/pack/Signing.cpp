/*
 * Creates Ed25519 keys as files of hexadecimal text, and signs code images with a private key read
 * back from such a file.
 */
#include "pack/Signing.h"

#include "base/ScopeExit.h"
#include "base/codec/Encoding.h"
#include "base/crypto/Ed25519.h"
#include "base/io/File.h"
#include "base/text/Strings.h"

#include <sys/stat.h>

namespace KVN::Pack {
namespace {

Base::Bytes ReadKey(const std::string& path) {
    return Base::FromHex(Base::Trim(Base::File::ReadText(path)));
}

void WriteKey(const std::string& path, Base::ByteView key) {
    Base::File::WriteAtomic(path, Base::ToHex(key) + '\n');
}

} // namespace

void GenerateKeys(const std::string& privateKeyPath, const std::string& publicKeyPath) {
    Base::Directory::CreateParent(privateKeyPath);
    Base::Directory::CreateParent(publicKeyPath);
    if (!Base::File::Exists(privateKeyPath)) {
        // umask applies to the whole process, so the old mask returns at the end of this block,
        // before the public key is written.
        const Base::ScopeExit restore([previous = umask(S_IRWXG | S_IRWXO)] { umask(previous); });
        WriteKey(privateKeyPath, Base::Ed25519::GeneratePrivateKey());
    }
    // Derived from the file, so a kept private key and a new one take the same path.
    WriteKey(publicKeyPath, Base::Ed25519::PublicKeyOf(ReadKey(privateKeyPath)));
}

Base::Bytes Sign(Engine::CodeKind kind, const std::string& name, Base::ByteView image,
                 const std::string& privateKeyPath) {
    return Engine::SignedCode{kind, name, image}.Sign(ReadKey(privateKeyPath));
}

} // namespace KVN::Pack
