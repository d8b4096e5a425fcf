#pragma once

#include "devserver/Message.h"
#include "devserver/services/Gateway.h"
#include "devserver/services/account/AccountService.h"

#include <string>

namespace DevServer {

/// Whose each token that the request bears is at these services, as the owners log writes it: "account-token=ACCOUNT"
/// for an account token, "character-token=ACCOUNT/CHARACTER" for a character token and "refresh-token=ACCOUNT" for a
/// live refresh token, separated by spaces, each token once; empty when it bears none that they issued. A token is
/// looked for where the services read one: the "Authorization" header ("Bearer <token>") and the fields
/// "access_token", "jwt" and "refresh_token". The tokens themselves never appear.
[[nodiscard]] std::string TokenOwners(const Gateway& gateway, const AccountService& accounts, const Request& request);

} // namespace DevServer
