#pragma once

#include "devserver/Server.h"
#include "devserver/services/Gateway.h"

#include <memory>
#include <string>
#include <vector>

namespace DevServer {

/// The chat service's text filter, at "/cproxyapi/filter/content": each banned word found in "content" (ignoring
/// case) is named in "hit_key_word" and masked with asterisks; a hit on a toxic word marks the text toxic, and a web
/// address marks it an advertisement. Character tokens only. Any thread; the route outlives this object.
class FilterService {
public:
    FilterService(Server& server, Gateway& gateway);

    /// Replaces the banned words; a toxic word is banned too.
    void SetWords(std::vector<std::string> banned, std::vector<std::string> toxic);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
