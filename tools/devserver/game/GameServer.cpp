/*
 * Answers framed binary messages over a loopback TCP server, choosing the handler by a type id at
 * the head of each message. Each connection gets its own session, and the sessions and the server
 * object share one state block holding the handlers, fault settings and compression limit. An
 * arriving message first draws a fault, then has its handler looked up, and the result goes out
 * through the same framing that pushed messages use. Pushes draw no fault.
 */
#include "devserver/game/GameServer.h"

#include "base/codec/Compression.h"
#include "base/io/File.h"
#include "devserver/Fault.h"
#include "net/game/NetConnector.h"
#include "net/proto/CodedOutputStream.h"
#include "net/proto/PType.h"
#include "net/tcp/NetHelper.h"
#include "net/tcp/Packs.h"
#include "net/tcp/TCPServer.h"

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace DevServer {
namespace {

using namespace Net::Common;

// Not through the registry: a server knows types that the client in the same process may not have registered.
uint32_t IdOf(const std::type_info& type) {
    // The id depends on the short type name alone, so types with equal short names share an id and
    // thus a handler.
    return KVN::PType::BKDRHash(Base::ShortTypeName(type));
}

// The cast holds because the constructor installs a TCPServerHandler. The list is returned by
// value, so callers can send to or close connections while they walk it.
std::vector<ConnectionPtr> ClientsOf(const TCPServer& server) {
    return static_cast<const TCPServerHandler&>(*server.Handler()).Connections();
}

} // namespace

struct GameServer::Shared {
    using Answer = std::function<Base::Bytes(Base::ByteView)>;

    enum class Fault { None, Drop, Delay, Cut };

    size_t CompressAbove = 0;
    std::mutex Mutex;
    std::map<uint32_t, Answer> Answers;
    int SpoilPercent = 0;
    uint64_t SpoilSeed = 0;
    std::chrono::milliseconds LongestDelay{0};
    uint64_t Arrived = 0;
    std::atomic<size_t> Spoiled = 0;

    /// The fault that the next message to arrive draws, and how late it is answered.
    std::pair<Fault, std::chrono::milliseconds> Draw() {
        // Guards the settings and the arrival counter together, as sessions and SpoilMessages may
        // touch them from different threads.
        const std::lock_guard lock(Mutex);
        // The counter runs across all connections and advances even when nothing is spoiled.
        // SpoilMessages does not reset it, so setting the same seed again later continues from the
        // current count.
        std::optional<std::mt19937_64> random = SpoilDraw(SpoilPercent, SpoilSeed, 0, Arrived++);
        if (!random) {
            return {Fault::None, {}};
        }
        ++Spoiled;
        // Drawn before the fault is chosen, even if unused; swapping the two draws would change
        // which faults a seed gives. The added one makes the limit inclusive and allows a limit of
        // zero: a limit of 4 gives 0 to 4 ms.
        const std::chrono::milliseconds delay((*random)() % (LongestDelay.count() + 1));
        switch ((*random)() % 3) {
        case 0:
            return {Fault::Drop, {}};
        case 1:
            return {Fault::Delay, delay};
        default:
            return {Fault::Cut, {}};
        }
    }

    // Returns a copy, so the handler runs after the lock is released and may itself call Route. An
    // id without a handler gives an empty function.
    Answer AnswerTo(uint32_t id) {
        const std::lock_guard lock(Mutex);
        const auto found = Answers.find(id);
        return found != Answers.end() ? found->second : nullptr;
    }

    void Send(IConnection& client, Base::Bytes body) const {
        // A body of exactly the limit goes out plain: with a limit of 100, 100 bytes stay as they
        // are and 101 are deflated.
        const bool compress = body.size() > CompressAbove;
        if (compress) {
            body = Base::Deflate(body, Base::DeflateFormat::Zlib);
        }
        // Added after compression, so that the flag byte itself stays readable and tells how to
        // read the rest.
        body.insert(body.begin(), static_cast<uint8_t>(compress ? KVN::NetFlag::Compress : KVN::NetFlag::None));
        client.Send(body);
    }
};

class GameServer::Session final : public IHandlerMessage {
public:
    explicit Session(std::shared_ptr<Shared> shared) : m_Shared(std::move(shared)) {}

    void HandleInitialize(const ConnectionPtr& connection) override { m_Client = connection; }
    void HandleConnected(bool) override {}
    void HandleDisconnected() override {}
    void HandleClose() override {}

    void Handle(PooledStreamPtr message) override {
        const auto [fault, delay] = m_Shared->Draw();
        if (fault == Shared::Fault::Drop) {
            return;
        }
        if (fault == Shared::Fault::Cut) {
            m_Client->Close();
            return;
        }
        // A late answer holds up the ones behind it on this connection too, as a slow link does.
        std::this_thread::sleep_for(delay);
        const Base::Bytes& body = message->Data();
        const Shared::Answer answer = m_Shared->AnswerTo(FromLittleEndian(body));
        // The handler gets the payload without its four id bytes, but must return a body that
        // starts with an id, as Serialize builds it. A message with no handler is echoed whole,
        // its id included.
        m_Shared->Send(*m_Client, answer ? answer(std::span(body).subspan(sizeof(uint32_t))) : body);
    }

private:
    std::shared_ptr<Shared> m_Shared;
    ConnectionPtr m_Client;
};

GameServer::GameServer(const GameOptions& options) : m_Shared(std::make_shared<Shared>()) {
    m_Shared->CompressAbove = options.CompressAbove;
    m_Server = std::make_unique<TCPServer>(
        std::make_shared<TCPServerHandler>([shared = m_Shared] { return std::make_shared<Session>(shared); }),
        Net::IPAddress::Loopback(), options.Port,
        Base::File::ReadText(options.KeyFile.empty() ? KVN_DEV_GAME_KEY : options.KeyFile));
    m_Server->SetPack(std::make_shared<KVNPack>());
    // It listens on loopback only, and every player of the local services comes from this machine.
    m_Server->SetMaxKeyExchangesPerAddress(TCPServer::DefaultMaxConnections);
    m_Server->SetMaxConnectionsPerAddress(TCPServer::DefaultMaxConnections);
    m_Server->SetSlotsForNewAddresses(0);
    m_Server->Start();
}

GameServer::~GameServer() = default;

int GameServer::Port() const {
    return m_Server->EndPoint().Port;
}

size_t GameServer::ClientCount() const {
    return ClientsOf(*m_Server).size();
}

void GameServer::Push(const KVN::IMessage& message) {
    for (const ConnectionPtr& client : ClientsOf(*m_Server)) {
        m_Shared->Send(*client, Serialize(message));
    }
}

void GameServer::DropClients() {
    for (const ConnectionPtr& client : ClientsOf(*m_Server)) {
        client->Close();
    }
}

void GameServer::SpoilMessages(int percent, uint64_t seed, std::chrono::milliseconds longestDelay) {
    const std::lock_guard lock(m_Shared->Mutex);
    m_Shared->SpoilPercent = percent;
    m_Shared->SpoilSeed = seed;
    m_Shared->LongestDelay = longestDelay;
}

size_t GameServer::Spoiled() const {
    return m_Shared->Spoiled;
}

Base::Bytes GameServer::Serialize(const KVN::IMessage& message) {
    Base::MemoryStream stream;
    KVN::CodedOutputStream writer(stream);
    writer.WriteFixed32(IdOf(typeid(message)));
    message.Encode(writer);
    // Pushes out what the writer still buffers; without it the stream's data could lack the end of
    // the message.
    writer.Flush();
    return stream.Data();
}

void GameServer::Route(const std::type_info& request, std::function<Base::Bytes(Base::ByteView)> answer) {
    const std::lock_guard lock(m_Shared->Mutex);
    // A second route for the same type replaces the first.
    m_Shared->Answers[IdOf(request)] = std::move(answer);
}

} // namespace DevServer
