#include "devtools/remote/EvaluationService.h"

#include "base/ErrorText.h"
#include "base/reflect/Type.h"
#include "base/text/Format.h"
#include "boot/application/AppSettings.h"
#include "devtools/remote/Agent.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Time.h"

namespace Vexar {
namespace {

struct Startup {
    int Port = 0;
    bool AutoDetection = false;
    bool OnNetwork = false;
};

Engine::Ref<EvaluationService>& TheInstance() {
    static Engine::Ref<EvaluationService> s_Instance;
    return s_Instance;
}

Startup& NextStartup() {
    static Startup s_Startup;
    return s_Startup;
}

Reply ToReply(const EvaluationResult& result) {
    Reply reply;
    reply.WithReturn = result.WithReturn;
    reply.Text = result.WithReturn ? result.ToString() : std::string();
    reply.HasError = result.HasError();
    reply.Message = result.ErrorMessage();
    reply.StackTrace = result.ErrorStackTrace();
    return reply;
}

Reply ErrorReply(std::string message) {
    return Reply{.HasError = true, .Message = std::move(message)};
}

/// The engine's clock, by which the service counts its clients' idle time as it counts their budgets.
std::chrono::nanoseconds EngineTime() {
    return std::chrono::milliseconds(Engine::Time::RealMilliseconds());
}

} // namespace

Engine::Ref<EvaluationService> EvaluationService::Run(int port, bool autoDetection) {
    if (auto& instance = TheInstance()) {
        return instance;
    }
    NextStartup().Port = port;
    NextStartup().AutoDetection = autoDetection;
    const auto owner = Engine::SceneObject::Create("EvaluationService");
    owner->KeepAcrossScenes();
    TheInstance() = owner->AddComponent<EvaluationService>();
    TheInstance()->SetEnabled(true);
    return TheInstance();
}

void EvaluationService::Stop() {
    if (const auto instance = std::exchange(TheInstance(), {})) {
        instance->Shutdown();
        Engine::Destroy(instance->GetSceneObject().Get());
    }
}

void EvaluationService::SetOnNetwork(bool on) {
    NextStartup().OnNetwork = on;
}

bool EvaluationService::OnNetwork() {
    return NextStartup().OnNetwork || KVN::AppSettings::Current().EvaluatorOnNetwork;
}

Engine::Ref<EvaluationService> EvaluationService::Instance() {
    return TheInstance();
}

bool EvaluationService::Initialized() {
    const auto& instance = TheInstance();
    return instance && instance->m_Context;
}

void EvaluationService::OnCreate() {
    m_Service = RequestQueue::Service();
    m_Port = NextStartup().Port;
    m_AutoDetection = NextStartup().AutoDetection;
    const bool network = OnNetwork();
    // Each agent belongs to this service, though its server may make it as the service stops and the next starts.
    auto agents = std::make_shared<Net::Common::TCPServerHandler>(
        [service = m_Service] { return std::make_shared<Agent>(service); },
        [service = m_Service](const std::string& address) { return Agent::BusyLatelyOf(service, address); });
    m_Server = Net::Common::TCPServer::Create(std::move(agents),
                                              network ? Net::IPAddress::Any() : Net::IPAddress::Loopback(), m_Port);
    m_Server->SetMaxFrameSize(Agent::MaxFrameBytes);
    m_Server->SetMaxQueuedBytes(MaxQueuedAnswerBytes);
    m_Server->SetMaxQueuedBytesInAll(MaxQueuedAnswerBytesInAll);
    m_Server->SetIdleClock(&EngineTime);
    // A newcomer that finds every slot of its address kept for newcomers waits, as long as those are kept at most, so
    // that a flood of connections that close before they are answered cannot keep a developer out.
    m_Server->SetMaxWaitingPerAddress(MaxWaitingPerAddress);
    m_Server->SetMaxWait(Agent::Promise);
    try {
        m_Server->Start();
    } catch (...) {
        Engine::Log::Error("Evaluation service cannot listen: " + Base::TextOf(std::current_exception()).Message);
        m_Server = nullptr;
        return;
    }
    m_Port = m_Server->EndPoint().Port;
    // Taken before the detector starts, so that its first answer already carries it.
    SetDeviceName(Engine::SystemInfo::Get().DeviceName);
    if (m_AutoDetection && !network) {
        Engine::Log::Info("The evaluation service listens on loopback only and answers no discovery: tools on this "
                          "machine reach it by address and port. Turn the network on with AppSettings::"
                          "EvaluatorOnNetwork or the client's --eval-network to reach it from other hosts.");
    }
    if (m_AutoDetection && network) {
        try {
            m_UdpDetector = std::make_unique<UdpDetector>(DetectionPort, DetectionReplyPort);
            m_UdpDetector->MessageReceived.Add(
                [this](const std::string& message) { OnDetectionMessageReceived(message); });
            m_UdpDetector->Start();
        } catch (...) {
            // Discovery only helps a tool find the port; the port itself still evaluates.
            Engine::Log::Error(Base::Format(
                "Udp detector cannot start ({0}): discovery needs the UDP port {1} and multicast to {2}. Tools reach "
                "the evaluation service by address and port {3} instead.",
                Base::TextOf(std::current_exception()).Message, DetectionPort, UdpDetector::GroupCastAddress, m_Port));
            m_UdpDetector = nullptr;
        }
    }
    m_Context = &Context::Create("", true);
    m_Context->WithReferences(Reflect::Modules());
    if (m_Dumper) {
        Context::RegisterDumper(*m_Dumper);
    }
}

void EvaluationService::Shutdown() {
    if (m_UdpDetector) {
        m_UdpDetector->Stop();
        m_UdpDetector = nullptr;
    }
    if (m_Server) {
        m_Server->Stop();
        m_Server = nullptr;
    }
    // What its connections sent is not for a later service, nor is what they send as they close.
    RequestQueue::EndService(m_Service);
}

void EvaluationService::OnUpdate() {
    EvaluateNext();
}

void EvaluationService::EvaluateNext() {
    std::optional<RequestQueue::Turn> turn = RequestQueue::Take();
    if (!turn) {
        return;
    }
    const Request& request = turn->Next;
    Reply reply;
    if (!Initialized()) {
        reply = ErrorReply(NotInitialized);
    } else {
        try {
            reply = ToReply(TheInstance()->m_Context->Evaluate(request.text, {TimeBudget, AnswerBudget}));
        } catch (...) {
            reply = ErrorReply(Base::TextOf(std::current_exception()).Message);
        }
    }
    if (reply.Text.size() > AnswerBudget) {
        reply =
            ErrorReply(Base::Format("The evaluation was stopped: its answer is longer than {0} bytes.", AnswerBudget));
    }
    // Under the queue's lock, so that nothing its client is answered at once on another thread comes before these.
    const std::lock_guard lock(RequestQueue::Lock());
    // kvn-eval's closing check is answered as any line, but it is the tool's, not the developer's: it pushes out none
    // of the developer's expressions.
    if (const auto& instance = TheInstance(); instance && request.text != Vexar::ClosingCheck) {
        auto& recent = instance->m_Recent;
        static uint64_t s_Answered = 0;
        recent.push_back({++s_Answered, request.text, reply});
        if (recent.size() > RecentCount) {
            recent.pop_front();
        }
    }
    Agent::Answer(request, reply);
    for (const Request& unevaluated : turn->AnsweredAfter) {
        Agent::Answer(unevaluated, UnevaluatedReply(unevaluated));
    }
    for (const Request& unevaluated : RequestQueue::Finish()) {
        Agent::Answer(unevaluated, UnevaluatedReply(unevaluated));
    }
}

std::optional<EvaluationResult> EvaluationService::Evaluate(std::string_view text) {
    if (!Initialized()) {
        Engine::Log::Error(NotInitialized);
        return std::nullopt;
    }
    return TheInstance()->m_Context->Evaluate(text);
}

void EvaluationService::WithReferences(std::span<const Assembly> assemblies) {
    if (!Initialized()) {
        Engine::Log::Error(NotInitialized);
        return;
    }
    TheInstance()->m_Context->WithReferences(assemblies);
}

void EvaluationService::EnqueueRequest(std::string id, std::string text) {
    const Request refused{.agentID = id, .Refused = true};
    if (RequestQueue::Enqueue({std::move(id), std::move(text)}, false) == Admission::AnswerNow) {
        // Refused with nothing of its id waiting ahead of it: answered now, as a client's request would be.
        Agent::Answer(refused, UnevaluatedReply(refused));
    }
}

const std::deque<EvaluationService::Evaluation>& EvaluationService::Recent() {
    static const std::deque<Evaluation> s_None;
    const auto& instance = TheInstance();
    return instance ? instance->m_Recent : s_None;
}

EvaluationService& EvaluationService::RegisterDumper(Dumper dumper) {
    m_Dumper = dumper;
    if (m_Context) {
        Context::RegisterDumper(std::move(dumper));
    }
    return *this;
}

EvaluationService& EvaluationService::RegisterReflector(std::shared_ptr<IReflector> reflector) {
    if (m_Context) {
        Context::RegisterReflector(std::move(reflector));
    }
    return *this;
}

std::string EvaluationService::DeviceName() const {
    const std::lock_guard lock(m_NameMutex);
    return m_DeviceName;
}

void EvaluationService::SetDeviceName(std::string name) {
    const std::lock_guard lock(m_NameMutex);
    m_DeviceName = std::move(name);
}

int EvaluationService::Port() const {
    return m_Port;
}

std::optional<std::string> EvaluationService::RequesterOf(std::string_view message) {
    if (!message.starts_with(DetectionPrefix)) {
        return std::nullopt;
    }
    return std::string(message.substr(std::string_view(DetectionPrefix).size()));
}

void EvaluationService::OnDetectionMessageReceived(const std::string& message) {
    const std::optional<std::string> requester = RequesterOf(message);
    if (!requester) {
        return;
    }
    const std::string answer =
        Base::Format("{0}|{1}|{2}", DeviceName(), UdpDetector::GetLocalIP().value_or(""), Port());
    m_UdpDetector->Send(answer, *requester, m_UdpDetector->RemotePort());
}

} // namespace Vexar
