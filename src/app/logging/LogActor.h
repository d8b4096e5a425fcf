#pragma once

#include "core/containers/TSCollection.h"
#include "net/tcp/IConnection.h"

#include <memory>
#include <string>
#include <string_view>

namespace KVN {

/// The link to one remote log viewer. Start a server with `TCPServer::Create<LogActor>(address, port)`.
class LogActor : public Net::Common::IHandlerMessage, public std::enable_shared_from_this<LogActor> {
public:
    static constexpr int MaxQueuedTexts = 1000;

    /// Each sends one line to every viewer, without waiting for the network. Any thread.
    static void Log(std::string_view msg);
    static void Waring(std::string_view msg);
    static void Error(std::string_view msg);

    void HandleInitialize(const Net::Common::ConnectionPtr& connection) override;
    void HandleConnected(bool) override {}
    void Handle(Net::Common::PooledStreamPtr message) override;
    void HandleDisconnected() override {}
    void HandleClose() override;
    /// A viewer waits for nothing: it is never closed for its silence, yet with every slot of its address taken, the
    /// one silent longest gives its slot to a newcomer, so that silent peers cannot keep a developer's viewer out.
    [[nodiscard]] bool OwesNothing() const override { return true; }

    void Send(std::string_view msg) const;

protected:
    /// The newest texts that the viewer has sent.
    Utils::TSQueue<std::string> m_Queue;

private:
    std::weak_ptr<Net::Common::IConnection> m_Connection;
    std::string m_Key;
};

} // namespace KVN
