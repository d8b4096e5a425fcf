#include "devserver/services/message/MessageService.h"

#include "base/codec/Json.h"

#include <mutex>

namespace DevServer {
namespace {} // namespace

struct MessageService::State {
    mutable std::mutex Mutex;
    Gateway* Tokens = nullptr;
    std::vector<Registration> Registrations;
    std::map<std::string, std::string> Tags;
    bool Status = true;
    std::string ErrorMessage;
};

MessageService::MessageService(Server& server, Gateway& gateway) : m_State(std::make_shared<State>()) {
    m_State->Tokens = &gateway;
    server.Route("/message/device/register/aws", [shared = m_State](const Request& request) {
        const std::string who = shared->Tokens->CharacterOf(request);
        if (who.empty()) {
            return Response::Error(401, "invalid token");
        }
        if (request.Method != "POST") {
            return Response::Error(405, "only POST");
        }
        if (request.Field("device_token").empty() || request.Field("device_type").empty()) {
            return Response::Error(400, "device_token and device_type are required");
        }
        Registration registration{.Character = who};
        for (const char* key : {"device_type", "device_token", "user_id", "for_user", "user_name", "language",
                                "location", "appID", "device_id"}) {
            if (const std::string value = request.Field(key); !value.empty()) {
                registration.Fields[key] = value;
            }
        }
        const std::lock_guard lock(shared->Mutex);
        shared->Registrations.push_back(std::move(registration));
        if (!shared->Status) {
            return Response::Object({{"status", false}, {"error_msg", shared->ErrorMessage}});
        }
        return Response::Object({{"status", true}});
    });
    server.Route("/message/user/blocklist/messagetags", [shared = m_State](const Request& request) {
        const std::string who = shared->Tokens->CharacterOf(request);
        if (who.empty()) {
            return Response::Error(401, "invalid token");
        }
        const std::lock_guard lock(shared->Mutex);
        if (request.Method == "GET") {
            return Response::Object({{"message_tags", shared->Tags[who]}});
        }
        if (request.Method == "PUT") {
            shared->Tags[who] = request.Field("message_tags");
            return Response::Object({{"success", true}, {"message_tags", shared->Tags[who]}});
        }
        return Response::Error(405, "only GET and PUT");
    });
}

std::vector<MessageService::Registration> MessageService::Registrations() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Registrations;
}

void MessageService::SetRegisterStatus(bool status, std::string errorMessage) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Status = status;
    m_State->ErrorMessage = std::move(errorMessage);
}

std::string MessageService::MessageTags(const std::string& character) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->Tags.find(character);
    return found == m_State->Tags.end() ? std::string() : found->second;
}

} // namespace DevServer
