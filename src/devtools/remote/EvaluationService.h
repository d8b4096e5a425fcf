#pragma once

#include "devtools/remote/Reply.h"
#include "devtools/remote/UdpDetector.h"
#include "devtools/vexar/Context.h"
#include "net/tcp/TCPServer.h"
#include "platform/engine/Component.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace Vexar {

/// Lets developer tools on the local network evaluate expressions in the running application. It listens on a TCP
/// port, takes expressions from any number of clients and evaluates one per frame on the main thread, in the main
/// context, first come first served; with discovery on, it also answers the discovery datagrams of those tools.
/// Evaluating what a client sends is its purpose, so only debug runs start it.
class EvaluationService final : public Engine::Component {
public:
    static constexpr int DetectionPort = 11112;
    static constexpr int DetectionReplyPort = 11111;
    static constexpr const char* DetectionPrefix = "DETECTION-";
    /// Where a discovery datagram asks its answer to go: the text after DetectionPrefix, which the answer's send reads
    /// as an IP address; nothing for a datagram that is no discovery request.
    [[nodiscard]] static std::optional<std::string> RequesterOf(std::string_view message);
    static constexpr const char* NotInitialized = "Evaluation service has not been initialized";
    /// The answer to a request that found the queue full.
    static constexpr const char* Busy = BusyText;
    /// How many of the last evaluations Recent keeps.
    static constexpr size_t RecentCount = 8;
    /// What one client's evaluation may spend on the main thread, by the engine's clock, and the longest text it may
    /// make or answer; past either it fails with a message that says so, and the frames go on.
    static constexpr std::chrono::milliseconds TimeBudget{50};
    static constexpr size_t AnswerBudget = size_t{1} << 20;
    /// What may wait to be sent to one client, a few of the longest answers; past it the client is closed as one that
    /// does not read.
    static constexpr size_t MaxQueuedAnswerBytes = 4 * AnswerBudget;
    /// What may wait to be sent to all clients together, so that many that do not read cannot hold the game's memory:
    /// past it the client with the most waiting is closed as one that does not read.
    static constexpr size_t MaxQueuedAnswerBytesInAll = 16 * AnswerBudget;
    /// How many keyed newcomers of one address may wait for its next free slot while every slot there is kept for a
    /// newcomer; each waits as long as a newcomer is kept at most.
    static constexpr int MaxWaitingPerAddress = 4;

    /// One expression that a client sent, and what it was answered.
    struct Evaluation {
        /// Counts the answers of every service of the process from 1, so that a reader sees a new one at a glance.
        uint64_t Number = 0;
        std::string Expression;
        Reply Answer;
    };

    /// Starts the service on the first call; later calls answer it unchanged. Port 0 takes a free one. It listens on
    /// loopback only, and answers no discovery, unless the network is on.
    static Engine::Ref<EvaluationService> Run(int port, bool autoDetection);
    /// Whether a service started from now on listens on every interface and answers discovery, so that any host on
    /// the network may evaluate in the game. Off by default; the build's `AppSettings::EvaluatorOnNetwork` also turns
    /// it on, and the desktop client's `--eval-network`.
    static void SetOnNetwork(bool on);
    [[nodiscard]] static bool OnNetwork();
    static void Stop();
    [[nodiscard]] static Engine::Ref<EvaluationService> Instance();
    /// A service exists and its context has been made.
    [[nodiscard]] static bool Initialized();

    /// At once, on the caller's thread, past the queue. Nothing without an initialised service.
    static std::optional<EvaluationResult> Evaluate(std::string_view text);
    static void WithReferences(std::span<const Assembly> assemblies);
    /// The process's own request, answered as a client's; only the queue's bounds in all apply.
    static void EnqueueRequest(std::string id, std::string text);
    /// The clients' last expressions and their answers, oldest first, so that a tester sees on the device what was
    /// asked of it. Empty without a service. Main thread.
    [[nodiscard]] static const std::deque<Evaluation>& Recent();

    EvaluationService& RegisterDumper(Dumper dumper);
    EvaluationService& RegisterReflector(std::shared_ptr<IReflector> reflector);

    /// Any thread.
    [[nodiscard]] std::string DeviceName() const;
    void SetDeviceName(std::string name);
    /// The port the clients reach, once listening.
    [[nodiscard]] int Port() const;
    /// The TCP server, once listening, for a debug screen that shows its clients. Main thread.
    [[nodiscard]] const std::shared_ptr<Net::Common::TCPServer>& Server() const noexcept { return m_Server; }
    /// Whether its port is open. Main thread.
    [[nodiscard]] bool Listening() const noexcept { return m_Server != nullptr; }

    /// The detector's handler: answers "DETECTION-<address>" with "name|address|port" to that address.
    void OnDetectionMessageReceived(const std::string& message);

protected:
    void OnCreate() override;
    void OnApplicationQuit() override { Shutdown(); }
    void OnDestroy() override { Shutdown(); }

private:
    void OnUpdate() override;
    void Shutdown();
    /// One waiting request, evaluated and answered.
    static void EvaluateNext();

    /// The number under which its connections' lines are queued.
    uint64_t m_Service = 0;
    /// Written before the detector starts, read by it.
    int m_Port = 0;
    bool m_AutoDetection = false;
    std::shared_ptr<Net::Common::TCPServer> m_Server;
    std::unique_ptr<UdpDetector> m_UdpDetector;
    Context* m_Context = nullptr;
    std::optional<Dumper> m_Dumper;
    std::deque<Evaluation> m_Recent;
    mutable std::mutex m_NameMutex;
    std::string m_DeviceName;
};

} // namespace Vexar
