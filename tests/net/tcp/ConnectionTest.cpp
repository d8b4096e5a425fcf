#include "NetTest.h"
#include "net/tcp/NetHelper.h"
#include "net/tcp/Packs.h"
#include "net/tcp/PeerLog.h"
#include "net/tcp/Rsa.h"
#include "net/tcp/TCPClient.h"
#include "net/tcp/TCPConnection.h"
#include "net/tcp/TCPServer.h"
#include "platform/engine/Time.h"
#include "support/main/Process.h"
#include "support/net/RawPeer.h"

#include <arpa/inet.h>
#include <fstream>
#include <future>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace Net;
using namespace Net::Common;
using namespace testing;
using namespace Testing;

constexpr int Patience = 60;
constexpr auto Established = "init connected ";
constexpr auto Ended = "init connected disconnected close ";
constexpr auto Failed = "failed close ";

/// Writes down what it is told.
class Recorder : public IHandlerMessage {
public:
    std::function<void(IConnection&)> OnInitialize;
    std::function<void(IConnection&, const Base::Bytes&)> OnMessage;

    void HandleInitialize(const ConnectionPtr& connection) override {
        m_Connection.Set(connection);
        Note("init ");
        if (OnInitialize) {
            OnInitialize(*connection);
        }
    }
    void HandleConnected(bool connected) override { Note(connected ? "connected " : "failed "); }
    void HandleDisconnected() override { Note("disconnected "); }
    void HandleClose() override { Note("close "); }
    void Handle(PooledStreamPtr message) override {
        if (OnMessage) {
            OnMessage(*Connection(), message->Data());
        }
        const std::lock_guard lock(m_Mutex);
        m_Received.push_back(message->Data());
    }

    ConnectionPtr Connection() const { return m_Connection.Read(); }
    std::vector<Base::Bytes> Received() const {
        const std::lock_guard lock(m_Mutex);
        return m_Received;
    }
    std::string Events() const {
        const std::lock_guard lock(m_Mutex);
        return m_Events;
    }
    /// The events, once the last one is that.
    std::string Until(std::string_view last) const {
        Eventually([&] { return Events().ends_with(last); });
        return Events();
    }
    bool Receives(size_t count) const {
        return Eventually([&] {
            const std::lock_guard lock(m_Mutex);
            return m_Received.size() >= count;
        });
    }

private:
    void Note(const char* event) {
        const std::lock_guard lock(m_Mutex);
        m_Events += event;
    }

    mutable std::mutex m_Mutex;
    std::string m_Events;
    std::vector<Base::Bytes> m_Received;
    Engine::Guarded<ConnectionPtr> m_Connection;
};

struct Echo : Recorder {
    Echo() {
        OnMessage = [](IConnection& connection, const Base::Bytes& message) { connection.Send(message); };
    }
};

struct Client {
    std::shared_ptr<Recorder> Sink = std::make_shared<Recorder>();
    std::shared_ptr<TCPClient> Tcp = TCPClient::Create(Sink);

    void Connect(int port, const std::string& key = {}, int timeout = Patience) const {
        Tcp->Connect("127.0.0.1", port, key, timeout);
    }
};

/// An echo server that keeps its sinks for inspection.
struct Server {
    struct SinkList {
        std::mutex Mutex;
        std::vector<std::shared_ptr<Recorder>> All;
    };

    std::shared_ptr<SinkList> Sinks = std::make_shared<SinkList>();
    std::shared_ptr<TCPServerHandler> Set = std::make_shared<TCPServerHandler>([sinks = Sinks] {
        const std::lock_guard lock(sinks->Mutex);
        return sinks->All.emplace_back(std::make_shared<Echo>());
    });
    TCPServer Tcp{Set, IPAddress::Loopback(), 0};

    int Start() {
        Tcp.Start();
        return Tcp.EndPoint().Port;
    }
    std::vector<std::shared_ptr<Recorder>> AllSinks() const {
        const std::lock_guard lock(Sinks->Mutex);
        return Sinks->All;
    }
};

Base::Bytes Numbered(int sender, int number) {
    const size_t padding = number % 97 == 0 ? 9000 : number % 450;
    return Base::ToBytes(fmt::format("{}{}:{}", sender, number, std::string(padding, 'x')));
}

/// Sends every message LZ4-packed, as any peer may.
class ZippingPack final : public IPack {
public:
    void Encode(Base::ByteView message, Base::MemoryStream& output, AesEncryptor&, int sendIndex,
                uint8_t) const override {
        const Base::Bytes zipped = ZLib::Zip(message);
        const std::array<uint8_t, 5> header{static_cast<uint8_t>(sendIndex | 0x80)};
        output.Write(NetHelper::ToBytes(static_cast<int32_t>(zipped.size() + header.size())));
        output.Write(header);
        output.Write(zipped);
    }
    void Decode(Base::ByteView body, Base::MemoryStream& output, AesDecryptor& decryptor, int receiveIndex,
                size_t maxMessage) const override {
        CPack().Decode(body, output, decryptor, receiveIndex, maxMessage);
    }
};

using Tcp = NetTest;

TEST_F(Tcp, ThreeClientsExchangeThousandsOfFramesFromSeveralThreads) {
    constexpr int PerSender = 600;
    Server server;
    const int port = server.Start();
    Client clients[3];
    std::vector<std::jthread> senders;
    for (const Client& client : clients) {
        client.Connect(port);
        ASSERT_EQ(client.Sink->Until("connected "), Established);
        for (const int sender : {0, 1}) {
            senders.emplace_back([connection = client.Sink->Connection(), sender] {
                for (int i = 0; i < PerSender; ++i) {
                    connection->Send(Numbered(sender, i));
                }
            });
        }
    }
    for (const Client& client : clients) {
        ASSERT_TRUE(client.Sink->Receives(2 * PerSender));
        int next[2] = {};
        for (const Base::Bytes& message : client.Sink->Received()) {
            const int sender = message.at(0) == '1';
            ASSERT_EQ(message, Numbered(sender, next[sender]++));
        }
    }

    server.Tcp.Stop();
    EXPECT_THAT(server.Set->Connections(), IsEmpty());
    EXPECT_THAT(server.AllSinks(), AllOf(SizeIs(3), Each(Pointee(Property(&Recorder::Events, Ended)))));
    for (const Client& client : clients) {
        EXPECT_EQ(client.Sink->Until("close "), Ended);
        EXPECT_FALSE(client.Tcp->Running());
    }
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Tcp, FramesArriveWholeBytewiseAndInABurstAndTheIndexWrapsAtThirtyOne) {
    RawPeer peer;
    Client client;
    client.Connect(peer.Port(), peer.PublicKeyXml());
    peer.AcceptAndExchangeKeys();

    std::vector<Base::Bytes> sent;
    Base::Bytes wire;
    for (int i = 0; i < 2000; ++i) {
        const Base::Bytes& message = sent.emplace_back(Base::ToBytes(std::to_string(i)));
        const auto flag = static_cast<uint8_t>(i % 31 | (i % 2 ? 0x40 : 0));
        wire = Concat(std::move(wire),
                      RawPeer::Block(Concat({flag, 0, 0, 0, 0}, i % 2 ? peer.Encrypt(message) : message)));
    }
    peer.WriteBytewise(std::span(wire).first(wire.size() / 2));
    peer.Write(std::span(wire).subspan(wire.size() / 2));
    peer.Hangup();
    EXPECT_EQ(client.Sink->Until("close "), Ended);
    EXPECT_EQ(client.Sink->Received(), sent);
}

