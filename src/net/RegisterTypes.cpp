/*
 * Registers GameServer for reflection in the module KVN.Net, once per process, however often and
 * from whichever thread it is called.
 */
#include "net/RegisterTypes.h"

#include "base/reflect/Class.h"
#include "core/RegisterTypes.h"
#include "net/game/GameServer.h"

#include <mutex>

namespace Net {

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        using KVN::GameServer;
        // Called before the KVN.Net scope opens, so that scope covers GameServer alone.
        KVN::Core::RegisterTypes();
        const Reflect::ModuleScope module("KVN.Net");
        Reflect::Class<GameServer>()
            .Property("IsConnected", &GameServer::IsConnected)
            .Property("IsConnecting", &GameServer::IsConnecting)
            .Property("ConnectionID", &GameServer::ConnectionID)
            .Property("Address", &GameServer::Address)
            .Property("Port", &GameServer::Port)
            .Method("Disconnect", &GameServer::Disconnect);
    });
}

} // namespace Net
