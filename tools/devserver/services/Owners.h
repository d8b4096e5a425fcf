#pragma once

#include "devserver/Message.h"
#include "devserver/services/Gateway.h"
#include "devserver/services/account/AccountService.h"

#include <functional>
#include <string>

namespace DevServer {

/// Whose a token of the services beside the accounts' is, as "KIND=OWNER" (a partner's or a provider's token); empty
/// for one that none of them issued.
using OtherTokenOwner = std::function<std::string(const std::string& token)>;

/// Whose each token that the request bears is at these services, as the owners log writes it: "account-token=ACCOUNT"
/// for an account token, "character-token=ACCOUNT/CHARACTER" for a character token, "refresh-token=ACCOUNT" for a
/// live refresh token and "spent-refresh-token=ACCOUNT" for one since used or revoked, what `others` says of a token of
/// the services beside them, and "unissued-token=none" for a token that none of them ever issued, separated by spaces,
/// each token once; empty when it bears none. A token is looked for where the services read one: the "Authorization"
/// header ("Bearer <token>") and the fields "access_token", "jwt" and "refresh_token". The services know each token
/// from their start, whenever the log began. The tokens themselves never appear.
[[nodiscard]] std::string TokenOwners(const Gateway& gateway, const AccountService& accounts, const Request& request,
                                      const OtherTokenOwner& others = {});

} // namespace DevServer