TEST_F(Tcp, ClosesFromEveryThreadAtOnceAreReportedOnce) {
    Server server;
    const int port = server.Start();
    for (int round = 0; round < 40; ++round) {
        Client client;
        client.Sink->OnMessage = [](IConnection& connection, const Base::Bytes&) { connection.Close(); };
        client.Connect(port);
        ASSERT_EQ(client.Sink->Until("connected "), Established);
        const ConnectionPtr connection = client.Sink->Connection();
        connection->Send(Hex("01"));
        {
            const auto after = [round](int phase, std::function<void()> action) {
                return std::jthread([=] {
                    std::this_thread::sleep_for(std::chrono::microseconds((round + phase) % 4 * 700));
                    action();
                });
            };
            const std::jthread threads[] = {after(0, [&] { connection->Close(); }),
                                            after(1, [&] { client.Tcp->Close(); }),
                                            after(2, [&] { connection->Send(Base::Bytes(100000)); }), after(3, [&] {
                                                for (const ConnectionPtr& accepted : server.Set->Connections()) {
                                                    accepted->Close();
                                                }
                                            })};
        }
        EXPECT_EQ(client.Sink->Until("close "), Ended);
        EXPECT_EQ(connection->Handler(), nullptr);
    }
    // A connection that the set's user closes after the server has added it but before it has started was never
    // established, and tells its handler nothing: it lets the handler go instead, so that then, held only by the list
    // and this copy of it, the handler can hear nothing more.
    for (const auto& sink : server.AllSinks()) {
        const auto told = [&] { return sink->Events().ends_with("close ") || sink.use_count() == 2; };
        EXPECT_TRUE(Eventually(told));
        EXPECT_THAT(sink->Events(), AnyOf(Ended, "init disconnected close ", ""));
    }
}

TEST_F(Tcp, AHandlerMaySendOrCloseWhileItIsBeingInitialized) {
    const auto server = TCPServer::Create<Echo>(IPAddress::Loopback(), 0);
    server->Start();
    Client sender, closer;
    sender.Sink->OnInitialize = [](IConnection& connection) { connection.Send(Hex("000102"), 1, 2); };
    closer.Sink->OnInitialize = [](IConnection& connection) { connection.Close(); };
    sender.Tcp->Connect("localhost", server->EndPoint().Port, {}, false, DefaultCCCFlag, 0);
    closer.Connect(server->EndPoint().Port);

    ASSERT_TRUE(sender.Sink->Receives(1));
    EXPECT_THAT(sender.Sink->Received(), ElementsAre(Hex("0102")));
    EXPECT_EQ(closer.Sink->Until("close "), "init disconnected close ");
    EXPECT_FALSE(closer.Tcp->Running());
}

TEST_F(Tcp, CloseWakesASenderThatThePeerDoesNotReadFrom) {
    RawPeer peer;
    Client client;
    client.Connect(peer.Port(), peer.PublicKeyXml());
    peer.AcceptAndExchangeKeys();
    client.Sink->Until("connected ");
    client.Sink->Connection()->Send(Base::Bytes(32 << 20));
    peer.Read(1);
    client.Tcp->Close();
    EXPECT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Tcp, AReplacedAttemptIsSilent) {
    RawPeer silent;
    Server server;
    Client client;
    const auto reached = client.Tcp->Connect("127.0.0.1", silent.Port(), Patience);
    reached->acquire();
    silent.Accept();
    client.Tcp->SetPack(std::make_shared<KVNPack>());
    EXPECT_TRUE(Logged("Please set before connect."));

    client.Connect(server.Start());
    EXPECT_TRUE(silent.SeesClose());
    client.Sink->Until("connected ");
    client.Sink->Connection()->Send(Hex("07"));
    EXPECT_TRUE(client.Sink->Receives(1));
    EXPECT_EQ(client.Sink->Events(), Established);
}

TEST_F(Tcp, AHostileServerEndsInOneReportedFailure) {
    struct Case {
        bool Keyed;
        const char* Sends;
        const char* Log;
    };
    const Case cases[] = {
        {false, "FFFFFFFF", "Invalid data length: -1"},
        {false, "FFFFFF7F", "Aes Key IV len error 2147483647"},
        {false, "00000000", "Aes Key IV len error 0"},
        {false, "", "IOCP receive error: TimedOut"},
        {true, "FFFFFFFF", "above the limit"},
        {true, "FCFFFFFF 00", "above the limit"},
        {true, "02000000 0000", "too short"},
        {true, "06000000 20 01020304 41", "Recv error crc32"},
        {true, "05000000 01 00000000", "Recv error idx 1"},
    };
    RawPeer peer;
    for (const auto& [keyed, sends, log] : cases) {
        SCOPED_TRACE(log);
        ClearLog();
        Client client;
        client.Connect(peer.Port(), peer.PublicKeyXml(), *sends ? Patience : 1);
        keyed ? peer.AcceptAndExchangeKeys() : peer.Accept();
        peer.Write(Hex(sends));
        EXPECT_TRUE(peer.SeesClose());
        client.Sink->Until("close ");
        EXPECT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
        EXPECT_EQ(client.Sink->Events(), keyed ? Ended : Failed);
        EXPECT_FALSE(client.Tcp->Running());
        EXPECT_TRUE(Logged(log));
    }
}

