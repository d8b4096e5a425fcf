/*
 * Keeps one shared connector in a process-wide slot, replaces or disconnects it on request, and
 * passes start-up and the per-frame call on to NetMsgMgr.
 */
#include "net/game/NetMgr.h"

#include "base/Immortal.h"
#include "net/game/NetConnector.h"
#include "net/game/NetMsgMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace KVN {
namespace {

std::shared_ptr<NetConnector>& Slot() {
    static Base::Immortal<std::shared_ptr<NetConnector>> s_NetConnector;
    return *s_NetConnector;
}

} // namespace

void NetMgr::Init() {
    NetMsgMgr::Init();
    Engine::Application::Quitting.AddOnce(&DestroyConnectorAll);
}

void NetMgr::FixedUpdate() {
    NetMsgMgr::FixedUpdate();
}

std::shared_ptr<NetConnector> NetMgr::CreateConnector(std::string name) {
    DestroyConnector(name);
    return Slot() = NetConnector::Create(std::move(name));
}

void NetMgr::DestroyConnector(std::string_view) {
    // The slot is emptied first, so a GetConnector call made during the disconnect answers null,
    // while this local reference keeps the object alive until it is done.
    if (const auto connector = std::exchange(Slot(), nullptr)) {
        Engine::LogExceptions([&] { connector->DisconnectFromServer(); });
    }
}

void NetMgr::DestroyConnectorAll() {
    DestroyConnector({});
}

std::shared_ptr<NetConnector> NetMgr::GetConnector(std::string_view) {
    return Slot();
}

} // namespace KVN
