#pragma once

#include "devserver/Server.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DevServer {

/// The GM web service: it takes a command for some players on some servers and answers each server with a text.
/// A token, when one is set, must come as the "Authorization" header. Any thread; the route outlives this object.
class GmService {
public:
    static constexpr const char* Route = "/gm/command";

    struct Command {
        std::vector<int32_t> Servers;
        std::string Name;
        std::vector<int64_t> Players;
        std::vector<std::string> Args;
        std::string Authorization;
    };

    /// `token` empty: every request is let in.
    GmService(Server& server, std::string token = {});

    /// The commands that were let in, oldest first.
    [[nodiscard]] std::vector<Command> Commands() const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