TEST_F(Tcp, AHostileClientIsDroppedAndTheServerGoesOn) {
    Server server;
    const int port = server.Start();
    const std::pair<Base::Bytes, const char*> cases[] = {
        {Hex("00000000"), "Invalid data length: 0"},
        {Hex("81000000"), "Invalid data length: 129"},
        {RawPeer::Block(Base::Bytes(128, 1)), "Rsa Decrypt Error "},
        {RawPeer::Block(*Rsa::Encrypt(TCPClient::DefaultRsaPub(), Base::Bytes(15))), "Aes Key IV len error 15"},
    };
    RawPeer peer;
    for (const auto& [sends, log] : cases) {
        peer.ConnectTo(port);
        peer.Write(sends);
        EXPECT_TRUE(peer.SeesClose());
        EXPECT_TRUE(Logged(log)) << log;
    }

    Client wrongKey, good;
    wrongKey.Connect(port, peer.PublicKeyXml());
    EXPECT_EQ(wrongKey.Sink->Until("close "), Failed);
    EXPECT_THAT(server.AllSinks(), IsEmpty());
    good.Connect(port);
    EXPECT_EQ(good.Sink->Until("connected "), Established);

    Server impatient;
    impatient.Tcp.SetKeyExchangeTimeout(std::chrono::milliseconds(20));
    peer.ConnectTo(impatient.Start());
    EXPECT_TRUE(peer.SeesClose());
}

TEST_F(Tcp, AClientWhoseFrameIsAboveTheServersLimitIsDroppedWithoutUnpackingIt) {
    constexpr size_t Limit = 1024;
    constexpr size_t Header = 5;
    Server server;
    server.Tcp.SetMaxFrameSize(Limit);
    const int port = server.Start();
    Client fits, large, packed;
    packed.Tcp->SetPack(std::make_shared<ZippingPack>());
    for (const Client* client : {&fits, &large, &packed}) {
        client->Connect(port);
        ASSERT_EQ(client->Sink->Until("connected "), Established);
    }

    fits.Sink->Connection()->Send(Base::Bytes(Limit - Header, 1));
    EXPECT_TRUE(fits.Sink->Receives(1));
    large.Sink->Connection()->Send(Base::Bytes(Limit - Header + 1, 1));
    EXPECT_EQ(large.Sink->Until("close "), Ended);
    // A few hundred bytes on the wire, far more once unpacked.
    packed.Sink->Connection()->Send(Base::Bytes(100000, 1));
    EXPECT_EQ(packed.Sink->Until("close "), Ended);

    size_t delivered = 0;
    for (const auto& sink : server.AllSinks()) {
        delivered += sink->Received().size();
    }
    EXPECT_EQ(delivered, 1u);
    EXPECT_EQ(fits.Sink->Events(), Established);
}

TEST_F(Tcp, AServerHoldsNoMoreClientsThanItsLimitAndDropsSilentOnes) {
    Server server;
    server.Tcp.SetMaxConnections(1);
    const int port = server.Start();
    Client first, second;
    first.Connect(port);
    ASSERT_EQ(first.Sink->Until("connected "), Established);
    // The server answers the key exchange before it adds the connection to its set: until then the set is empty,
    // though the slot is taken.
    ASSERT_TRUE(Eventually([&] { return server.Set->Connections().size() == 1; }));
    RawPeer peer;
    peer.ConnectTo(port);
    EXPECT_TRUE(peer.SeesClose());
    EXPECT_TRUE(Logged("too many connections"));

    first.Tcp->Close();
    ASSERT_TRUE(Eventually([&] { return server.Set->Connections().empty(); }));
    second.Connect(port);
    ASSERT_EQ(second.Sink->Until("connected "), Established);

    Server quick;
    quick.Tcp.SetIdleLimit(std::chrono::milliseconds(50));
    Client silent;
    silent.Connect(quick.Start());
    EXPECT_EQ(silent.Sink->Until("close "), Ended);
}

/// A client that has done its side of the key exchange with the server's default key, from that loopback address.
std::unique_ptr<RawPeer> KeyedPeer(int port, const char* from) {
    auto peer = std::make_unique<RawPeer>();
    peer->ConnectKeyed(port, from);
    return peer;
}

size_t CountLogged(Engine::LogType type, std::string_view text) {
    return std::ranges::count_if(EngineTest::Messages(type),
                                 [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

/// The threads of this process, as the system counts them.
size_t ThreadsOfThisProcess() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Threads:")) {
            return std::stoul(line.substr(8));
        }
    }
    return 0;
}

TEST_F(Tcp, KeyedConnectionsWhoseThreadsCannotStartAreCountedNotTracedEach) {
    // The system's limit on threads binds a user who is not root; alone in a user namespace, this process's threads
    // are all it counts.
    if (ProcessRole() != "limited") {
        EXPECT_EQ(RunUnprivilegedAlone("limited"), 0);
        return;
    }
    // Root starts threads past any limit, so the test would show nothing there.
    ASSERT_NE(geteuid(), 0u) << "the limited process runs as root";
    Server server;
    const int port = server.Start();
    // Keyed while threads can start, so that the server's own threads run.
    const auto first = KeyedPeer(port, "127.0.0.1");
    ASSERT_TRUE(Eventually([&] { return server.AllSinks().size() == 1; }));
    ASSERT_EQ(server.AllSinks()[0]->Until(Established), Established);
    // Its reader and sender run, as do the server's accepting and key-exchange threads, and the thread that read its
    // exchange has ended: the sender starts last, from that thread.
    ASSERT_TRUE(Eventually([] { return CountNetworkThreads() == 4 && CountNetworkThreads("TCPConnection") == 1; }));
    rlimit threads{};
    ASSERT_EQ(getrlimit(RLIMIT_NPROC, &threads), 0);
    // Room for one thread more: each peer's key exchange reads on it, and the connection it makes finds none.
    const size_t settled = ThreadsOfThisProcess();
    const rlimit oneMore{settled + 1, threads.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NPROC, &oneMore), 0);
    constexpr size_t Peers = 3 * PeerLog::FirstLines;
    std::vector<std::unique_ptr<RawPeer>> peers;
    bool closed = true;
    for (size_t i = 0; i < Peers && closed; ++i) {
        // Each from an address of its own, so that no address's limit has a part in it.
        peers.push_back(KeyedPeer(port, fmt::format("127.0.3.{}", i + 1).c_str()));
        closed = Eventually([&] {
            const auto sinks = server.AllSinks();
            return sinks.size() == i + 2 && sinks.back()->Events().ends_with("close ") &&
                   ThreadsOfThisProcess() <= settled;
        });
    }
    ASSERT_EQ(setrlimit(RLIMIT_NPROC, &threads), 0);
    ASSERT_TRUE(closed) << "a connection without threads was not closed: " << server.AllSinks().back()->Events()
                        << "; threads " << ThreadsOfThisProcess() << " of " << settled;
    EXPECT_EQ(CountLogged(Engine::LogType::Warning, "No thread for the connection with 127.0.3."), PeerLog::FirstLines);
    EXPECT_EQ(EngineTest::Messages(Engine::LogType::Exception).size(), 0u);
    EXPECT_EQ(EngineTest::Messages(Engine::LogType::Error).size(), 0u);
    // The server goes on for a client that comes once threads can start again.
    Client developer;
    developer.Connect(port);
    EXPECT_EQ(developer.Sink->Until("connected "), Established);
}

