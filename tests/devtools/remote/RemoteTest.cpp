#include "base/ScopeExit.h"
#include "base/codec/Encoding.h"
#include "base/reflect/Class.h"
#include "devtools/remote/Agent.h"
#include "devtools/remote/EvaluationService.h"
#include "devtools/remote/Reply.h"
#include "net/socket/UdpSocket.h"
#include "net/tcp/PeerLog.h"
#include "net/tcp/TCPConnection.h"
#include "net/tcp/TCPServer.h"
#include "platform/engine/SystemInfo.h"
#include "support/engine/EngineTest.h"
#include "support/main/Eventually.h"
#include "support/main/Process.h"
#include "support/net/RawPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

extern char** environ;

namespace {

using namespace testing;
using namespace Testing;
using Vexar::EvaluationService;

struct Camp {
    static int s_Gold;
    static std::string s_Hero;
};
int Camp::s_Gold = 100;
std::string Camp::s_Hero = "Archer";

void RegisterCamp() {
    [[maybe_unused]] static const bool s_Registered = [] {
        const Reflect::ModuleScope module("Camp");
        Reflect::Class<Camp>("Game.Camp").StaticField("Gold", &Camp::s_Gold).StaticField("Hero", &Camp::s_Hero);
        return true;
    }();
}

int Wait(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// kvn-eval as a separate process: the lines go to its input, and what it prints comes back line by line while the
/// frames run. `wrapper` runs it, given its path and options.
class EvalTool {
public:
    explicit EvalTool(std::vector<std::string> options, std::vector<std::string> wrapper = {}) {
        int input[2];
        int output[2];
        int errors[2];
        EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(errors, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
        std::vector<std::string> arguments = std::move(wrapper);
        arguments.emplace_back(KVN_EVAL_TOOL);
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawnp(&m_Child, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        close(errors[1]);
        m_Input = input[1];
        m_Output = output[0];
        m_Errors = errors[0];
        fcntl(m_Output, F_SETFL, O_NONBLOCK);
        fcntl(m_Errors, F_SETFL, O_NONBLOCK);
    }
    ~EvalTool() {
        if (m_Input >= 0) {
            close(m_Input);
        }
        close(m_Output);
        close(m_Errors);
        if (m_Child > 0) {
            kill(m_Child, SIGKILL);
            Wait(m_Child);
        }
    }

    void Write(const std::string& line) {
        const std::string text = line + "\n";
        for (size_t written = 0; written < text.size();) {
            const ssize_t count = write(m_Input, text.data() + written, text.size() - written);
            ASSERT_GT(count, 0);
            written += static_cast<size_t>(count);
        }
    }
    /// The next line it prints, stepping frames meanwhile.
    std::string ReadLine() {
        std::string line;
        EXPECT_TRUE(StepUntil([&] {
            Fill();
            return m_Buffer.find('\n') != std::string::npos;
        })) << "kvn-eval printed no line; so far: "
            << m_Buffer;
        const size_t end = m_Buffer.find('\n');
        if (end == std::string::npos) {
            return {};
        }
        line = m_Buffer.substr(0, end);
        m_Buffer.erase(0, end + 1);
        return line;
    }
    std::string Ask(const std::string& line) {
        Write(line);
        return ReadLine();
    }
    /// Its exit code, once its input has ended.
    int Finish() {
        close(std::exchange(m_Input, -1));
        const pid_t child = std::exchange(m_Child, 0);
        if (!StepUntil([&] { return waitpid(child, &m_Status, WNOHANG) == child; })) {
            ADD_FAILURE() << "kvn-eval did not end within a minute.";
            kill(child, SIGKILL);
            return Wait(child);
        }
        return WIFEXITED(m_Status) ? WEXITSTATUS(m_Status) : 128 + WTERMSIG(m_Status);
    }
    /// Its exit code, once its input has ended, while no frame runs: what the service has queued stays queued.
    int FinishWithoutFrames() {
        CloseInput();
        return WaitForExit();
    }
    void CloseInput() { close(std::exchange(m_Input, -1)); }
    /// Its exit code, once it has ended by itself with its input still open, while no frame runs.
    int WaitForExit() {
        const pid_t child = std::exchange(m_Child, 0);
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (waitpid(child, &m_Status, WNOHANG) != child) {
            if (std::chrono::steady_clock::now() > giveUpAt) {
                ADD_FAILURE() << "kvn-eval did not end within a minute.";
                kill(child, SIGKILL);
                return Wait(child);
            }
            pollfd errors{m_Errors, POLLIN, 0};
            poll(&errors, 1, 10);
        }
        return WIFEXITED(m_Status) ? WEXITSTATUS(m_Status) : 128 + WTERMSIG(m_Status);
    }
    /// What it has printed and not yet been read, once it has ended.
    std::string Rest() {
        Fill();
        return std::exchange(m_Buffer, {});
    }
    /// What it wrote to standard error, once it has ended.
    std::string Errors() {
        std::string errors;
        ReadAll(m_Errors, errors);
        return errors;
    }

private:
    /// Runs frames until `done` holds, for up to a real minute. The tool is another process, which the engine's clock
    /// must not outrun however slow a loaded machine makes it, so the clock moves with real time; each frame waits for
    /// the tool's output (or its end), so that a line is read as soon as it comes.
    bool StepUntil(const std::function<bool()>& done) const {
        using Real = std::chrono::steady_clock;
        const Real::time_point giveUpAt = Real::now() + std::chrono::minutes(1);
        for (Real::time_point last = Real::now(); !done();) {
            if (Real::now() > giveUpAt) {
                return false;
            }
            pollfd output{m_Output, POLLIN, 0};
            poll(&output, 1, 1);
            const Real::time_point now = Real::now();
            EngineTest::Step(1, std::min(EngineTest::FrameTime, std::chrono::duration<double>(now - last).count()));
            last = now;
        }
        return true;
    }
    void Fill() { ReadAll(m_Output, m_Buffer); }
    static void ReadAll(int from, std::string& into) {
        char chunk[4096];
        for (ssize_t count; (count = read(from, chunk, sizeof chunk)) > 0;) {
            into.append(chunk, static_cast<size_t>(count));
        }
    }

    pid_t m_Child = 0;
    int m_Status = 0;
    int m_Input = -1;
    int m_Output = -1;
    int m_Errors = -1;
    std::string m_Buffer;
};

class RemoteTest : public EngineTest {
protected:
    RemoteTest() {
        RegisterCamp();
        auto info = Engine::SystemInfo::Get();
        info.DeviceName = "Test Phone";
        Engine::SystemInfo::Set(info);
        // Discovery is answered only with the network on.
        EvaluationService::SetOnNetwork(true);
    }
    ~RemoteTest() override {
        EvaluationService::Stop();
        EvaluationService::SetOnNetwork(false);
    }

    /// A service on loopback alone, which tools reach by address and port, and the handler of its connections.
    struct ByAddress {
        int Port = 0;
        std::shared_ptr<Net::Common::TCPServerHandler> Connections;
    };
    static ByAddress RunByAddress() {
        EvaluationService::SetOnNetwork(false);
        const auto service = EvaluationService::Run(0, false);
        return {service->Port(),
                std::dynamic_pointer_cast<Net::Common::TCPServerHandler>(service->Server()->Handler())};
    }
};

TEST_F(RemoteTest, AToolDiscoversTheClientAndReadsAndWritesItsObjectsInBothForms) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    const auto service = EvaluationService::Run(0, true);
    ASSERT_TRUE(EvaluationService::Initialized());
    EXPECT_EQ(EvaluationService::Run(9999, false), service);
    const std::string found = fmt::format("found Test Phone at 127.0.0.1:{}", service->Port());
    const std::string hostileNesting = std::string(20000, '-') + "1";
    // The service refuses an expression of more than 64 KiB unread; one just below that is evaluated whole. A frame
    // of a megabyte closes the connection before it is read.
    const std::string longText = "\"" + std::string(64 * 1024 + 100, 'x') + "\"";
    const std::string hugeText = "\"" + std::string(1 << 20, 'x') + "\"";
    const std::string longestText = "\"" + std::string(64 * 1024 - 2, 'y') + "\"";
    {
        EvalTool tool({"--timeout", "30"});
        EXPECT_EQ(tool.ReadLine(), found);
        EXPECT_EQ(tool.ReadLine(), "connected");
        EXPECT_EQ(tool.Ask("1+1"), "2");
        EXPECT_EQ(tool.Ask("Game.Camp.Gold"), "100");
        EXPECT_EQ(tool.Ask("Game.Camp.Gold = 250"), "250");
        EXPECT_EQ(Camp::s_Gold, 250);
        EXPECT_EQ(tool.Ask("Game.Camp.Hero"), "\"Archer\"");
        // The service's text replies show every error as "$NoReturn"; the tool asks for records, and says why.
        EXPECT_THAT(tool.Ask("Game.Camp.Gold.Missing"), StartsWith("error: "));
        EXPECT_EQ(tool.Ask("NoSuch.Name"), "error: Symbol 'NoSuch' not found");
        EXPECT_THAT(tool.Ask(hostileNesting), StartsWith("error: "));
        EXPECT_EQ(tool.Ask(longText), "error: The expression is longer than 65536 bytes.");
        EXPECT_EQ(tool.Ask(longestText), longestText);
        EXPECT_EQ(tool.Finish(), 6) << "An evaluation failed.";
    }
    {
        EvalTool tool({"--timeout", "30"});
        EXPECT_EQ(tool.ReadLine(), found);
        EXPECT_EQ(tool.ReadLine(), "connected");
        EXPECT_EQ(tool.Ask("Game.Camp.Gold"), "250");
        // A name that stands for nothing gives no value on its own, as a namespace does; no evaluation failed.
        EXPECT_EQ(tool.Ask("NoSuch"), "$NoReturn");
        EXPECT_EQ(tool.Ask("using Game"), "$NoReturn");
        EXPECT_EQ(tool.Finish(), 0);
    }
    {
        EvalTool tool({"--binary", "--timeout", "30"});
        EXPECT_EQ(tool.ReadLine(), found);
        EXPECT_EQ(tool.ReadLine(), "connected");
        EXPECT_EQ(tool.Ask("Game.Camp.Hero = \"Mage\""), "= \"Mage\"");
        EXPECT_EQ(Camp::s_Hero, "Mage");
        EXPECT_EQ(tool.Ask("Game.Camp.Gold"), "= 250");
        EXPECT_EQ(tool.Ask("NoSuch"), "(no value)");
        EXPECT_THAT(tool.Ask("Game.Camp.Gold.Missing"), StartsWith("error: "));
        EXPECT_THAT(tool.Ask(hostileNesting), StartsWith("error: "));
        EXPECT_EQ(tool.Ask(longText), "error: The expression is longer than 65536 bytes.");
        EXPECT_EQ(tool.Ask(longestText), "= " + longestText);
        EXPECT_EQ(tool.Ask("11556654433221"), "= 11556654433221");
        EXPECT_EQ(tool.Finish(), 6);
    }
    {
        EvalTool tool({"--binary", "--timeout", "30"});
        EXPECT_EQ(tool.ReadLine(), found);
        EXPECT_EQ(tool.ReadLine(), "connected");
        // Refused before it is sent, with the service's own answer, so the connection stays for the next line.
        EXPECT_EQ(tool.Ask(hugeText), "error: The expression is longer than 65536 bytes.");
        EXPECT_EQ(tool.Ask("1+1"), "= 2");
        EXPECT_EQ(tool.Finish(), 6);
        EXPECT_EQ(tool.Errors(), "");
    }
    EXPECT_TRUE(Logged(Engine::LogType::Log, "New msg pack supported: 127.0.0.1:"));
}

TEST_F(RemoteTest, WithoutAClientTheToolSaysInOneLineWhatToDoAndExitsWithItsStatus) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    // Loopback without the multicast route, as on a machine whose network carries no multicast.
    const std::vector<std::string> withoutMulticast{"unshare", "-n", "sh", "-c", "ip link set lo up && exec \"$@\"",
                                                    "sh"};
    struct Case {
        std::string_view Name;
        std::vector<std::string> Options;
        bool WithoutMulticast;
        int Exit;
        std::vector<std::string> Says;
    };
    const Case cases[] = {
        {"an address without a port", {"--address", "127.0.0.1"}, false, 1, {"--address needs --port", "9999"}},
        {"a port without an address", {"--port", "9999"}, false, 1, {"--port needs --address"}},
        {"a port out of range", {"--address", "127.0.0.1", "--port", "0"}, false, 1, {"--port: Value 0 not in range"}},
        {"an address that does not resolve",
         {"--address", "no-such-host.invalid", "--port", "9999"},
         false,
         3,
         {"cannot resolve the address 'no-such-host.invalid'", "--address"}},
        {"nothing listening there",
         {"--address", "127.0.0.1", "--port", "1"},
         false,
         3,
         {"could not connect to 127.0.0.1:1: Socket error ConnectionRefused"}},
        {"no multicast", {"--timeout", "5"}, true, 2, {"Discovery needs multicast", "--address HOST --port PORT"}},
        {"a timeout that is not positive", {"--timeout", "-1"}, false, 1, {"--timeout must be a positive number"}},
        {"a timeout of nothing",
         {"--timeout", "0", "--address", "127.0.0.1", "--port", "1"},
         false,
         1,
         {"--timeout must be a positive number of seconds, not 0."}},
        {"an empty address",
         {"--address", "", "--port", "9999"},
         false,
         1,
         {"--address: an empty host; give a host name or an IP address"}},
        {"no client answering",
         {"--timeout", "1"},
         false,
         2,
         {"no client answered discovery within 1 s", "--address HOST --port PORT"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        EvalTool tool(test.Options, test.WithoutMulticast ? withoutMulticast : std::vector<std::string>());
        EXPECT_EQ(tool.Finish(), test.Exit);
        const std::string errors = tool.Errors();
        EXPECT_EQ(tool.Rest(), "");
        for (const std::string& said : test.Says) {
            EXPECT_THAT(errors, HasSubstr(said));
        }
        // One message of its own: no log lines and no traces of the network layer.
        EXPECT_THAT(errors, Not(HasSubstr("  at "))) << errors;
        EXPECT_THAT(errors, Not(HasSubstr("[Error]"))) << errors;
    }
}

TEST_F(RemoteTest, WithoutDiscoveryTheServiceStillEvaluatesByAddressAndSaysWhy) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    // The discovery port taken, as when the machine's network cannot carry it.
    Net::UdpSocket squatter;
    squatter.Bind({Net::IPAddress::Any(), EvaluationService::DetectionPort});
    const auto service = EvaluationService::Run(0, true);
    EXPECT_TRUE(EvaluationService::Initialized());
    EXPECT_TRUE(Logged(Engine::LogType::Error, "multicast"));
    EXPECT_TRUE(Logged(Engine::LogType::Error, fmt::format("by address and port {}", service->Port())));

    EvalTool tool({"--address", "127.0.0.1", "--port", std::to_string(service->Port()), "--binary"});
    EXPECT_EQ(tool.ReadLine(), "connected");
    EXPECT_EQ(tool.Ask("1+1"), "= 2");
    EXPECT_EQ(tool.Finish(), 0);
}

TEST_F(RemoteTest, DiscoveryAnswersOnlyItsOwnRequestsWithNameAddressAndPort) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    auto info = Engine::SystemInfo::Get();
    info.DeviceName = "a|b";
    Engine::SystemInfo::Set(info);
    const auto service = EvaluationService::Run(0, true);
    Net::UdpSocket tool;
    tool.Bind({Net::IPAddress::Any(), EvaluationService::DetectionReplyPort});
    const Net::IPEndPoint group{*Net::IPAddress::TryParse("238.255.255.255"), EvaluationService::DetectionPort};
    decltype(tool.Receive(std::chrono::milliseconds(0))) answer;
    const std::string shown = ConsoleOf([&] {
        tool.SendTo(Base::AsBytes("HELLO-127.0.0.1"), group);
        tool.SendTo(Base::AsBytes("DETECTION-not an address\x1b]0;owned\x07\nconnected"), group);
        tool.SendTo(Base::AsBytes("DETECTION-127.0.0.1"), group);
        answer = tool.Receive(std::chrono::seconds(30));
        EXPECT_TRUE(Eventually([] {
            return Logged(Engine::LogType::Warning,
                          "'not an address\x1b]0;owned\x07\nconnected' is not an IP address.");
        }));
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(Base::AsText(answer->Data), fmt::format("a|b|127.0.0.1|{}", service->Port()));
    EXPECT_EQ(tool.Receive(std::chrono::milliseconds(700)), std::nullopt);
    // The requester's text reaches the terminal escaped once, so that it drives no terminal and forges no line.
    EXPECT_THAT(shown, HasSubstr("'not an address\\x1b]0;owned\\x07\n  connected' is not an IP address.")) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
}

TEST_F(RemoteTest, AFloodOfDiscoveryRequestsIsAnsweredWhileTheLogGrowsByABoundedAmount) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    const auto service = EvaluationService::Run(0, true);
    std::atomic<size_t> lines = 0;
    std::atomic<size_t> stacks = 0;
    const Engine::Log::Listeners::Handler counting = [&](const std::string& message, const std::string& stack,
                                                         Engine::LogType) {
        const bool discovery =
            message.find("Send: ") != std::string::npos || message.find("not an IP address") != std::string::npos;
        lines += discovery ? 1 : 0;
        stacks += discovery && !stack.empty() ? 1 : 0;
    };
    Engine::Log::MessageReceivedThreaded.Add(counting);
    const Base::ScopeExit stopCounting([&] { Engine::Log::MessageReceivedThreaded.Remove(counting); });
    Net::UdpSocket tool;
    tool.Bind({Net::IPAddress::Any(), EvaluationService::DetectionReplyPort});
    const Net::IPEndPoint detector{Net::IPAddress::Loopback(), EvaluationService::DetectionPort};
    // Any host may send them for as long as it likes, a bad one beside each good one; twice the lines logged of each
    // kind show the bound.
    constexpr size_t Requests = 2 * Net::Common::PeerLog::FirstLines;
    for (size_t i = 0; i < Requests; ++i) {
        tool.SendTo(Base::AsBytes("DETECTION-no address"), detector);
        tool.SendTo(Base::AsBytes("DETECTION-127.0.0.1"), detector);
    }
    for (size_t i = 0; i < Requests; ++i) {
        const auto answer = tool.Receive(std::chrono::seconds(30));
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(Base::AsText(answer->Data), fmt::format("Test Phone|127.0.0.1|{}", service->Port()));
    }
    EXPECT_LE(lines.load(), 2 * Net::Common::PeerLog::FirstLines);
    EXPECT_EQ(stacks.load(), 0U);
}

TEST_F(RemoteTest, TheToolPassesOverDiscoveryAnswersItCannotUseAndShowsNoneRaw) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    EvaluationService::SetOnNetwork(false);
    const auto service = EvaluationService::Run(0, false);
    // Another host answers first, and the service's own answer comes last.
    Net::UdpSocket responder;
    responder.Bind({Net::IPAddress::Loopback(), EvaluationService::DetectionPort});
    constexpr int Junk = 100;
    EvalTool tool({"--group", "127.0.0.1", "--timeout", "30"});
    const auto request = responder.Receive(std::chrono::seconds(30));
    ASSERT_TRUE(request);
    EXPECT_EQ(Base::AsText(request->Data), "DETECTION-127.0.0.1");
    const Net::IPEndPoint replies{Net::IPAddress::Loopback(), EvaluationService::DetectionReplyPort};
    for (const std::string& answer : std::vector<std::string>{
             "x|127.0.0.1|70000", "x|127.0.0.1|0", "\x1b]0;owned\x07x|127.0.0.1",
             fmt::format("x|\x1b[2Jlocalhost|{}", service->Port()), fmt::format("|{}", service->Port()),
             fmt::format("Te\x1b[2Jst|127.0.0.1|{}", service->Port())}) {
        // A host that floods the tool with answers first gets no request of it for each, nor a line each.
        if (answer.starts_with("Te")) {
            for (int junk = 0; junk < Junk; ++junk) {
                responder.SendTo(Base::AsBytes(fmt::format("junk {}", junk)), replies);
            }
        }
        responder.SendTo(Base::AsBytes(answer), replies);
    }
    EXPECT_EQ(tool.ReadLine(), fmt::format("found Te\\x1b[2Jst at 127.0.0.1:{}", service->Port()));
    EXPECT_EQ(tool.ReadLine(), "connected");
    EXPECT_EQ(tool.Ask("1+1"), "2");
    EXPECT_EQ(tool.Finish(), 0);
    const std::string errors = tool.Errors();
    EXPECT_THAT(errors, HasSubstr("ignoring the answer 'x|127.0.0.1|70000'"));
    EXPECT_THAT(errors, HasSubstr("ignoring the answer 'x|127.0.0.1|0'"));
    EXPECT_THAT(errors, HasSubstr("ignoring the answer '\\x1b]0;owned\\x07x|127.0.0.1'"));
    EXPECT_THAT(errors, HasSubstr(fmt::format("ignoring the answer 'x|\\x1b[2Jlocalhost|{}'", service->Port())));
    EXPECT_THAT(errors, HasSubstr(fmt::format("ignoring the answer '|{}'", service->Port())));
    EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
    // The first five shown, the rest counted in one line; and the tool asked once a second at most, not once for
    // each answer, whatever the time it took.
    EXPECT_EQ(std::ranges::count(errors, '\n'), 6) << errors;
    EXPECT_THAT(errors, HasSubstr("more answers that were none of this protocol"));
    int requests = 0;
    while (responder.Receive(std::chrono::milliseconds(0))) {
        ++requests;
    }
    EXPECT_LE(requests, 30) << "more requests than the seconds of its --timeout";
}

TEST_F(RemoteTest, AToolThatCannotGetInSaysTheServiceIsFull) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    const auto [port, handler] = RunByAddress();
    // Every slot of 127.0.0.1 held by a tool whose expression waits, each still promised its first answer.
    std::vector<std::unique_ptr<RawPeer>> busy;
    for (int i = 0; i < Net::Common::TCPServer::DefaultMaxConnectionsPerAddress; ++i) {
        busy.push_back(std::make_unique<RawPeer>());
        busy.back()->ConnectKeyed(port);
        busy.back()->Write(RawPeer::Block(Base::Bytes{0, 0, 0, 0, 0, '1'}));
    }
    ASSERT_TRUE(Eventually([&] { return Vexar::RequestQueue::Count() == busy.size(); }));
    // Its own time-out far beyond the wait, so that only the service's clock, which the test steps, ends it.
    EvalTool tool({"--address", "127.0.0.1", "--port", std::to_string(port), "--timeout", "60"});
    // Keyed, it waits for a slot of its address for as long as a newcomer is promised its first answer, and is then
    // dropped: the busy tools' promises end at the same step, but its wait is over first.
    ASSERT_TRUE(Eventually([] { return Logged(Engine::LogType::Log, "waits for a slot of its address"); }));
    AdvanceClock(std::chrono::duration<double>(Vexar::Agent::Promise).count() + 1);
    EXPECT_EQ(tool.FinishWithoutFrames(), 3);
    const std::string errors = tool.Errors();
    EXPECT_THAT(errors, HasSubstr(fmt::format("the evaluation service at 127.0.0.1:{} is full", port))) << errors;
    EXPECT_THAT(errors, Not(HasSubstr("Socket error"))) << errors;
    EXPECT_EQ(handler->Connections().size(), busy.size());
}

/// With its input still open, the tool says at once, in one line, that its session was taken over for a slot of
/// that kind, and prints nothing else.
void ExpectTakenOver(EvalTool& tool, int port, std::string_view kind) {
    EXPECT_EQ(tool.WaitForExit(), 5);
    EXPECT_EQ(tool.Rest(), "");
    const std::string errors = tool.Errors();
    EXPECT_THAT(errors, HasSubstr(fmt::format("kvn-eval: the session was taken over for {} slot: the service at "
                                              "127.0.0.1:{} gave its slot to a newcomer",
                                              kind == "idle" ? "an idle" : "a busy", port)))
        << errors;
    // In the words of the service's own notice.
    EXPECT_THAT(errors, HasSubstr(kind == "idle" ? fmt::format("since {}. Run kvn-eval again.", Vexar::IdleReason)
                                                 : fmt::format("since {};", Vexar::BusiestReason)))
        << errors;
    EXPECT_EQ(std::ranges::count(errors, '\n'), 1) << errors;
}

} // namespace

