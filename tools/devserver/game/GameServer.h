#pragma once

#include "base/Bytes.h"
#include "net/proto/CodedInputStream.h"
#include "net/proto/IMessage.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace Net::Common {
class TCPServer;
}

namespace DevServer {

struct GameOptions {
    /// 0 takes a free one.
    int Port = 0;
    /// The file of the private key; by default the one whose public half this build's client has.
    std::string KeyFile;
    /// Longer bodies are sent as zlib.
    size_t CompressAbove = 1024;
};

/// A small game server on loopback, running for as long as it lives. It echoes every message it has no answer for.
class GameServer {
public:
    explicit GameServer(const GameOptions& options = {});
    ~GameServer();

    [[nodiscard]] int Port() const;
    [[nodiscard]] size_t ClientCount() const;

    /// Answers each Request with the message that `answer(request)` returns, called on a network thread.
    template <class Request, class Answer>
    void On(Answer answer) {
        Route(typeid(Request), [answer](Base::ByteView fields) {
            Request request;
            KVN::CodedInputStream reader(fields);
            request.Decode(reader);
            return Serialize(answer(request));
        });
    }

    /// Sends a message to every client.
    void Push(const KVN::IMessage& message);
    void DropClients();

    static constexpr std::chrono::milliseconds LongestDelay{3000};
    /// From now on a share of the messages that arrive, in percent, goes wrong as on a bad network: no answer, an
    /// answer up to `longestDelay` late, or the connection cut instead. The same seed spoils the same messages,
    /// counted in the order they arrive. 0 spoils nothing.
    void SpoilMessages(int percent, uint64_t seed, std::chrono::milliseconds longestDelay = LongestDelay);
    /// How many messages the faults have spoiled so far.
    [[nodiscard]] size_t Spoiled() const;

private:
    struct Shared;
    class Session;

    static Base::Bytes Serialize(const KVN::IMessage& message);
    void Route(const std::type_info& request, std::function<Base::Bytes(Base::ByteView)> answer);

    std::shared_ptr<Shared> m_Shared;
    std::unique_ptr<Net::Common::TCPServer> m_Server;
};

} // namespace DevServer
