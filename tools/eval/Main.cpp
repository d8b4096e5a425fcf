// Finds a running client on the local network, connects to its evaluation service and evaluates each line read from
// standard input there, printing each answer.
#include "devtools/remote/Reply.h"
#include "devtools/remote/UdpDetector.h"
#include "eval/DiscoveryAnswer.h"
#include "eval/Inbox.h"
#include "eval/Printing.h"
#include "net/socket/SocketError.h"
#include "net/socket/UdpSocket.h"
#include "net/tcp/TCPClient.h"
#include "platform/engine/Log.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <array>
#include <mutex>

#include <poll.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Eval::Escaped;
using Eval::Inbox;
using Eval::Shown;

/// The exit codes, as docs/devtools.md lists them.
enum Exit : int {
    Answered = 0,
    BadCommandLine = 1,
    NoClient = 2,
    NoConnection = 3,
    NoRecords = 4,
    /// No answer to a line, the connection closed before one, or a frame that answers no line or is none.
    NoAnswer = 5,
    /// Every line was answered, and one of them failed to evaluate.
    EvaluationFailed = 6,
};

/// The port that a debug run's evaluation service listens on.
constexpr int DebugRunPort = 9999;

/// What to do when the client cannot be found, said after each way of not finding it.
std::string UseAddress() {
    return fmt::format("reach the client with --address HOST --port PORT instead (port {} in a debug run)",
                       DebugRunPort);
}

/// What a service that cannot take another connection does: it closes it before or after the key exchange, once a
/// newcomer has waited for a slot as long as it may.
std::string Full(const std::string& address, int port) {
    return fmt::format(
        "kvn-eval: the evaluation service at {}:{} is full: it closed the connection unanswered, as it does "
        "while every connection it takes is in use. Close another tool connected to it, or try again.",
        address, port);
}

/// The network layer logs its failures, traces included, to the engine's log; a tool says in one line of its own what
/// went wrong, so that log stays off the terminal and only the reason of the last failure is kept.
class FailureReason {
public:
    FailureReason() {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Log::MessageReceivedThreaded.Add(
            [this](const std::string& message, const std::string&, Engine::LogType type) {
                if (type == Engine::LogType::Exception) {
                    // "TypeName: message"; the type says nothing to the developer.
                    const size_t colon = message.find(": ");
                    const std::lock_guard lock(m_Mutex);
                    m_Last = colon == std::string::npos ? message : message.substr(colon + 2);
                }
            });
    }

    /// ": reason", or nothing when none was logged.
    [[nodiscard]] std::string Suffix() {
        const std::lock_guard lock(m_Mutex);
        return m_Last.empty() ? std::string() : ": " + Escaped(m_Last);
    }

private:
    std::mutex m_Mutex;
    std::string m_Last;
};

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

/// Why discovery found no client, said so that the developer knows what to do instead.
struct NotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Asks the group once a second until a client answers. Answers it cannot use are shown, the first few and then
/// only counted, and ask for nothing: any host may send them, as many as it likes, unasked.
std::optional<Found> Discover(const Arguments& args, const Net::IPAddress& group) {
    Net::UdpSocket socket;
    try {
        socket.Bind({Net::IPAddress::Any(), args.ReplyPort});
    } catch (const Net::SocketException& error) {
        throw NotFound(fmt::format("cannot hear discovery answers on UDP port {} ({}); another kvn-eval may be "
                                   "discovering. Wait for it, or {}.",
                                   args.ReplyPort, error.Message(), UseAddress()));
    }
    const std::string self = args.Self.empty() ? Vexar::UdpDetector::GetLocalIP().value_or("127.0.0.1") : args.Self;
    constexpr int IgnoredShown = 5;
    constexpr size_t ShownBytes = 200;
    int ignored = 0;
    const auto tellIgnored = [&] {
        if (ignored > IgnoredShown) {
            fmt::print(stderr, "kvn-eval: ignored {} more answers that were none of this protocol\n",
                       ignored - IgnoredShown);
        }
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(args.Timeout);
    auto nextAsk = std::chrono::steady_clock::now();
    for (auto now = nextAsk; now < giveUp; now = std::chrono::steady_clock::now()) {
        if (now >= nextAsk) {
            try {
                socket.SendTo(Base::AsBytes("DETECTION-" + self), {group, args.DetectionPort});
            } catch (const Net::SocketException& error) {
                throw NotFound(fmt::format("cannot send the discovery request to the group {} ({}). Discovery needs "
                                           "multicast on this machine; {}.",
                                           args.Group, error.Message(), UseAddress()));
            }
            nextAsk = now + 1s;
        }
        const auto answer = socket.Receive(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::min(nextAsk, giveUp) - now) + 1ms);
        if (!answer) {
            continue;
        }
        const std::string text(reinterpret_cast<const char*>(answer->Data.data()), answer->Data.size());
        const std::optional<Eval::DiscoveryAnswer> read = Eval::ReadDiscoveryAnswer(text);
        if (!read) {
            if (++ignored <= IgnoredShown) {
                fmt::print(stderr, "kvn-eval: ignoring the answer '{}'{}\n", Escaped(text.substr(0, ShownBytes)),
                           text.size() > ShownBytes ? "..." : "");
            }
            continue;
        }
        tellIgnored();
        return Found{read->Name, read->Address.empty() ? answer->From.Address.ToString() : read->Address, read->Port};
    }
    tellIgnored();
    return std::nullopt;
}