/// Longer than any test: what ends an exchange then is the peer, or a newer client.
constexpr std::chrono::minutes Unhurried(5);

TEST_F(Tcp, SilentClientsCannotKeepOutAClientFromTheirOwnAddressThatKeys) {
    Server server;
    server.Tcp.SetKeyExchangeTimeout(Unhurried);
    const int port = server.Start();
    // As many silent clients from this host as the server has slots: each beyond the first few takes the place of the
    // oldest exchange under way, which is closed.
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < TCPServer::DefaultMaxConnections; ++i) {
        silent.push_back(std::make_unique<RawPeer>());
        silent.back()->ConnectTo(port);
    }
    for (size_t i = 0; i + TCPServer::DefaultMaxKeyExchangesPerAddress < silent.size(); ++i) {
        EXPECT_TRUE(silent[i]->SeesClose()) << i;
    }
    // Drops that come by the thousand fill no log: the first few are told, and then every thousandth.
    EXPECT_EQ(
        CountLogged(Engine::LogType::Warning, "replaces the oldest key exchange from that address (1 dropped so far)"),
        1u);
    EXPECT_EQ(CountLogged(Engine::LogType::Warning, "replaces the oldest key exchange"), PeerLog::FirstLines);
    // A client of the same host that keys at once gets in, again and again, while the silent ones hold their places.
    for (int round = 0; round < 3; ++round) {
        Client good;
        good.Connect(port);
        ASSERT_EQ(good.Sink->Until("connected "), Established) << round;
        good.Tcp->Close();
    }
    // A silent exchange ends at the deadline and gives its address its turn back.
    Server impatient;
    impatient.Tcp.SetKeyExchangeTimeout(std::chrono::milliseconds(20));
    impatient.Tcp.SetMaxKeyExchangesPerAddress(1);
    const int quick = impatient.Start();
    RawPeer first;
    first.ConnectTo(quick, "127.0.0.3");
    EXPECT_TRUE(first.SeesClose());
    // The count goes back as the exchange's reader ends, just after the close.
    RawPeer second;
    EXPECT_TRUE(Eventually([&] {
        try {
            second.ConnectTo(quick, "127.0.0.3");
            second.Write(RawPeer::Block(*Rsa::Encrypt(TCPClient::DefaultRsaPub(), Base::Bytes(16))));
            return !second.ReadBlock().empty();
        } catch (const std::exception&) {
            return false;
        }
    }));
}

/// A sink whose peer waits for nothing from it, so that a newcomer may take its connection's slot.
struct Idle : Echo {
    [[nodiscard]] bool OwesNothing() const override { return true; }
};

TEST_F(Tcp, NewcomersWaitingToTakeAnIdleConnectionsPlaceAreAsFewAsAnAddresssExchanges) {
    const auto set = std::make_shared<TCPServerHandler>([] { return std::make_shared<Idle>(); });
    TCPServer server{set, IPAddress::Loopback(), 0};
    server.SetKeyExchangeTimeout(Unhurried);
    server.Start();
    const int port = server.EndPoint().Port;
    std::vector<std::unique_ptr<RawPeer>> keyed;
    for (int i = 0; i < TCPServer::DefaultMaxConnectionsPerAddress; ++i) {
        keyed.push_back(KeyedPeer(port, "127.0.0.4"));
    }
    ASSERT_TRUE(Eventually([&] { return set->Connections().size() == keyed.size(); }));
    // Newcomers from the full address that have begun their key and never finish it: each may wait for an idle
    // connection's place beyond the limits, but no more of them than an address's exchanges, so that a flood of
    // them holds no more descriptors or threads than that.
    const Base::Bytes key = RawPeer::Block(*Rsa::Encrypt(TCPClient::DefaultRsaPub(), Base::Bytes(16)));
    const Base::ByteView begun = Base::ByteView(key).first(20);
    std::vector<std::unique_ptr<RawPeer>> waiting;
    for (int i = 0; i < 3 * TCPServer::DefaultMaxKeyExchangesPerAddress; ++i) {
        waiting.push_back(std::make_unique<RawPeer>());
        waiting.back()->ConnectTo(port, "127.0.0.4");
        waiting.back()->Write(begun);
    }
    for (size_t i = 0; i + TCPServer::DefaultMaxKeyExchangesPerAddress < waiting.size(); ++i) {
        EXPECT_TRUE(waiting[i]->SeesClose()) << i;
    }
    // Logged just after the close.
    EXPECT_TRUE(Eventually([&] {
        return CountLogged(Engine::LogType::Warning, "replaces the oldest key exchange from that address") ==
               waiting.size() - TCPServer::DefaultMaxKeyExchangesPerAddress;
    }));
    EXPECT_EQ(set->Connections().size(), keyed.size());
    // One that keys takes the place of an idle connection, and no more are held than the address may hold.
    const auto newcomer = KeyedPeer(port, "127.0.0.4");
    EXPECT_TRUE(Eventually([] { return Logged("replaces the longest idle connection"); }));
    EXPECT_TRUE(Eventually([&] { return set->Connections().size() == keyed.size(); }));
}

TEST_F(Tcp, AConnectionIsOfferedToANewcomerOnlyOnceItsHandlerHasBeenToldOfIt) {
    std::promise<void> told;
    std::promise<void> go;
    std::atomic<int> made = 0;
    const auto set = std::make_shared<TCPServerHandler>([&, going = go.get_future().share()] {
        auto sink = std::make_shared<Idle>();
        if (made++ == 0) {
            sink->OnInitialize = [&told, going](IConnection&) {
                told.set_value();
                going.wait();
            };
        }
        return sink;
    });
    TCPServer server{set, IPAddress::Loopback(), 0};
    server.SetMaxConnectionsPerAddress(1);
    server.Start();
    const int port = server.EndPoint().Port;
    const auto first = KeyedPeer(port, "127.0.0.6");
    told.get_future().wait();
    // The only slot of the address is held by a connection whose handler is still being told of it, and so cannot
    // yet say whether its peer waits for anything: a newcomer that keys meanwhile takes nothing.
    RawPeer newcomer;
    newcomer.ConnectTo(port, "127.0.0.6");
    newcomer.Write(RawPeer::Block(*Rsa::Encrypt(TCPClient::DefaultRsaPub(), Base::Bytes(16))));
    const bool refused = newcomer.SeesClose();
    go.set_value();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(Logged("replaces the longest idle connection"));
    EXPECT_EQ(made.load(), 1);
    ASSERT_EQ(set->Connections().size(), 1U);
    EXPECT_EQ(set->Connections().front()->Handler()->OwesNothing(), true);
}

/// A sink that its handler keeps as a newcomer owed its first answer, so that no one may take its slot.
struct Kept : Echo {
    [[nodiscard]] bool Promised() const override { return true; }
};

