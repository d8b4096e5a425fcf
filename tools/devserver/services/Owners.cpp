#include "devserver/services/Owners.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace DevServer {

std::string TokenOwners(const Gateway& gateway, const AccountService& accounts, const Request& request,
                        const OtherTokenOwner& others) {
    std::vector<std::string> tokens;
    const auto add = [&tokens](std::string token) {
        if (!token.empty() && std::ranges::find(tokens, token) == tokens.end()) {
            tokens.push_back(std::move(token));
        }
    };
    if (const std::string header = request.Header("Authorization"); header.starts_with("Bearer ")) {
        add(header.substr(std::string_view("Bearer ").size()));
    }
    for (const char* field : {"access_token", "jwt", "refresh_token"}) {
        add(request.Field(field));
    }
    std::string owners;
    const auto tell = [&owners](const std::string& owner) { owners += (owners.empty() ? "" : " ") + owner; };
    for (const std::string& token : tokens) {
        if (const std::string account = gateway.AccountOfToken(token); !account.empty()) {
            tell("account-token=" + account);
        } else if (const Gateway::CharacterHolder holder = gateway.HolderOfCharacterToken(token);
                   !holder.Account.empty()) {
            tell(fmt::format("character-token={}/{}", holder.Account,
                             holder.Character.empty() ? "none" : holder.Character));
        } else if (const std::string refreshed = accounts.AccountOfRefreshToken(token); !refreshed.empty()) {
            tell("refresh-token=" + refreshed);
        } else if (const std::string spent = accounts.AccountOfSpentRefreshToken(token); !spent.empty()) {
            tell("spent-refresh-token=" + spent);
        } else if (const std::string provider = accounts.ProviderOfToken(token); !provider.empty()) {
            tell("provider-token=" + provider);
        } else if (const std::string other = others ? others(token) : std::string(); !other.empty()) {
            tell(other);
        } else {
            tell("unissued-token=none");
        }
    }
    return owners;
}

} // namespace DevServer
