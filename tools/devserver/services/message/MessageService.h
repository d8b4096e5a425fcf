#pragma once

#include "devserver/Server.h"
#include "devserver/services/Gateway.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace DevServer {

/// The message service, at "/message": the devices that characters register for push, and each character's blocked
/// message tags. It knows a character by the character token that the gateway issued. Any thread; the routes outlive
/// this object.
class MessageService {
public:
    /// One registration as it arrived, with the character whose token it bore.
    struct Registration {
        std::string Character;
        std::map<std::string, std::string> Fields;
    };

    MessageService(Server& server, Gateway& gateway);

    /// Every registration so far, in order.
    [[nodiscard]] std::vector<Registration> Registrations() const;
    /// From now on each registration answers this status (true at first) and, when false, this error.
    void SetRegisterStatus(bool status, std::string errorMessage = {});
    /// The character's tag list, as the client last set it; empty at first.
    [[nodiscard]] std::string MessageTags(const std::string& character) const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