/// How often a reader has looked at the idle clock.
std::atomic<int> s_IdleClockReads;

/// The engine's clock, which a test steps, as a server that lives on the game's frames counts idle time by it.
std::chrono::nanoseconds CountedEngineClock() {
    ++s_IdleClockReads;
    return std::chrono::milliseconds(Engine::Time::RealMilliseconds());
}

/// The ports of the peers that have begun to wait for a slot, in the order they began.
std::vector<int> WaitingPorts() {
    std::vector<int> ports;
    for (const std::string& line : EngineTest::Messages(Engine::LogType::Log)) {
        const size_t end = line.find(": waits for a slot of its address");
        if (end != std::string::npos) {
            const size_t colon = line.rfind(':', end - 1);
            ports.push_back(std::stoi(line.substr(colon + 1, end - colon - 1)));
        }
    }
    return ports;
}

TEST_F(Tcp, AKeyedNewcomerOfAnAddressWhoseSlotsAreAllKeptWaitsInTurnForTheNextOneFreed) {
    const auto set = std::make_shared<TCPServerHandler>([] { return std::make_shared<Kept>(); });
    TCPServer server{set, IPAddress::Loopback(), 0};
    server.SetMaxConnectionsPerAddress(2);
    server.SetMaxWaitingPerAddress(2);
    // Far longer than the test takes, on a clock that the test steps: each waits until it is let in, goes, the server
    // stops or the test moves the clock past its bound.
    server.SetMaxWait(std::chrono::minutes(5));
    server.SetIdleClock(&CountedEngineClock);
    server.Start();
    const int port = server.EndPoint().Port;
    std::vector<std::unique_ptr<RawPeer>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(KeyedPeer(port, "127.0.0.7"));
    }
    ASSERT_TRUE(Eventually([&] { return set->Connections().size() == held.size(); }));
    const auto waiter = [&] {
        const size_t before = WaitingPorts().size();
        auto peer = KeyedPeer(port, "127.0.0.7");
        EXPECT_TRUE(Eventually([&] { return WaitingPorts().size() == before + 1; }));
        return peer;
    };
    const auto connected = [&](int peerPort) {
        return std::ranges::any_of(set->Connections(), [&](const ConnectionPtr& connection) {
            return connection->EndPoint().Port == peerPort;
        });
    };
    // Two wait, as many as may; a third is refused as it comes.
    auto first = waiter();
    auto second = waiter();
    RawPeer refused;
    refused.ConnectTo(port, "127.0.0.7");
    EXPECT_TRUE(refused.SeesClose());
    EXPECT_TRUE(Logged("too many connections from that address"));
    // One that goes as it waits leaves the line, and another may take its place there.
    first.reset();
    EXPECT_TRUE(Eventually([] { return Logged("no connection makes room"); }));
    auto third = waiter();
    EXPECT_EQ(set->Connections().size(), held.size());
    // The slot a connection frees goes to the one that has waited longest, then to the next.
    const std::vector<int> ports = WaitingPorts();
    held[0].reset();
    EXPECT_TRUE(Eventually([&] { return connected(ports[1]) && set->Connections().size() == 2; }));
    EXPECT_FALSE(connected(ports[2]));
    held[1].reset();
    EXPECT_TRUE(Eventually([&] { return connected(ports[2]) && set->Connections().size() == 2; }));
    // One that has waited its bound, as the server's clock counts it, is dropped as by a full server.
    auto late = waiter();
    AdvanceClock(std::chrono::duration<double>(std::chrono::minutes(5)).count() + 1);
    EXPECT_TRUE(late->SeesClose());
    EXPECT_TRUE(Eventually([] { return CountLogged(Engine::LogType::Warning, "no connection makes room") == 2; }));
    // A server stopped while some wait ends their waits at once, says so, and leaves no thread of theirs.
    auto fourth = waiter();
    auto fifth = waiter();
    server.Stop();
    EXPECT_TRUE(fourth->SeesClose());
    EXPECT_TRUE(fifth->SeesClose());
    EXPECT_TRUE(Eventually([] { return CountLogged(Engine::LogType::Warning, "the server has stopped") == 2; }));
    EXPECT_EQ(CountLogged(Engine::LogType::Warning, "no connection makes room"), 2U);
    EXPECT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
}

struct SlotLimits {
    int Total;
    int PerAddress;
    int ForNewAddresses;
    int Waiting;
};

/// Starts the server with those limits, its keyed newcomers waiting far longer than the test takes; its port.
int StartWithWaiting(TCPServer& server, const SlotLimits& limits) {
    server.SetMaxConnections(limits.Total);
    server.SetMaxConnectionsPerAddress(limits.PerAddress);
    server.SetSlotsForNewAddresses(limits.ForNewAddresses);
    server.SetMaxWaitingPerAddress(limits.Waiting);
    server.SetMaxWait(std::chrono::minutes(5));
    server.Start();
    return server.EndPoint().Port;
}

/// A sink whose peer waits for nothing and has been answered: a newcomer of its address whose other connections are
/// all new does not take its slot, but one of an address that holds none may.
struct AnsweredIdle : Idle {
    [[nodiscard]] bool Answered() const override { return true; }
};

TEST_F(Tcp, AConnectionThatClosesWhileANewcomerWaitsIsNotKeptAliveByTheWait) {
    std::mutex mutex;
    std::vector<std::weak_ptr<IHandlerMessage>> made;
    const auto set = std::make_shared<TCPServerHandler>([&]() -> HandlerPtr {
        const std::lock_guard lock(mutex);
        HandlerPtr handler = made.empty() ? HandlerPtr(std::make_shared<AnsweredIdle>()) : std::make_shared<Kept>();
        made.push_back(handler);
        return handler;
    });
    TCPServer server{set, IPAddress::Loopback(), 0};
    const int port = StartWithWaiting(server, {.Total = 3, .PerAddress = 2, .ForNewAddresses = 1, .Waiting = 1});
    // An address of two: one answered and idle, one new. Every slot is taken.
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (const char* address : {"127.0.0.11", "127.0.0.11", "127.0.0.12"}) {
        peers.push_back(KeyedPeer(port, address));
        ASSERT_TRUE(Eventually([&] { return set->Connections().size() == peers.size(); }));
    }
    // A newcomer of the first address may not take the answered one's slot, so it waits, looking at both each pass.
    peers.push_back(KeyedPeer(port, "127.0.0.11"));
    ASSERT_TRUE(Eventually([&] { return WaitingPorts().size() == 1; }));
    // One of an address that holds none takes the answered one's slot; that connection closes, and nothing the
    // waiting newcomer looked at keeps it.
    const std::weak_ptr<IHandlerMessage> answered = [&] {
        const std::lock_guard lock(mutex);
        return made.front();
    }();
    peers.push_back(KeyedPeer(port, "127.0.0.13"));
    ASSERT_TRUE(Eventually([] { return Logged("replaces the longest idle connection"); }));
    EXPECT_TRUE(peers.front()->SeesClose());
    EXPECT_TRUE(Eventually([&] { return answered.expired(); }));
    EXPECT_FALSE(Logged("no connection makes room"));
}