TEST_F(RemoteTest, ASessionWhoseIdleSlotIsGivenToANewcomerIsToldSoByTheService) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    const auto [port, handler] = RunByAddress();
    EvalTool tool({"--address", "127.0.0.1", "--port", std::to_string(port)});
    EXPECT_EQ(tool.ReadLine(), "connected");
    EXPECT_EQ(tool.Ask("1+1"), "2");
    // The other slots of its address, each keyed later and so idle for less long, and then one more from there.
    constexpr size_t Slots = Net::Common::TCPServer::DefaultMaxConnectionsPerAddress;
    std::vector<std::unique_ptr<RawPeer>> others;
    for (size_t i = 0; i < Slots; ++i) {
        AdvanceClock(1);
        others.push_back(std::make_unique<RawPeer>());
        others.back()->ConnectKeyed(port);
        ASSERT_TRUE(Eventually([&] { return handler->Connections().size() == std::min(others.size() + 1, Slots); }));
    }
    ExpectTakenOver(tool, port, "idle");
    // The newcomer took the tool's slot, and no other.
    EXPECT_TRUE(Eventually([&] { return handler->Connections().size() == others.size(); }));
}

TEST_F(RemoteTest, ASessionThatHasKeptTheServiceBusiestIsToldSoWhenANewcomerTakesItsSlot) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    const auto [port, handler] = RunByAddress();
    EvalTool tool({"--address", "127.0.0.1", "--port", std::to_string(port)});
    EXPECT_EQ(tool.ReadLine(), "connected");
    // Its line waits, unevaluated while no frame runs, for longer than a newcomer is promised its first answer.
    tool.Write("1+1");
    ASSERT_TRUE(Eventually([&] { return Vexar::RequestQueue::Count() == 1; }));
    AdvanceClock(std::chrono::duration<double>(Vexar::Agent::Promise).count() + 1);
    // The other slots of its address, each with a line waiting and still promised its first answer, and then one
    // more from there.
    constexpr size_t Slots = Net::Common::TCPServer::DefaultMaxConnectionsPerAddress;
    std::vector<std::unique_ptr<RawPeer>> others;
    for (size_t i = 0; i < Slots; ++i) {
        others.push_back(std::make_unique<RawPeer>());
        others.back()->ConnectKeyed(port);
        if (i + 1 < Slots) {
            others.back()->Write(RawPeer::Block(Base::Bytes{0, 0, 0, 0, 0, '1'}));
            ASSERT_TRUE(Eventually([&] { return Vexar::RequestQueue::Count() == others.size() + 1; }));
        }
    }
    ExpectTakenOver(tool, port, "busy");
    // The newcomer took the tool's slot, and its line was dropped with it.
    EXPECT_TRUE(Eventually([&] { return handler->Connections().size() == others.size(); }));
    EXPECT_TRUE(Eventually([&] { return Vexar::RequestQueue::Count() == Slots - 1; }));
}

