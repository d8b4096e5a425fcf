#include "base/io/Stream.h"
#include "net/Messages.h"
#include "net/tcp/Cipher.h"
#include "net/tcp/TCPServer.h"
#include "support/Bench.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <deque>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Sample {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Troop, Kind, Name, Morale)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(March, Id, Offset, Checksum, Speed, Returning, Leader, Troops, Path)

} // namespace Sample

namespace {

const Base::Bytes Key(16, 7);
const Base::Bytes Block(4096, 1);

/// Blocks or messages in one timed call: one alone is too short to time against the clock's own cost.
constexpr int CallsPerTurn = 16;

void StreamCipher(benchmark::State& state) {
    Net::Common::AesEncryptor encryptor(Key, Key);
    Base::MemoryStream output;
    const std::shared_ptr<EVP_CIPHER_CTX> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit(context.get(), EVP_aes_128_ctr(), Key.data(), Key.data());
    Base::Bytes plainOutput(Block.size());
    Bench::TimeInTurn(state,
                      Bench::Batch(CallsPerTurn,
                                   [&] {
                                       output.SetLength(0);
                                       benchmark::DoNotOptimize(encryptor.Encrypt(Block, output));
                                   }),
                      Bench::Batch(CallsPerTurn, [&] {
                          int size = static_cast<int>(Block.size());
                          benchmark::DoNotOptimize(
                              EVP_EncryptUpdate(context.get(), plainOutput.data(), &size, Block.data(), size));
                      }));
}
BENCHMARK(StreamCipher)->UseManualTime();

Sample::March MakeMarch() {
    Sample::March march;
    march.Id = 1718452800123;
    march.Offset = -40;
    march.Speed = 1.25;
    march.Leader = Sample::Rank::Officer;
    for (int i = 0; i < 12; ++i) {
        Sample::Troop& troop = march.Troops.emplace_back();
        troop.Kind = 100 + i;
        troop.Name = "Pikemen " + std::to_string(i);
        troop.Morale = 0.5f;
        march.Path.insert(march.Path.end(), {i * 31, i * 977});
    }
    return march;
}

// The target is reused and its fields keep their room, so any allocation counted is the codec's own; the baseline is
// a JSON round trip of the same message.
void MessageRoundTrip(benchmark::State& state) {
    const Sample::March march = MakeMarch();
    Sample::March copy = march;
    Sample::March jsonCopy = march;
    Base::MemoryStream stream(Base::Bytes(4096));
    KVN::CodedOutputStream writer(stream);
    KVN::CodedInputStream reader(stream);
    Bench::TimeInTurn(state,
                      Bench::Batch(CallsPerTurn,
                                   [&] {
                                       stream.SetLength(0);
                                       writer.Reset(stream, true);
                                       march.Encode(writer);
                                       writer.Flush();
                                       stream.SetPosition(0);
                                       reader.Reset(stream, true);
                                       copy.Decode(reader);
                                       benchmark::DoNotOptimize(copy);
                                   }),
                      Bench::Batch(CallsPerTurn,
                                   [&] {
                                       nlohmann::json::parse(nlohmann::json(march).dump()).get_to(jsonCopy);
                                       benchmark::DoNotOptimize(jsonCopy);
                                   }),
                      Bench::Nothing{}, Bench::Nothing{}, Bench::Threads::This);
}
BENCHMARK(MessageRoundTrip)->UseManualTime();

/// Connects in one batch, fewer than a backlog holds, that never send; done once the listener has closed the one that
/// came `Kept` before the last, which it does as it takes the last.
constexpr int Batch = 256;
constexpr int Kept = Net::Common::TCPServer::DefaultMaxKeyExchangesPerAddress;

int Connected(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to{AF_INET, htons(static_cast<uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        throw std::runtime_error("connect");
    }
    return fd;
}

void HalfOpenBatch(int port) {
    std::vector<int> sockets;
    for (int i = 0; i < Batch; ++i) {
        sockets.push_back(Connected(port));
    }
    char byte = 0;
    benchmark::DoNotOptimize(recv(sockets[Batch - 1 - Kept], &byte, 1, 0));
    for (const int fd : sockets) {
        close(fd);
    }
}

/// The system's own accepting, as bare as it comes: each connect is taken and the one `Kept` before it closed.
class BareListener {
public:
    BareListener() : m_Listener(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
        socklen_t size = sizeof address;
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), size);
        listen(m_Listener, Net::Common::TCPServer::DefaultBacklog);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::jthread([this] {
            std::deque<int> taken;
            for (int fd; (fd = accept(m_Listener, nullptr, nullptr)) >= 0;) {
                taken.push_back(fd);
                if (taken.size() > Kept) {
                    close(taken.front());
                    taken.pop_front();
                }
            }
            for (const int fd : taken) {
                close(fd);
            }
        });
    }
    ~BareListener() {
        shutdown(m_Listener, SHUT_RDWR);
        m_Thread.join();
        close(m_Listener);
    }
    [[nodiscard]] int Port() const { return m_Port; }

private:
    int m_Listener;
    int m_Port = 0;
    std::jthread m_Thread;
};

// A flood of connects that never send, against the debug service's server, whose accepting thread must keep up with
// what the system takes; the baseline is the system's own accepting with nothing done for each connect.
void HalfOpenAccepts(benchmark::State& state) {
    Net::Common::TCPServer server(
        std::make_shared<Net::Common::TCPServerHandler>([] { return Net::Common::HandlerPtr(); }),
        Net::IPAddress::Loopback(), 0);
    server.Start();
    const int serverPort = server.EndPoint().Port;
    const BareListener bare;
    Bench::TimeInTurn(state, [&] { HalfOpenBatch(serverPort); }, [&] { HalfOpenBatch(bare.Port()); });
}
BENCHMARK(HalfOpenAccepts)->UseManualTime();

} // namespace
