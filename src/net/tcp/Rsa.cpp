/*
 * Encrypts, decrypts and classifies RSA keys that arrive as XML text. No key object is kept: each
 * call parses its text again through RsaExtention. The checks only ask which numbers are present,
 * so a key can pass them and still fail when it is used.
 */
#include "net/tcp/Rsa.h"

#include "net/tcp/RsaExtention.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <array>

namespace Net::Common {
namespace {

using Base::RsaKey;
using Base::RsaParameters;

constexpr std::array PublicNumbers{&RsaParameters::Modulus, &RsaParameters::Exponent};
constexpr std::array PrivateNumbers{&RsaParameters::P,  &RsaParameters::Q,        &RsaParameters::DP,
                                    &RsaParameters::DQ, &RsaParameters::InverseQ, &RsaParameters::D};

// Parses once, when the predicate is made, and the predicate owns the result. CheckIsKey can
// therefore test both lists with one parse.
auto IsIn(std::string_view xml) {
    return [key = RsaExtention::ReadParameters(xml)](Base::Bytes RsaParameters::* number) {
        return !(key.*number).empty();
    };
}

std::optional<Base::Bytes> Apply(decltype(&RsaKey::Encrypt) operation, std::string_view xml, Base::ByteView data) {
    std::optional<Base::Bytes> result;
    // The key is built inside the guard too, so unusable key text is handled like a failed
    // operation.
    Engine::LogExceptions(
        [&] { result = (RsaExtention::fromXmlString(xml).*operation)(data, Base::RsaPadding::OaepSha1); });
    return result;
}

/// What is decrypted comes from a peer, and a server checks its key when made: a failure is the peer's bad data,
/// which the caller reports, and is not logged with a stack here.
std::optional<Base::Bytes> Decrypted(std::string_view xml, Base::ByteView data) {
    try {
        return RsaExtention::fromXmlString(xml).Decrypt(data, Base::RsaPadding::OaepSha1);
    } catch (const Base::CryptographicException&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Base::Bytes> Rsa::Encrypt(std::string_view xmlPublicKey, Base::ByteView data) {
    return Apply(&RsaKey::Encrypt, xmlPublicKey, data);
}

std::optional<Base::Bytes> Rsa::Decrypt(std::string_view xmlPrivateKey, Base::ByteView data) {
    return Decrypted(xmlPrivateKey, data);
}

bool Rsa::CheckIsPub(std::string_view xml) {
    // A private key holds the public numbers as well, so a single private number is enough to rule
    // the text out.
    return std::ranges::all_of(PublicNumbers, IsIn(xml)) && !HasPrivatePart(xml);
}

bool Rsa::CheckIsKey(std::string_view xml) {
    const auto present = IsIn(xml);
    return std::ranges::all_of(PublicNumbers, present) && std::ranges::all_of(PrivateNumbers, present);
}

bool Rsa::HasPrivatePart(std::string_view xml) {
    return std::ranges::any_of(PrivateNumbers, IsIn(xml));
}

size_t Rsa::ModulusSize(std::string_view xml) {
    return RsaExtention::ReadParameters(xml).Modulus.size();
}

} // namespace Net::Common
