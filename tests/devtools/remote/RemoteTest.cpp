#include "base/reflect/Class.h"
#include "devtools/remote/EvaluationService.h"
#include "net/socket/UdpSocket.h"
#include "platform/engine/SystemInfo.h"
#include "support/engine/EngineTest.h"
#include "support/main/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
/// frames run.
class EvalTool {
public:
    explicit EvalTool(std::vector<std::string> options) {
        int input[2];
        int output[2];
        EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::vector<std::string> arguments{KVN_EVAL_TOOL};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_Child, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        m_Input = input[1];
        m_Output = output[0];
        fcntl(m_Output, F_SETFL, O_NONBLOCK);
    }
    ~EvalTool() {
        if (m_Input >= 0) {
            close(m_Input);
        }
        close(m_Output);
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
        EXPECT_TRUE(EngineTest::StepUntil([&] {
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
        EngineTest::StepUntil([&] { return waitpid(m_Child, &m_Status, WNOHANG) == m_Child; });
        m_Child = 0;
        return WIFEXITED(m_Status) ? WEXITSTATUS(m_Status) : 128 + WTERMSIG(m_Status);
    }

private:
    void Fill() {
        char chunk[4096];
        for (ssize_t count; (count = read(m_Output, chunk, sizeof chunk)) > 0;) {
            m_Buffer.append(chunk, static_cast<size_t>(count));
        }
    }

    pid_t m_Child = 0;
    int m_Status = 0;
    int m_Input = -1;
    int m_Output = -1;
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
        tool.Write(hugeText);
        // Its connection is closed unanswered, so the tool ends at once for want of an answer.
        EXPECT_EQ(tool.Finish(), 5);
        EXPECT_TRUE(Logged(Engine::LogType::Exception, "above the limit"));
    }
    EXPECT_TRUE(Logged(Engine::LogType::Log, "New msg pack supported: 127.0.0.1:"));
}

TEST_F(RemoteTest, WithTheDiscoveryPortTakenEveryRequestIsAnsweredAsNotInitialized) {
    if (!InsideNetworkNamespace()) {
        return;
    }
    Net::UdpSocket squatter;
    squatter.Bind({Net::IPAddress::Any(), EvaluationService::DetectionPort});
    const auto service = EvaluationService::Run(0, true);
    EXPECT_FALSE(EvaluationService::Initialized());
    EXPECT_EQ(EvaluationService::Evaluate("1"), std::nullopt);
    EXPECT_TRUE(Logged(Engine::LogType::Error, "Evaluation service has not been initialized"));

    EvalTool tool({"--address", "127.0.0.1", "--port", std::to_string(service->Port()), "--binary"});
    EXPECT_EQ(tool.ReadLine(), "connected");
    EXPECT_EQ(tool.Ask("1+1"), "error: Evaluation service has not been initialized");
    EXPECT_EQ(tool.Finish(), 6);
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
    tool.SendTo(Base::AsBytes("HELLO-127.0.0.1"), group);
    tool.SendTo(Base::AsBytes("DETECTION-not an address"), group);
    tool.SendTo(Base::AsBytes("DETECTION-127.0.0.1"), group);
    const auto answer = tool.Receive(std::chrono::seconds(30));
    ASSERT_TRUE(answer);
    EXPECT_EQ(Base::AsText(answer->Data), fmt::format("a|b|127.0.0.1|{}", service->Port()));
    EXPECT_EQ(tool.Receive(std::chrono::milliseconds(700)), std::nullopt);
    EXPECT_TRUE(Logged(Engine::LogType::Error, "not an address"));
}

} // namespace
