// Finds a running client on the local network, connects to its evaluation service and evaluates each line read from
// standard input there, printing each answer.
#include "base/text/Parse.h"
#include "devtools/remote/Reply.h"
#include "devtools/remote/UdpDetector.h"
#include "net/socket/UdpSocket.h"
#include "net/tcp/TCPClient.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>

namespace {

using namespace std::chrono_literals;

/// The exit code once every line is answered, when one of them failed to evaluate.
constexpr int EvaluationFailed = 6;

struct Arguments {
    std::string Group = Vexar::UdpDetector::GroupCastAddress;
    int DetectionPort = 11112;
    int ReplyPort = 11111;
    /// Where the answer to the discovery goes; the address of this host by default.
    std::string Self;
    /// Skips discovery.
    std::string Address;
    int Port = 0;
    bool Binary = false;
    int Timeout = 20;
};

struct Found {
    std::string Name;
    std::string Address;
    int Port = 0;
};

/// Asks the group once a second until a client answers.
std::optional<Found> Discover(const Arguments& args) {
    Net::UdpSocket socket;
    socket.Bind({Net::IPAddress::Any(), args.ReplyPort});
    const std::string self = args.Self.empty() ? Vexar::UdpDetector::GetLocalIP().value_or("127.0.0.1") : args.Self;
    const auto group = Net::IPAddress::TryParse(args.Group);
    if (!group) {
        throw Base::ArgumentException("'" + args.Group + "' is not an IP address.");
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(args.Timeout);
    while (std::chrono::steady_clock::now() < giveUp) {
        socket.SendTo(Base::AsBytes("DETECTION-" + self), {*group, args.DetectionPort});
        const auto answer = socket.Receive(1s);
        if (!answer) {
            continue;
        }
        // The name may itself hold bars: the last two fields are the address and the port.
        const std::string text(reinterpret_cast<const char*>(answer->Data.data()), answer->Data.size());
        const size_t portBar = text.rfind('|');
        const size_t addressBar = portBar == std::string::npos ? portBar : text.rfind('|', portBar - 1);
        const auto port = portBar == std::string::npos
                              ? std::nullopt
                              : Base::TryParse<int>(std::string_view(text).substr(portBar + 1));
        if (addressBar == std::string::npos || !port) {
            fmt::print(stderr, "kvn-eval: ignoring the answer '{}'\n", text);
            continue;
        }
        std::string address = text.substr(addressBar + 1, portBar - addressBar - 1);
        return Found{text.substr(0, addressBar), address.empty() ? answer->From.Address.ToString() : address, *port};
    }
    return std::nullopt;
}

/// The messages of the connection, handed to the main thread.
class Inbox final : public Net::Common::IHandlerMessage {
public:
    void HandleInitialize(const Net::Common::ConnectionPtr& connection) override {
        const std::lock_guard lock(m_Mutex);
        m_Connection = connection;
    }
    void HandleConnected(bool connected) override { Note(connected ? State::Connected : State::Closed); }
    void Handle(Net::Common::PooledStreamPtr message) override {
        const std::lock_guard lock(m_Mutex);
        m_Messages.push_back(message->Data());
        m_Changed.notify_all();
    }
    void HandleDisconnected() override { Note(State::Closed); }
    void HandleClose() override { Note(State::Closed); }

    bool WaitConnected(std::chrono::seconds limit) {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait_for(lock, limit, [&] { return m_State != State::Connecting; });
        return m_State == State::Connected;
    }
    void Send(std::string_view text) {
        std::unique_lock lock(m_Mutex);
        if (m_Connection) {
            const auto connection = m_Connection;
            lock.unlock();
            connection->Send(Base::AsBytes(text));
        }
    }
    /// Nothing when the connection closes or the time runs out first.
    std::optional<Base::Bytes> Next(std::chrono::seconds limit) {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait_for(lock, limit, [&] { return !m_Messages.empty() || m_State == State::Closed; });
        if (m_Messages.empty()) {
            return std::nullopt;
        }
        Base::Bytes message = std::move(m_Messages.front());
        m_Messages.pop_front();
        return message;
    }

private:
    enum class State { Connecting, Connected, Closed };

    void Note(State state) {
        const std::lock_guard lock(m_Mutex);
        m_State = state == State::Connected && m_State == State::Closed ? State::Closed : state;
        m_Changed.notify_all();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    State m_State = State::Connecting;
    Net::Common::ConnectionPtr m_Connection;
    std::deque<Base::Bytes> m_Messages;
};

/// How a reply is printed, and whether it reports a failed evaluation.
struct Shown {
    std::string Text;
    bool Failed = false;
};

/// In text form a failed evaluation shows as "error: " and its message; a service that gives no records shows its
/// answer as it came, where a failure reads "$NoReturn" like an expression without a value.
Shown Show(const Base::Bytes& message, bool records, bool binary) {
    const std::string text(reinterpret_cast<const char*>(message.data()), message.size());
    if (!records) {
        return {text};
    }
    const auto reply = Vexar::Reply::Decode(message);
    if (!reply) {
        return {"kvn-eval: an answer that is no record: " + text, true};
    }
    if (reply->HasError) {
        const bool withStack = binary && !reply->StackTrace.empty();
        return {"error: " + reply->Message + (withStack ? "\n" + reply->StackTrace : ""), true};
    }
    if (binary) {
        return {reply->WithReturn ? "= " + reply->Text : "(no value)"};
    }
    return {reply->ToText()};
}

int Evaluate(const Arguments& args) {
    Found target{"", args.Address, args.Port};
    if (target.Address.empty()) {
        const auto found = Discover(args);
        if (!found) {
            fmt::print(stderr, "kvn-eval: no client answered within {} s.\n", args.Timeout);
            return 2;
        }
        target = *found;
        fmt::print("found {} at {}:{}\n", target.Name, target.Address, target.Port);
    }
    const auto inbox = std::make_shared<Inbox>();
    const auto client = Net::Common::TCPClient::Create(inbox);
    client->Connect(target.Address, target.Port, args.Timeout);
    const auto limit = std::chrono::seconds(args.Timeout);
    if (!inbox->WaitConnected(limit)) {
        fmt::print(stderr, "kvn-eval: could not connect to {}:{}.\n", target.Address, target.Port);
        return 3;
    }
    // Records tell a failure from an expression without a value, which the text form does not; text mode asks for
    // them too, and prints them as text.
    inbox->Send(std::to_string(Vexar::BinaryRepliesProbe));
    const auto probed = inbox->Next(limit);
    const bool records = probed && Base::AsText(*probed) == "true";
    if (args.Binary && !records) {
        fmt::print(stderr, "kvn-eval: the service does not give binary answers.\n");
        return 4;
    }
    fmt::print("connected\n");
    std::fflush(stdout);
    bool failed = false;
    for (std::string line; std::getline(std::cin, line);) {
        inbox->Send(line);
        const auto answer = inbox->Next(limit);
        if (!answer) {
            fmt::print(stderr, "kvn-eval: no answer to '{}'.\n", line.substr(0, 80));
            return 5;
        }
        const Shown shown = Show(*answer, records, args.Binary);
        failed = failed || shown.Failed;
        fmt::print("{}\n", shown.Text);
        std::fflush(stdout);
    }
    client->Close();
    return failed ? EvaluationFailed : 0;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    CLI::App app("Evaluates each line of standard input in a running client found on the local network.");
    app.add_option("--group", args.Group, "The discovery group")->capture_default_str();
    app.add_option("--detection-port", args.DetectionPort, "Where clients listen for discovery")->capture_default_str();
    app.add_option("--reply-port", args.ReplyPort, "Where their answers come")->capture_default_str();
    app.add_option("--self", args.Self, "The address that the answers go to; this host's by default");
    app.add_option("--address", args.Address, "Connects to this address instead of discovering one");
    app.add_option("--port", args.Port, "The service's port, with --address")->check(CLI::Range(1, 65535));
    app.add_flag("--binary", args.Binary, "Asks for binary answers, and prints them decoded");
    app.add_option("--timeout", args.Timeout, "Seconds to wait for discovery, the connection and each answer")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    try {
        return Evaluate(args);
    } catch (const std::exception& error) {
        fmt::print(stderr, "kvn-eval: {}\n", error.what());
        return 1;
    }
}