TEST_F(Tcp, KeyedClientsWaitingForTheirAddresssSlotsLeaveTheSlotsKeptForNewAddressesFree) {
    const auto set = std::make_shared<TCPServerHandler>([] { return std::make_shared<Kept>(); });
    TCPServer server{set, IPAddress::Loopback(), 0};
    const int port = StartWithWaiting(server, {.Total = 24, .PerAddress = 8, .ForNewAddresses = 8, .Waiting = 4});
    // Two full addresses, every one of their connections kept, and as many waiting at each as may.
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (const char* address : {"127.0.0.8", "127.0.0.9"}) {
        for (int i = 0; i < 8; ++i) {
            peers.push_back(KeyedPeer(port, address));
        }
    }
    ASSERT_TRUE(Eventually([&] { return set->Connections().size() == peers.size(); }));
    for (const char* address : {"127.0.0.8", "127.0.0.9"}) {
        for (int i = 0; i < 4; ++i) {
            const size_t before = WaitingPorts().size();
            peers.push_back(KeyedPeer(port, address));
            ASSERT_TRUE(Eventually([&] { return WaitingPorts().size() == before + 1; })) << address << " " << i;
        }
    }
    // Those waiting hold slots beyond the limits, not the ones kept for an address that holds none.
    const auto newcomer = KeyedPeer(port, "127.0.0.10");
    ASSERT_TRUE(Eventually([&] { return set->Connections().size() == 17 || Logged("NetServer drops 127.0.0.10"); }));
    EXPECT_EQ(set->Connections().size(), 17U);
    EXPECT_FALSE(Logged("NetServer drops 127.0.0.10"));
}

TEST_F(Tcp, NeitherOneHostNorAFewTakeEverySlot) {
    // One host holds no more than a few connections, keyed or not, and keyed ones are never replaced.
    Server one;
    const int onePort = one.Start();
    std::vector<std::unique_ptr<RawPeer>> keyed;
    for (int i = 0; i < TCPServer::DefaultMaxConnectionsPerAddress; ++i) {
        keyed.push_back(KeyedPeer(onePort, "127.0.0.2"));
    }
    ASSERT_TRUE(Eventually([&] { return one.Set->Connections().size() == keyed.size(); }));
    RawPeer extra;
    extra.ConnectTo(onePort, "127.0.0.2");
    EXPECT_TRUE(extra.SeesClose());
    EXPECT_TRUE(Logged("too many connections from that address"));
    EXPECT_EQ(one.Set->Connections().size(), keyed.size());
    Client good;
    good.Connect(onePort);
    ASSERT_EQ(good.Sink->Until("connected "), Established);

    // Half-open exchanges from many addresses fill the shared slots only: one from a host that holds none still
    // gets in.
    Server many;
    many.Tcp.SetKeyExchangeTimeout(Unhurried);
    const int manyPort = many.Start();
    constexpr int Hosts = TCPServer::DefaultMaxConnections / 2;
    constexpr int Shared = TCPServer::DefaultMaxConnections - TCPServer::DefaultSlotsForNewAddresses;
    std::vector<std::unique_ptr<RawPeer>> halfOpen;
    for (int i = 0; i < 2 * Hosts; ++i) {
        halfOpen.push_back(std::make_unique<RawPeer>());
        halfOpen.back()->ConnectTo(manyPort, fmt::format("127.0.1.{}", 1 + i % Hosts).c_str());
    }
    // Past the shared slots, each second exchange of a host takes the place of that host's first.
    for (int i = Shared - Hosts; i < Hosts; ++i) {
        EXPECT_TRUE(halfOpen[i]->SeesClose()) << i;
    }
    EXPECT_TRUE(Logged("replaces the oldest key exchange from that address"));
    Client newcomer;
    newcomer.Connect(manyPort);
    EXPECT_EQ(newcomer.Sink->Until("connected "), Established);

    // As many addresses as slots, one half-open exchange each, take the kept slots too: a host that holds none
    // then takes the place of the oldest exchange of all, and keys.
    Server crowded;
    crowded.Tcp.SetKeyExchangeTimeout(Unhurried);
    const int crowdedPort = crowded.Start();
    std::vector<std::unique_ptr<RawPeer>> crowd;
    for (int i = 0; i < TCPServer::DefaultMaxConnections; ++i) {
        crowd.push_back(std::make_unique<RawPeer>());
        crowd.back()->ConnectTo(crowdedPort, fmt::format("127.0.2.{}", 1 + i).c_str());
    }
    for (int round = 0; round < 3; ++round) {
        Client late;
        late.Connect(crowdedPort);
        ASSERT_EQ(late.Sink->Until("connected "), Established) << round;
        EXPECT_TRUE(crowd[round]->SeesClose()) << round;
        ASSERT_TRUE(Eventually([&] { return crowded.Set->Connections().size() == 1; })) << round;
        late.Tcp->Close();
        ASSERT_TRUE(Eventually([&] { return crowded.Set->Connections().empty(); }));
        // The slot given back goes to the next of the crowd, as an attacker would take it.
        crowd.push_back(std::make_unique<RawPeer>());
        crowd.back()->ConnectTo(crowdedPort, fmt::format("127.0.3.{}", 1 + round).c_str());
    }
    EXPECT_TRUE(Logged("replaces the oldest key exchange ("));
}

/// Connects from a thread of the test's own as fast as the kernel takes the connects, and never sends a byte: in turn,
/// each connection is held open, closed at once or reset at once, from one address, or held from one of many. None
/// comes from 127.0.0.1, where the client that keys comes from: how many of its own address's connects come between its
/// connect and its key is up to the machine's load. Each connect waits
/// a second at most, which only a connect that found the listener's backlog full comes to, and the thread stops at its
/// bound or once told.
class Flood {
public:
    Flood(int port, int count) : m_Thread([this, port, count] { Run(port, count); }) {}
    ~Flood() { Stop(); }

    void Stop() {
        m_Stop = true;
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }
    [[nodiscard]] int Connects() const { return m_Connects; }
    /// It went through all its connects.
    [[nodiscard]] bool Finished() const { return m_Finished; }

private:
    enum class Kind { Hold, Close, Reset, ManyAddresses };