namespace {

/// What a service of another kind does once it has keyed a connection, as the evaluation service does: it answers its
/// `n`th message, from 0, with `Answers[n]`; past them it closes the connection, unless `Silent`.
struct Script {
    std::vector<std::string> Answers;
    bool Silent = false;
};

/// A service that answers each message as the test says: `Answer(connection, n)` for its `n`th, from 0; and that
/// first does `Greet(connection)` as the connection is made, before any message can have come.
struct Hostile final : Net::Common::IHandlerMessage {
    using Answering = std::function<void(Net::Common::TCPConnection&, size_t)>;
    using Greeting = std::function<void(Net::Common::TCPConnection&)>;
    explicit Hostile(Answering answer, Greeting greet = {}) : Answer(std::move(answer)), Greet(std::move(greet)) {}

    const Answering Answer;
    const Greeting Greet;
    Net::Common::ConnectionPtr Connection;
    size_t Heard = 0;

    void HandleInitialize(const Net::Common::ConnectionPtr& connection) override { Connection = connection; }
    void HandleConnected(bool connected) override {
        if (connected && Greet) {
            Greet(dynamic_cast<Net::Common::TCPConnection&>(*Connection));
        }
    }
    void Handle(Net::Common::PooledStreamPtr) override {
        Answer(dynamic_cast<Net::Common::TCPConnection&>(*Connection), Heard++);
    }
    void HandleDisconnected() override {}
    void HandleClose() override {}
};

/// Answers as the script says.
Hostile::Answering Scripted(Script plan) {
    return [plan = std::move(plan)](Net::Common::TCPConnection& connection, size_t index) {
        if (index < plan.Answers.size()) {
            connection.Send(Base::AsBytes(plan.Answers[index]));
        } else if (!plan.Silent) {
            connection.Close();
        }
    };
}

TEST_F(RemoteTest, AgainstAServerThatDoesNotAnswerTheToolEndsWithWhyAndNeverShiftsAnAnswer) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    struct Case {
        std::string_view Name;
        /// Null for a port where the system accepts and nothing answers, not even the key exchange.
        std::optional<Script> Service;
        std::vector<std::string> Lines;
        int Exit;
        std::string Prints;
        std::string Says;
        /// The tool's --timeout: short only where its running out is the case, as on a loaded machine keying alone
        /// may take a second.
        std::string Timeout;
    };
    const Case cases[] = {
        {"accepts and never keys", std::nullopt, {}, 3, "", "did not complete the connection within 1 s", "1"},
        {"keys and never answers",
         Script{.Silent = true},
         {"1+1"},
         5,
         "",
         "gave no answer to its first message within 5 s",
         "5"},
        {"answers the first message, then closes at the first line",
         Script{.Answers = {"true"}},
         {"1+1"},
         5,
         "connected\n",
         "the service closed the connection before answering '1+1'",
         "60"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        RawPeer silent;
        std::shared_ptr<Net::Common::TCPServer> server;
        if (test.Service) {
            server = Net::Common::TCPServer::Create(
                std::make_shared<Net::Common::TCPServerHandler>(
                    [script = *test.Service] { return std::make_shared<Hostile>(Scripted(script)); }),
                Net::IPAddress::Loopback(), 0);
            server->Start();
        }
        const int port = server ? server->EndPoint().Port : silent.Port();
        EvalTool tool({"--address", "127.0.0.1", "--port", std::to_string(port), "--timeout", test.Timeout});
        for (const std::string& line : test.Lines) {
            tool.Write(line);
        }
        EXPECT_EQ(tool.FinishWithoutFrames(), test.Exit);
        EXPECT_EQ(tool.Rest(), test.Prints);
        const std::string errors = tool.Errors();
        EXPECT_THAT(errors, HasSubstr(test.Says)) << errors;
        EXPECT_THAT(errors, Not(HasSubstr("is full"))) << errors;
        // Each of these stops while a message waits for its answer: no idle session was taken over.
        EXPECT_THAT(errors, Not(HasSubstr("idle"))) << errors;
        EXPECT_EQ(std::ranges::count(errors, '\n'), 1) << errors;
    }
}

TEST_F(RemoteTest, AServerWhoseKeyExchangeAnswerIsNoneOfTheProtocolIsToldSoNotFull) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    struct Case {
        std::string_view Name;
        std::string Answer;
        std::string Says;
    };
    const Case cases[] = {
        {"a length of -1", "FFFFFFFF", "Invalid data length: -1"},
        {"a length of 2^31-1", "FFFFFF7F", "Aes Key IV len error 2147483647"},
        {"a key of the wrong size", "0F000000" + std::string(30, '0'), "Aes Key IV len error 15"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        RawPeer server;
        EvalTool tool({"--address", "127.0.0.1", "--port", std::to_string(server.Port()), "--timeout", "60"});
        server.Accept();
        static_cast<void>(server.ReadBlock());
        server.Write(Base::FromHex(test.Answer));
        EXPECT_EQ(tool.WaitForExit(), 5);
        const std::string errors = tool.Errors();
        EXPECT_THAT(errors,
                    HasSubstr("answered the key exchange with a message that is none of this protocol: " + test.Says))
            << errors;
        EXPECT_THAT(errors, Not(HasSubstr("is full"))) << errors;
        EXPECT_EQ(std::ranges::count(errors, '\n'), 1) << errors;
    }
}

void Send(Net::Common::TCPConnection& connection, std::string_view text) {
    connection.Send(Base::AsBytes(text));
}

TEST_F(RemoteTest, AgainstAHostileServerTheToolPrintsOnlyEscapedLinesAndStopsAtAFrameUnaskedOrNone) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    // Every kind of control a terminal obeys, and line breaks that would forge the tool's own lines.
    const std::string raw = "a\x1b]0;owned\x07\rb\nconnected\n= 2\x7f\x9b"
                            "31m\xc2\x9b"
                            "31m\xc2\x85\xe2\x82\xac\xff\xed\xa0\x80 \\n\\";
    // A backslash is escaped too: an answer that holds the two characters "\n" reads otherwise as a line break.
    const std::string escaped =
        "a\\x1b]0;owned\\x07\\rb\\nconnected\\n= 2\\x7f\\x9b31m\\u009b31m\\u0085\xe2\x82\xac\\xff"
        "\\xed\\xa0\\x80 \\\\n\\\\";
    const auto record = [](const Vexar::Reply& reply) { return std::string(Base::AsText(reply.Encode())); };
    // Set once the tool's input has ended, for a service that answers only then.
    std::atomic<bool> inputEnded = false;
    struct Case {
        std::string_view Name;
        Hostile::Answering Answer;
        std::vector<std::string> Options;
        int Exit;
        std::string Prints;
        std::string Says;
        std::vector<std::string> Lines = {"1+1"};
        Hostile::Greeting Greet = {};
        /// What it may print instead, where which frame the tool reads first is a race that either side may win.
        std::optional<std::string> OrPrints = {};
    };
    const Case cases[] = {
        {"raw controls in a value, in text mode",
         [&](auto& connection, size_t n) {
             Send(connection, n == 0 ? "true" : record({.WithReturn = true, .Text = raw}));
         },
         {},
         0,
         "connected\n" + escaped + "\n",
         ""},
        {"raw controls in a value, with --binary",
         [&](auto& connection, size_t n) {
             Send(connection, n == 0 ? "true" : record({.WithReturn = true, .Text = raw}));
         },
         {"--binary"},
         0,
         "connected\n= " + escaped + "\n",
         ""},
        {"raw controls in an error and its stack",
         [&](auto& connection, size_t n) {
             Send(connection, n == 0 ? "true" : record({.HasError = true, .Message = raw, .StackTrace = "at\nx"}));
         },
         {"--binary"},
         6,
         "connected\nerror: " + escaped + "\\nat\\nx\n",
         ""},
        {"raw controls from a service that gives no records",
         [&](auto& connection, size_t n) { Send(connection, n == 0 ? "false" : raw); },
         {},
         0,
         "connected\n" + escaped + "\n",
         ""},
        {"an answer twice",
         [&](auto& connection, size_t n) {
             Send(connection, n == 0 ? "true" : record({.WithReturn = true, .Text = "2"}));
             if (n == 1) {
                 Send(connection, record({.WithReturn = true, .Text = "2"}));
             }
         },
         {},
         5,
         "connected\n2\n",
         "sent a frame while no line was waiting for an answer"},
        {"a frame before the first line",
         [&](auto& connection, size_t) {
             Send(connection, "true");
             Send(connection, record({.WithReturn = true, .Text = "forged"}));
         },
         {},
         5,
         "connected\n",
         "sent a frame while no line was waiting for an answer",
         {}},
        {"frames before the first message, which is never answered",
         [](auto&, size_t) {},
         {},
         5,
         "",
         "sent a frame while no line was waiting for an answer",
         {},
         [&](auto& connection) {
             // Two: should the first come only once the first message is sent, it is taken for its answer, and the
             // second is the one unasked.
             Send(connection, record({.WithReturn = true, .Text = "forged"}));
             Send(connection, record({.WithReturn = true, .Text = "forged"}));
         },
         "connected\n"},
        {"a frame length of -1 for the first message",
         [](auto& connection, size_t) { connection.Socket()->Send(Base::FromHex("FFFFFFFF")); },
         {},
         5,
         "",
         "answered its first message with a frame that is none of this protocol"},
        {"a frame length of 2^31-1 for the first message",
         [](auto& connection, size_t) { connection.Socket()->Send(Base::FromHex("FFFFFF7F")); },
         {},
         5,
         "",
         "answered its first message with a frame that is none of this protocol"},
        {"a frame over the tool's cap for the first message",
         [](auto& connection, size_t) { connection.Send(Base::Bytes(8 << 20, 'x')); },
         {},
         5,
         "",
         "answered its first message with a frame that is none of this protocol"},
        {"a frame length of -1 for a later line",
         [](auto& connection, size_t n) {
             if (n == 0) {
                 Send(connection, "true");
             } else {
                 connection.Socket()->Send(Base::FromHex("FFFFFFFF"));
             }
         },
         {},
         5,
         "connected\n",
         "the service answered '1+1' with a frame that is none of this protocol: Recv error length 4294967295 is "
         "above"},
        {"an answer that is no record",
         [](auto& connection, size_t n) { Send(connection, n == 0 ? "true" : "garbage\x1b[2J"); },
         {},
         5,
         "connected\n",
         "the service answered '1+1' with a frame that is no record: garbage\\x1b[2J"},
        {"a frame length of -1 while no line waits",
         [](auto& connection, size_t) {
             Send(connection, "true");
             // After the answer's own bytes, which the connection's writer sends.
             while (connection.QueuedBytes() > 0 && connection.Running()) {
                 std::this_thread::yield();
             }
             connection.Socket()->Send(Base::FromHex("FFFFFFFF"));
         },
         {},
         5,
         "connected\n",
         "sent bytes that are no frame of this protocol while no line was waiting for an answer: Recv error length "
         "4294967295 is above",
         {}},
        {"the slot given away as the last line is answered, once the input has ended",
         [&](auto& connection, size_t n) {
             if (n == 0) {
                 Send(connection, "true");
                 return;
             }
             while (!inputEnded) {
                 std::this_thread::yield();
             }
             // The notice first, so that the tool has read it by the time it has the answer.
             connection.Send(Vexar::TakenOverNotice(true, Vexar::TakeOver::Idle));
             Send(connection, record({.WithReturn = true, .Text = "2"}));
         },
         {},
         0,
         "connected\n2\n",
         ""},
        {"a close while no line waits",
         [](auto& connection, size_t) { connection.CloseAfter(Base::AsBytes("true")); },
         {},
         5,
         "connected\n",
         "closed the connection while no line was waiting for an answer",
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        inputEnded = false;
        const auto server = Net::Common::TCPServer::Create(
            std::make_shared<Net::Common::TCPServerHandler>(
                [answer = test.Answer, greet = test.Greet] { return std::make_shared<Hostile>(answer, greet); }),
            Net::IPAddress::Loopback(), 0);
        server->Start();
        std::vector<std::string> options{"--address", "127.0.0.1", "--port", std::to_string(server->EndPoint().Port),
                                         "--timeout", "60"};
        options.insert(options.end(), test.Options.begin(), test.Options.end());
        EvalTool tool(options);
        // The input stays open where the tool is to stop by itself.
        for (const std::string& line : test.Lines) {
            tool.Write(line);
        }
        int exit = 0;
        if (test.Exit == 5) {
            exit = tool.WaitForExit();
        } else {
            tool.CloseInput();
            inputEnded = true;
            exit = tool.WaitForExit();
        }
        EXPECT_EQ(exit, test.Exit);
        const std::string printed = tool.Rest();
        if (printed != test.OrPrints) {
            EXPECT_EQ(printed, test.Prints);
        }
        const std::string errors = tool.Errors();
        EXPECT_THAT(errors, HasSubstr(test.Says)) << errors;
        EXPECT_THAT(errors, Not(HasSubstr("is full"))) << errors;
        EXPECT_EQ(std::ranges::count(errors, '\n'), test.Says.empty() ? 0 : 1) << errors;
        for (const std::string& text : {printed, errors}) {
            EXPECT_FALSE(std::ranges::any_of(text, [](char c) {
                const auto byte = static_cast<unsigned char>(c);
                return (byte < 0x20 && c != '\n') || byte == 0x7F;
            })) << text;
            EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << text;
            EXPECT_EQ(text.find('\x9b'), std::string::npos) << text;
        }
        server->Stop();
    }
}

} // namespace