/// The developer's input, a line at a time, read so that a protocol error ends the wait for the next line.
class Input {
public:
    /// The next line, without its line break; nothing at the end of the input, or once the session is interrupted,
    /// which wins over a line that is ready, or when the connection closes while the input has no line ready.
    std::optional<std::string> Next(Inbox& inbox) {
        while (!inbox.Interrupted()) {
            if (const size_t end = m_Buffer.find('\n'); end != std::string::npos) {
                std::string line = m_Buffer.substr(0, end);
                m_Buffer.erase(0, end + 1);
                return line;
            }
            if (m_Ended) {
                return m_Buffer.empty() ? std::nullopt : std::optional(std::exchange(m_Buffer, {}));
            }
            if (inbox.Closed()) {
                return std::nullopt;
            }
            std::array<pollfd, 2> ready{{{STDIN_FILENO, POLLIN, 0}, {inbox.WakeDescriptor(), POLLIN, 0}}};
            if (poll(ready.data(), ready.size(), -1) < 0 || ready[0].revents == 0) {
                continue;
            }
            ReadChunk();
        }
        // Interrupted: an input that has already ended with no line left was answered whole, and tells so.
        for (pollfd ready{STDIN_FILENO, POLLIN, 0};
             !m_Ended && m_Buffer.find('\n') == std::string::npos && poll(&ready, 1, 0) > 0 && ready.revents != 0;) {
            ReadChunk();
        }
        return std::nullopt;
    }

