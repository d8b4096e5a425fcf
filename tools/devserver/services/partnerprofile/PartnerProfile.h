#pragma once

#include "devserver/Server.h"

#include <memory>
#include <string>

namespace DevServer {

/// The publishing partner's real-name profile service: "/api/v1/user/profile/<account>/check" says whether an
/// account's profile is complete, and visiting "/v2/user/profile/<account>/update" completes it. Both need the
/// partner's token. Any thread; the routes outlive this object.
class PartnerProfile {
public:
    static constexpr const char* CheckRoute = "/api/v1/user/profile/*/check";
    static constexpr const char* UpdateRoute = "/v2/user/profile/*/update";

    PartnerProfile(Server& server, std::string token);

    void SetComplete(const std::string& accountId, bool complete);
    [[nodiscard]] bool IsComplete(const std::string& accountId) const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
