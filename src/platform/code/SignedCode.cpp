#include "platform/code/SignedCode.h"

#include "base/codec/Encoding.h"
#include "base/crypto/Ed25519.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "base/text/Strings.h"
#include "platform/engine/assets/BuiltinResources.h"

#include <fmt/format.h>

namespace Engine {
namespace {

// The magic, the kind, the name, the image, and last the signature of all that.
constexpr std::string_view Magic = "KVNCODE1";

} // namespace

Base::Bytes SignedCode::Sign(Base::ByteView privateKey) const {
    if (Name.empty()) {
        throw Base::ArgumentException("Signed code needs a name.");
    }
    Base::BinaryWriter writer;
    writer.WriteBytes(Base::AsBytes(Magic));
    writer.Write<uint8_t>(static_cast<uint8_t>(Kind));
    writer.WriteString(Name);
    writer.WriteBytes(Image);
    writer.WriteBytes(Base::Ed25519::Sign(privateKey, writer.Data()));
    return writer.Take();
}

SignedCode SignedCode::Verify(Base::ByteView container, Base::ByteView publicKey) {
    if (container.size() < Magic.size() + Base::Ed25519::SignatureSize || !Base::AsText(container).starts_with(Magic)) {
        throw Base::InvalidDataException("The bytes are not a signed code container.");
    }
    const Base::ByteView body = container.first(container.size() - Base::Ed25519::SignatureSize);
    if (!Base::Ed25519::Verify(publicKey, body, container.subspan(body.size()))) {
        throw Base::CryptographicException("The code's signature is not valid.");
    }
    Base::BinaryReader reader(body.subspan(Magic.size()));
    return {.Kind = static_cast<CodeKind>(reader.Read<uint8_t>()),
            .Name = reader.ReadString(),
            .Image = reader.ReadBytes(reader.Remaining())};
}

SignedCode SignedCode::Trusted(Base::ByteView container, CodeKind kind) {
    const std::optional<Base::Bytes> key = BuiltinResources::ReadBytes(KeySetting);
    if (!key) {
        throw Base::CryptographicException(fmt::format("No code is trusted: the setting {} is missing.", KeySetting));
    }
    SignedCode code = Verify(container, Base::FromHex(Base::Trim(Base::AsText(*key))));
    if (code.Kind != kind) {
        throw Base::InvalidDataException(fmt::format("'{}' is signed as another kind of code.", code.Name));
    }
    return code;
}

} // namespace Engine