    /// The input has ended, and every line of it was handed out.
    [[nodiscard]] bool Ended() const noexcept { return m_Ended && m_Buffer.empty(); }

private:
    void ReadChunk() {
        std::array<char, 4096> chunk{};
        const ssize_t count = read(STDIN_FILENO, chunk.data(), chunk.size());
        if (count > 0) {
            m_Buffer.append(chunk.data(), static_cast<size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            m_Ended = true;
        }
    }

    std::string m_Buffer;
    bool m_Ended = false;
};

/// What the tool says of a session that the service gave to a newcomer, as its notice told; `waiting` while a line
/// waits for its answer.
std::string TakenOver(const Found& target, Vexar::TakeOver why, bool waiting) {
    if (why == Vexar::TakeOver::Busy) {
        return fmt::format(
            "kvn-eval: the session was taken over for a busy slot: the service at {}:{} gave its slot to "
            "a newcomer, since {}{}. Run kvn-eval again.",
            target.Address, target.Port, Vexar::BusiestReason, waiting ? "; the last line was not answered" : "");
    }
    return fmt::format("kvn-eval: the session was taken over for an idle slot: the service at {}:{} gave its slot to a "
                       "newcomer, since {}. Run kvn-eval again.",
                       target.Address, target.Port, Vexar::IdleReason);
}

/// What the tool says of a service that sent a frame no message asked for.
std::string UnaskedFrame(const Found& target) {
    return fmt::format("kvn-eval: the service at {}:{} sent a frame while no line was waiting for an answer: it "
                       "answers twice or unasked, so no later answer could be told from the one before it.",
                       target.Address, target.Port);
}

Shown Ask(Inbox& inbox, const std::string& line, bool records, bool binary, std::chrono::seconds limit) {
    inbox.Send(line);
    const auto answer = inbox.Next(limit);
    return answer ? Eval::Show(*answer, records, binary) : Shown{.Answered = false};
}

/// Why no answer came, said of `who`: its answer was no frame of this protocol, as the connection's own record tells
/// (which the connection closed for), or it closed the connection, or it said nothing for the whole time.
std::string NoAnswerTo(Inbox& inbox, std::string_view who, std::string_view what, int timeout, FailureReason& reason) {
    if (const auto refused = inbox.Closed() ? inbox.Refused() : std::nullopt) {
        return fmt::format("{} answered {} with a frame that is none of this protocol: {}", who, what,
                           Escaped(*refused));
    }
    if (!inbox.Closed()) {
        return fmt::format("{} gave no answer to {} within {} s{}", who, what, timeout, reason.Suffix());
    }
    return fmt::format("{} closed the connection before answering {}{}", who, what, reason.Suffix());
}

/// What the tool says of a connection that ended while no line was waiting for an answer.
std::string EndedBetweenLines(Inbox& inbox, const Found& target) {
    if (const auto refused = inbox.Refused()) {
        return fmt::format("kvn-eval: the service at {}:{} sent bytes that are no frame of this protocol while no line "
                           "was waiting for an answer: {}.",
                           target.Address, target.Port, Escaped(*refused));
    }
    return fmt::format("kvn-eval: the service at {}:{} closed the connection while no line was waiting for an answer; "
                       "the client may have quit. Run kvn-eval again.",
                       target.Address, target.Port);
}

int Evaluate(const Arguments& args, FailureReason& reason) {
    Found target{"", args.Address, args.Port};
    if (target.Address.empty()) {
        const auto group = Net::IPAddress::TryParse(args.Group);
        if (!group) {
            fmt::print(stderr, "kvn-eval: --group '{}' is not an IP address.\n", args.Group);
            return BadCommandLine;
        }
        std::optional<Found> found;
        try {
            found = Discover(args, *group);
        } catch (const NotFound& error) {
            fmt::print(stderr, "kvn-eval: {}\n", error.what());
            return NoClient;
        }
        if (!found) {
            fmt::print(stderr,
                       "kvn-eval: no client answered discovery within {} s. Is a debug client running? Or {}.\n",
                       args.Timeout, UseAddress());
            return NoClient;
        }
        target = *found;
        fmt::print("found {} at {}:{}\n", Escaped(target.Name), Escaped(target.Address), target.Port);
    }
    const auto inbox = std::make_shared<Inbox>();
    const auto client = Net::Common::TCPClient::Create(inbox);
    const auto limit = std::chrono::seconds(args.Timeout);
    const auto connectBegan = std::chrono::steady_clock::now();
    try {
        client->Connect(target.Address, target.Port, args.Timeout);
    } catch (const Net::SocketException& error) {
        fmt::print(stderr,
                   "kvn-eval: cannot resolve the address '{}' ({}); give --address a host name or an IP "
                   "address that this machine can reach.\n",
                   target.Address, error.Message());
        return NoConnection;
    }
    if (!inbox->WaitConnected(limit)) {
        // A connect that the system failed (refused, unreachable, timed out) means no service there; one that
        // accepts and closes at once would not take one more. The attempt's own time-out ends it at the same moment as
        // this wait, and says nothing.
        const std::string why = reason.Suffix();
        const bool timedOut = std::chrono::steady_clock::now() >= connectBegan + limit;
        const bool noService = client->ConnectFailure().has_value();
        if (const auto refused = client->KeyExchangeRefused()) {
            fmt::print(stderr,
                       "kvn-eval: {}:{} answered the key exchange with a message that is none of this protocol: {}.\n",
                       target.Address, target.Port, Escaped(*refused));
            return NoAnswer;
        }
        if (timedOut && why.empty()) {
            fmt::print(stderr,
                       "kvn-eval: could not connect to {}:{}: it did not complete the connection within {} s.\n",
                       target.Address, target.Port, args.Timeout);
        } else if (inbox->Closed() && !noService) {
            fmt::print(stderr, "{}\n", Full(target.Address, target.Port));
        } else {
            fmt::print(stderr, "kvn-eval: could not connect to {}:{}{}.\n", target.Address, target.Port, why);
        }
        return NoConnection;
    }
    // Records tell a failure from an expression without a value, which the text form does not; text mode asks for
    // them too, and prints them as text.
    inbox->Send(std::to_string(Vexar::BinaryRepliesProbe));
    const auto probed = inbox->Next(limit);
    if (!probed && inbox->Unasked()) {
        // A frame came before the first message was sent: no answer after it could be told from the one before.
        fmt::print(stderr, "{}\n", UnaskedFrame(target));
        return NoAnswer;
    }
    if (!probed && inbox->Closed() && !inbox->Refused()) {
        fmt::print(stderr, "{}\n", Full(target.Address, target.Port));
        return NoConnection;
    }
    if (!probed) {
        // Its answer may yet come, and would then be taken for the answer to the first line.
        fmt::print(stderr, "kvn-eval: {}.\n",
                   NoAnswerTo(*inbox, fmt::format("{}:{}", target.Address, target.Port), "its first message",
                              args.Timeout, reason));
        return NoAnswer;
    }
    const bool records = Base::AsText(*probed) == "true";
    if (args.Binary && !records) {
        fmt::print(stderr, "kvn-eval: the service does not give binary answers.\n");
        return NoRecords;
    }
    fmt::print("connected\n");
    std::fflush(stdout);
    bool failed = false;
    Input input;
    for (std::optional<std::string> next; (next = input.Next(*inbox));) {
        const std::string& line = *next;
        // The service would refuse it unread, or close the connection for a frame that long: refused here, the line
        // gets the service's own answer and the connection stays.
        const Shown shown =
            line.size() > Vexar::MaxExpressionBytes
                ? Eval::Show(Vexar::Reply{.HasError = true, .Message = Vexar::TooLongMessage()}, args.Binary)
                : Ask(*inbox, line, records, args.Binary, limit);
        if (const Vexar::TakeOver why = inbox->TakenOver(); !shown.Answered && why != Vexar::TakeOver::None) {
            fmt::print(stderr, "{}\n", TakenOver(target, why, true));
            return NoAnswer;
        }
        if (!shown.Answered && inbox->Unasked()) {
            // It came before this line was sent.
            fmt::print(stderr, "{}\n", UnaskedFrame(target));
            return NoAnswer;
        }
        if (!shown.Answered) {
            fmt::print(
                stderr, "kvn-eval: {}.\n",
                NoAnswerTo(*inbox, "the service", fmt::format("'{}'", line.substr(0, 80)), args.Timeout, reason));
            return NoAnswer;
        }
        // Not an evaluation that failed: the one-answer-a-line output would carry a line the service never meant.
        if (shown.NoRecord) {
            fmt::print(stderr, "kvn-eval: the service answered '{}' with a frame that is no record: {}\n",
                       line.substr(0, 80), shown.Text);
            return NoAnswer;
        }
        failed = failed || shown.Failed;
        fmt::print("{}\n", shown.Text);
        std::fflush(stdout);
    }
    // A slot given away once every line was answered and the input had ended takes nothing from the run.
    if (const Vexar::TakeOver why = inbox->TakenOver(); why != Vexar::TakeOver::None && !input.Ended()) {
        fmt::print(stderr, "{}\n", TakenOver(target, why, false));
        return NoAnswer;
    }
    if (inbox->Unasked()) {
        fmt::print(stderr, "{}\n", UnaskedFrame(target));
        return NoAnswer;
    }
    if (!input.Ended()) {
        fmt::print(stderr, "{}\n", EndedBetweenLines(*inbox, target));
        return NoAnswer;
    }
    client->Close();
    return failed ? EvaluationFailed : Answered;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    CLI::App app("Evaluates each line of standard input in a running client found on the local network.");
    app.add_option("--group", args.Group, "The discovery group")->capture_default_str();
    app.add_option("--detection-port", args.DetectionPort, "Where clients listen for discovery")
        ->capture_default_str()
        ->check(CLI::Range(1, 65535));
    app.add_option("--reply-port", args.ReplyPort, "Where their answers come")
        ->capture_default_str()
        ->check(CLI::Range(1, 65535));
    app.add_option("--self", args.Self, "The address that the answers go to; this host's by default");
    const auto* address =
        app.add_option("--address", args.Address, "Connects to this host name or address instead of discovering one")
            ->check([](const std::string& value) {
                return value.empty() ? "an empty host; give a host name or an IP address" : "";
            });
    const auto* port = app.add_option("--port", args.Port, "The service's port, with --address (9999 in a debug run)")
                           ->check(CLI::Range(1, 65535));
    app.add_flag("--binary", args.Binary, "Asks for binary answers, and prints them decoded");
    app.add_option("--timeout", args.Timeout, "Seconds to wait for discovery, the connection and each answer")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? Answered : BadCommandLine;
    }
    if (args.Timeout <= 0) {
        fmt::print(stderr, "kvn-eval: --timeout must be a positive number of seconds, not {}.\n", args.Timeout);
        return BadCommandLine;
    }
    if (address->count() != port->count()) {
        fmt::print(stderr, "kvn-eval: {}\n",
                   address->count() > 0
                       ? fmt::format("--address needs --port, the port of the client's evaluation service ({} in a "
                                     "debug run).",
                                     DebugRunPort)
                       : std::string("--port needs --address; without both, kvn-eval discovers the client."));
        return BadCommandLine;
    }
    FailureReason reason;
    try {
        return Evaluate(args, reason);
    } catch (const std::exception& error) {
        fmt::print(stderr, "kvn-eval: {}\n", error.what());
        return BadCommandLine;
    }
}
