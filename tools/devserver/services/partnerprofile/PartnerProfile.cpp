#include "devserver/services/partnerprofile/PartnerProfile.h"

#include <mutex>
#include <set>

namespace DevServer {
namespace {

/// The account between "/profile/" and the next "/".
std::string AccountOf(const std::string& path) {
    constexpr std::string_view Marker = "/profile/";
    const size_t start = path.find(Marker) + Marker.size();
    return path.substr(start, path.find('/', start) - start);
}

} // namespace

struct PartnerProfile::State {
    mutable std::mutex Mutex;
    std::string Token;
    std::set<std::string> Complete;

    Response Check(const Request& request) {
        if (request.Header("Authorization") != "Bearer " + Token) {
            return Response::Json(R"({"message":"Unauthorized"})", 401);
        }
        const std::string account = AccountOf(request.Path);
        if (request.Field("userId") != account) {
            return Response::Json(R"({"message":"userId does not match"})", 400);
        }
        const std::lock_guard lock(Mutex);
        return Response::Json(Complete.contains(account) ? R"({"data":{"is_complete":1}})"
                                                         : R"({"data":{"is_complete":0}})");
    }

    Response Update(const Request& request) {
        const std::string account = AccountOf(request.Path);
        if (request.Field("token") != Token || request.Field("accountId") != account) {
            return Response::Text("Unauthorized", 401);
        }
        const std::lock_guard lock(Mutex);
        Complete.insert(account);
        return Response::Text("<html><body>Profile saved.</body></html>");
    }
};

PartnerProfile::PartnerProfile(Server& server, std::string token) : m_State(std::make_shared<State>()) {
    m_State->Token = std::move(token);
    server.Route(CheckRoute, [state = m_State](const Request& request) { return state->Check(request); });
    server.Route(UpdateRoute, [state = m_State](const Request& request) { return state->Update(request); });
}

void PartnerProfile::SetComplete(const std::string& accountId, bool complete) {
    const std::lock_guard lock(m_State->Mutex);
    if (complete) {
        m_State->Complete.insert(accountId);
    } else {
        m_State->Complete.erase(accountId);
    }
}

bool PartnerProfile::IsComplete(const std::string& accountId) const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Complete.contains(accountId);
}

} // namespace DevServer
