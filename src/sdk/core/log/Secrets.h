#pragma once

#include <string>
#include <string_view>

namespace NYX {

/// Stands for a secret in log lines, collector records and debugging texts.
inline constexpr const char* SecretMask = "******";

/// The text with the value of every secret replaced by SecretMask.
///
/// A secret is known by its name: one that ends in "token", "jwt", "password", "secret", "auth code", "email code",
/// "verification code", "idcard", "private key", "s3 sk", "app key", "client key", "public key", "upload url" (a
/// pre-signed address is a credential), "auth code to url" (the Google sign-in wrapper's server auth code), "receipt"
/// or "signature" (a store's proof of a purchase), in any case and with or without underscores. It is found as a JSON
/// member (also in JSON text nested in strings), a query parameter, `name = value` or `name: value`. What follows
/// "Bearer " is masked too. A secret that a line carries without a name is for the line's author to leave out.
[[nodiscard]] std::string MaskSecrets(std::string_view text);

} // namespace NYX