    void Run(int port, int count) {
        std::deque<int> held;
        for (int i = 0; i < count && !m_Stop; ++i) {
            const auto kind = static_cast<Kind>(i % 4);
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            const timeval second{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &second, sizeof second);
            const uint32_t from = kind == Kind::ManyAddresses ? 0x7F000600 + 1 + i % 40 : 0x7F000501;
            // The port is chosen at the connect, as for a socket that is not bound, so that ports closed a moment
            // ago can be had again.
            const int one = 1;
            setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
            const sockaddr_in source{AF_INET, 0, {htonl(from)}, {}};
            bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source);
            const sockaddr_in to{AF_INET, htons(static_cast<uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
            m_Connects += connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
            if (kind == Kind::Reset) {
                const linger now{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
            }
            if (kind == Kind::Close || kind == Kind::Reset) {
                close(fd);
            } else {
                held.push_back(fd);
            }
            if (held.size() > 16) {
                close(held.front());
                held.pop_front();
            }
        }
        m_Finished = !m_Stop;
        for (const int fd : held) {
            close(fd);
        }
    }

    std::atomic<bool> m_Stop = false;
    std::atomic<bool> m_Finished = false;
    std::atomic<int> m_Connects = 0;
    std::jthread m_Thread;
};

TEST_F(Tcp, AHalfOpenFloodCostsNoThreadEachAndKeepsOutNoClientThatKeys) {
    // What earlier tests started has ended, so that the threads counted below are this server's.
    ASSERT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
    Server server;
    server.Tcp.SetKeyExchangeTimeout(Unhurried);
    const int port = server.Start();
    // Exchanges that wait for their peer's first bytes hold no thread each: one from each of many addresses, and then
    // a client that keys, which the server takes after them all.
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 40; ++i) {
        silent.push_back(std::make_unique<RawPeer>());
        silent.back()->ConnectTo(port, fmt::format("127.0.7.{}", 1 + i).c_str());
    }
    const auto keyed = KeyedPeer(port, "127.0.0.9");
    EXPECT_LT(CountNetworkThreads(), 10);
    Flood flood(port, 100000);
    // The server takes the flood's connects as they come, so that the flood goes on while a client that keys gets in,
    // again and again: a full backlog would hold the flood's connects and the client's alike.
    int taken = 2000;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Eventually([&] { return flood.Connects() >= taken || flood.Finished(); })) << round;
        Client developer;
        developer.Connect(port);
        ASSERT_EQ(developer.Sink->Until("connected "), Established) << round;
        taken = flood.Connects() + 2000;
    }
    EXPECT_FALSE(flood.Finished());
    flood.Stop();
    EXPECT_TRUE(Logged("replaces the oldest key exchange from that address"));
    // Stopping the server ends the exchanges that still wait, and the thread they wait on.
    server.Tcp.Stop();
    EXPECT_TRUE(silent.back()->SeesClose());
    EXPECT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
}

TEST_F(Tcp, AFloodOfBadKeyLengthsEndsEveryReaderAndTheServerGoesOn) {
    ASSERT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
    Server server;
    const int port = server.Start();
    // Each peer's first bytes start a reader of its own, which fails on them at once: the readers end as fast as they
    // are started, from many addresses at a time.
    constexpr int Peers = 3000;
    constexpr int Senders = 4;
    std::atomic<int> sent = 0;
    {
        std::vector<std::jthread> senders;
        for (int sender = 0; sender < Senders; ++sender) {
            senders.emplace_back([&, sender] {
                const Base::Bytes badLength = Hex("FFFFFFFF");
                for (int i = sender; i < Peers; i += Senders) {
                    const int fd = socket(AF_INET, SOCK_STREAM, 0);
                    const sockaddr_in source{AF_INET, 0, {htonl(0x7F000800 + 1 + i % 32)}, {}};
                    bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source);
                    const sockaddr_in to{AF_INET, htons(static_cast<uint16_t>(port)), {htonl(INADDR_LOOPBACK)}, {}};
                    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
                        send(fd, badLength.data(), badLength.size(), MSG_NOSIGNAL) == 4) {
                        ++sent;
                    }
                    close(fd);
                }
            });
        }
    }
    EXPECT_GT(sent, Peers / 2);
    Client developer;
    developer.Connect(port);
    ASSERT_EQ(developer.Sink->Until("connected "), Established);
    developer.Tcp->Close();
    server.Tcp.Stop();
    EXPECT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
}

TEST_F(Tcp, AFrameSentAByteAtATimeDoesNotKeepAConnectionFromBeingIdle) {
    s_IdleClockReads = 0;
    Server server;
    server.Tcp.SetIdleLimit(std::chrono::milliseconds(100));
    server.Tcp.SetIdleClock(&CountedEngineClock);
    const auto peer = KeyedPeer(server.Start(), "127.0.0.2");
    ASSERT_TRUE(Eventually([&] { return server.Set->Connections().size() == 1; }));
    // A frame of a thousand bytes that would take seconds to arrive, each byte well within the idle limit. The clock
    // moves on only once the reader has read the byte: it looks at the clock as it starts and before each pass, so
    // three more looks take in two passes, the second of which began after the byte was written.
    const Base::Bytes frame = RawPeer::Block(Base::Bytes(1000, 7));
    size_t sent = 0;
    for (; sent + 1 < frame.size() && !server.Set->Connections().empty(); ++sent) {
        try {
            peer->Write(std::span(frame).subspan(sent, 1));
        } catch (const std::exception&) {
            break;
        }
        const int reads = s_IdleClockReads;
        ASSERT_TRUE(Eventually([&] { return s_IdleClockReads >= reads + 3 || server.Set->Connections().empty(); }));
        AdvanceClock(0.005);
    }
    // Closed at the limit, some twenty bytes in, not kept open by the bytes.
    EXPECT_LT(sent, 40U);
    EXPECT_TRUE(peer->SeesClose());
    ASSERT_THAT(server.AllSinks(), SizeIs(1));
    EXPECT_EQ(server.AllSinks()[0]->Until("close "), Ended);
    EXPECT_THAT(server.AllSinks()[0]->Received(), IsEmpty());
}

TEST_F(Tcp, APeerThatStopsReadingIsClosedOnceItsQueueReachesTheBound) {
    constexpr size_t Bound = 1 << 20;
    RawPeer peer;
    Client client;
    client.Connect(peer.Port(), peer.PublicKeyXml());
    peer.AcceptAndExchangeKeys();
    ASSERT_EQ(client.Sink->Until("connected "), Established);
    const auto connection = std::dynamic_pointer_cast<TCPConnection>(client.Sink->Connection());
    ASSERT_TRUE(connection);
    connection->SetMaxQueuedBytes(Bound);
    // Far more than the peer's socket takes: past what the system buffers, the frames wait in the queue.
    size_t mostQueued = 0;
    for (int i = 0; i < 4000 && connection->Running(); ++i) {
        connection->Send(Base::Bytes(64 * 1024, 1));
        mostQueued = std::max(mostQueued, connection->QueuedBytes());
    }
    EXPECT_FALSE(connection->Running());
    EXPECT_LE(mostQueued, Bound);
    EXPECT_EQ(client.Sink->Until("close "), Ended);
    EXPECT_TRUE(Logged(Engine::LogType::Error, "does not read what is sent to it"));
}

