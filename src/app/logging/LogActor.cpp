#include "app/logging/LogActor.h"

#include "base/Immortal.h"
#include "base/text/Format.h"
#include "net/tcp/TCPConnection.h"

#include <vector>

namespace KVN {
namespace {

using ActorPtr = std::shared_ptr<LogActor>;

Utils::TSDictionary<std::string, ActorPtr>& Actors() {
    static Base::Immortal<Utils::TSDictionary<std::string, ActorPtr>> s_Actors;
    return *s_Actors;
}

void Broadcast(std::string_view tag, std::string_view msg) {
    const std::string line = std::string(tag).append(msg);
    // Held throughout, so that every viewer sees the lines in one order.
    const auto held = Actors().Lock();
    // A copy, because a send that fails closes its viewer on this thread.
    for (const auto& [key, actor] : std::vector<std::pair<std::string, ActorPtr>>(Actors().begin(), Actors().end())) {
        actor->Send(line);
    }
}

} // namespace

void LogActor::Log(std::string_view msg) {
    Broadcast("I,", msg);
}

void LogActor::Waring(std::string_view msg) {
    Broadcast("W,", msg);
}

void LogActor::Error(std::string_view msg) {
    Broadcast("E,", msg);
}

void LogActor::HandleInitialize(const Net::Common::ConnectionPtr& connection) {
    // A viewer only listens, so its silence says nothing about it; the server's limit on connections still bounds
    // how many may stay.
    if (const auto tcp = std::dynamic_pointer_cast<Net::Common::TCPConnection>(connection)) {
        tcp->SetIdleLimit(Net::Common::NoIdleLimit);
    }
    const auto held = Actors().Lock();
    m_Connection = connection;
    m_Key = Base::Format("{0}:{1}", connection->EndPoint().Address, connection->EndPoint().Port);
    Actors().AddOrUpdate(m_Key, shared_from_this(), [this](const auto&, const auto&) { return shared_from_this(); });
}

void LogActor::Handle(Net::Common::PooledStreamPtr message) {
    const auto held = m_Queue.Lock();
    if (m_Queue.Count() == MaxQueuedTexts) {
        m_Queue.Container().pop_front();
    }
    m_Queue.Enqueue(std::string(message->Data().begin(), message->Data().end()));
}

void LogActor::HandleClose() {
    const auto held = Actors().Lock();
    // A later viewer from the same address and port may have taken the key.
    if (ActorPtr registered; Actors().TryGetValue(m_Key, registered) && registered.get() == this) {
        Actors().TryRemove(m_Key, registered);
    }
}

void LogActor::Send(std::string_view msg) const {
    if (const auto connection = m_Connection.lock()) {
        connection->Send(Base::AsBytes(msg));
    }
}

} // namespace KVN