TEST_F(Tcp, AClientKeyedAfterStopIsDropped) {
    Server server;
    RawPeer peer;
    peer.ConnectTo(server.Start());
    ASSERT_TRUE(Eventually([] { return Logged("NetServer ProcessAccept 127.0.0.1:"); }));
    server.Tcp.Stop();
    peer.Write(RawPeer::Block(*Rsa::Encrypt(TCPClient::DefaultRsaPub(), Base::Bytes(16))));
    EXPECT_TRUE(peer.SeesClose());
    EXPECT_THAT(server.AllSinks(), IsEmpty());
}

TEST_F(Tcp, StoppingEndsEveryExchangeUnderWayAndItsThread) {
    ASSERT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
    Server server;
    server.Tcp.SetKeyExchangeTimeout(Unhurried);
    const int port = server.Start();
    const Base::Bytes sealed = RawPeer::Block(*Rsa::Encrypt(TCPClient::DefaultRsaPub(), Base::Bytes(16)));
    // Each stops at another point of the exchange; those past their first byte read on threads of their own.
    const std::pair<const char*, size_t> stops[] = {
        {"nothing sent", 0}, {"half the length", 2}, {"the length", 4}, {"half the key", sealed.size() / 2}};
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (const auto& [what, sent] : stops) {
        peers.push_back(std::make_unique<RawPeer>());
        peers.back()->ConnectTo(port);
        peers.back()->Write(std::span(sealed).first(sent));
    }
    ASSERT_TRUE(Eventually([&] { return CountLogged(Engine::LogType::Log, "NetServer ProcessAccept") == 4; }));
    // The listener, the lobby, and a reader for each peer that has sent something.
    ASSERT_TRUE(Eventually([] { return CountNetworkThreads() == 5; }));
    server.Tcp.Stop();
    for (size_t i = 0; i < peers.size(); ++i) {
        EXPECT_TRUE(peers[i]->SeesClose()) << stops[i].first;
    }
    // Not at the exchanges' deadline, minutes away.
    EXPECT_TRUE(Eventually([] { return CountNetworkThreads() == 0; }));
    EXPECT_THAT(server.AllSinks(), IsEmpty());
}

TEST_F(Tcp, AServerThatCannotBindIsNotRunningAndMayTryAgain) {
    RawPeer occupant;
    Server server;
    server.Tcp.SetEndPoint({IPAddress::Loopback(), occupant.Port()});
    EXPECT_THROW(server.Start(), SocketException);
    EXPECT_FALSE(server.Tcp.Running());

    server.Tcp.SetEndPoint({IPAddress::Loopback(), 0});
    const int port = server.Start();
    EXPECT_EQ(server.Start(), port);
    server.Tcp.SetPack(std::make_shared<KVNPack>());
    EXPECT_TRUE(std::dynamic_pointer_cast<CPack>(server.Tcp.Pack()));
}

TEST_F(Tcp, BadKeysAndRefusedConnectsAreReported) {
    EXPECT_EQ(TCPClient::DefaultRsaPub().size(), 243u);
    EXPECT_EQ(TCPServer::DefaultRsaKey().size(), 915u);
    EXPECT_THAT([] { static_cast<void>(TCPServer::Create<Echo>(0, TCPClient::DefaultRsaPub())); },
                ThrowsMessage<Base::ArgumentException>(StrEq("RasKey error ")));
    Client client;
    EXPECT_THAT([&] { client.Connect(1, TCPServer::DefaultRsaKey()); },
                ThrowsMessage<Base::ArgumentException>(AllOf(StartsWith("RsaPub error "), Not(HasSubstr("<D>")))));
    EXPECT_THROW(client.Connect(1, "not xml"), Base::FormatException);

    // Nothing listens on this address at a port that is taken on the usual one.
    RawPeer occupant;
    EXPECT_THROW(client.Tcp->Connect("127.0.0.2", occupant.Port(), {}, false, DefaultCCCFlag, 0), SocketException);
    EXPECT_FALSE(client.Tcp->Running());
    client.Tcp->Connect("127.0.0.2", occupant.Port(), Patience);
    EXPECT_EQ(client.Sink->Until("close "), Failed);
    EXPECT_TRUE(Logged("ConnectCallback exception:  "));

    const IPAddress dead = *IPAddress::TryParse("127.0.0.2");
    EXPECT_EQ(NetHelper::FirstReachable(std::array{dead, dead, IPAddress::Loopback()}, occupant.Port()),
              IPAddress::Loopback());
    EXPECT_EQ(NetHelper::FirstReachable(std::array{dead, dead}, occupant.Port()), std::nullopt);
    EXPECT_EQ(NetHelper::FirstReachable(std::array{dead}, occupant.Port()), dead);
}

TEST_F(Tcp, AConnectThatIsNeverAnsweredTimesOutOnce) {
    // With its backlog full, a listener leaves further connects unanswered.
    Socket listener(AddressFamily::IPv4), filler(AddressFamily::IPv4);
    listener.Listen({IPAddress::Loopback(), 0}, 0);
    filler.Connect(listener.LocalEndPoint());
    listener.WaitUntilReadable(std::chrono::minutes(1));
    Client client;
    client.Connect(listener.LocalEndPoint().Port, {}, 1);
    EXPECT_EQ(client.Sink->Until("close "), Failed);
    EXPECT_TRUE(Logged("BeginConnect TimeOut"));
}

} // namespace

TEST(HostNames, AddressesAreReadAndOnlyRealHostNamesReachTheResolver) {
    EXPECT_THAT(IPAddress::Resolve("127.0.0.1"), ::testing::ElementsAre(IPAddress::Loopback()));
    EXPECT_EQ(IPAddress::Resolve("::1").at(0).ToString(), "::1");
    EXPECT_THAT(IPAddress::Resolve("localhost"), ::testing::Contains(IPAddress::Loopback()));
    // What the system's resolver would read leniently, or send off the machine as a query.
    const std::string refused[] = {
        "",     "127.0.0.1 x", "127.0.\xEF\xBF\xBD.1",        "local host",         "localhost\n",
        "a..b", ".",           std::string(64, 'a') + ".com", std::string(254, 'a')};
    for (const std::string& name : refused) {
        try {
            (void)IPAddress::Resolve(name);
            ADD_FAILURE() << "resolved " << name;
        } catch (const SocketException& error) {
            EXPECT_EQ(error.Error(), SocketError::HostNotFound) << name;
        }
    }
}
