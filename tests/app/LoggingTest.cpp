#include "app/AppTest.h"
#include "app/logging/LogActor.h"
#include "app/logging/LogDispatcher.h"
#include "app/logging/LogFileWriter.h"
#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "base/async/BlockingQueue.h"
#include "base/async/Threads.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "net/tcp/TCPClient.h"
#include "net/tcp/TCPConnection.h"
#include "net/tcp/TCPServer.h"
#include "support/main/Eventually.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"

#include <csignal>
#include <future>
#include <set>
#include <thread>

#include <sys/resource.h>

namespace {

using namespace KVN;
using namespace Net::Common;
using namespace std::chrono_literals;
using Engine::Log;
struct Logging : Testing::AppTest {
    // The dispatcher is the process's: one that an earlier test left running would still write into its folder.
    Logging() { LogDispatcher::DeInit(); }
};
using testing::ElementsAre;

TEST_F(Logging, EveryRecordOfEightThreadsIsInTheFileOnceAfterQuitting) {
    LogDispatcher::Init();
    const std::string path = LogDispatcher::LogFilePath();
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([thread] {
            for (int i = 0; i < 250; ++i) {
                Log::Info(Base::Format("record {0}/{1}", thread, i));
            }
        });
    }
    Log::Info("record main");
    threads.clear();
    Engine::Application::Shutdown();

    auto lines = Base::SplitLines(Base::File::ReadText(path));
    std::erase_if(lines, [](const std::string& line) { return !Base::Contains(line, "]record "); });
    EXPECT_EQ(lines.size(), 2001U);
    EXPECT_EQ(std::set(lines.begin(), lines.end()).size(), 2001U);
    EXPECT_EQ(LogDispatcher::LogFilePath(), "");
}

TEST_F(Logging, ALaunchInTheSameSecondAppendsAndOldFilesExpire) {
    const Base::DateTime now = Base::DateTime::Now();
    const auto aged = [&](double days) {
        return WritePlayerFile(Base::Format("log/log-{0:yyyyMMddHHmmss}.txt", now.AddDays(-days)), "before\n");
    };
    const std::string expired = aged(7.5), kept = aged(6.9), yesterday = aged(1), older = aged(2), current = aged(0);
    LogDispatcher::Init();
    ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(60s));
    Log::Warning("low disk");
    EXPECT_THAT(LogDispatcher::GetLogFiles(3, 2), ElementsAre(current, yesterday));
    EXPECT_THAT(LogDispatcher::GetLogFiles(3, 9), ElementsAre(current, yesterday, older));
    LogDispatcher::DeInit();

    EXPECT_EQ(Base::File::ReadText(current),
              Base::Format("before\n[Warning][{0:yyyy-MM-dd HH:mm:ss}:000]low disk\n\n", now));
    EXPECT_FALSE(Base::File::Exists(expired));
    EXPECT_TRUE(Base::File::Exists(kept));
}

// The launch never quits: the writer keeps its thread, and the deletion must leave none behind.
TEST_F(Logging, OldFilesExpireInALaunchThatNeverQuits) {
    const std::string expired =
        WritePlayerFile(Base::Format("log/log-{0:yyyyMMddHHmmss}.txt", Base::DateTime::Now().AddDays(-8)), "");
    LogDispatcher::Init();
    ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(60s));
    EXPECT_FALSE(Base::File::Exists(expired));
    EXPECT_THAT(LogDispatcher::GetLogFiles(1, 9), ElementsAre(LogDispatcher::LogFilePath()));
}

// The log folder is the game's own: a file in its place is set aside, as one in place of any kept folder is, and the
// records are kept.
TEST_F(Logging, AFileInPlaceOfTheLogFolderIsSetAsideAndTheRecordsKept) {
    WritePlayerFile("log", "a file");
    LogDispatcher::Init();
    const std::string path = LogDispatcher::LogFilePath();
    Log::Info("kept");
    Engine::Application::Shutdown();
    EXPECT_TRUE(Base::Contains(Base::File::ReadText(path), "]kept"));
    EXPECT_EQ(Base::File::ReadText(Engine::Application::PersistentDataPath() + "/log.damaged"), "a file");
}

// A disk that fills up while the game runs, then has space again: the lines it refused are held and tried again, and
// every line is in the file whole, once and in order. The disk is full for the log file alone: the process may not
// make any file longer than it is.
TEST_F(Logging, LinesThatAFullDiskRefusesLandOnceInOrderWhenThereIsSpaceAgain) {
    LogDispatcher::Init();
    const std::string path = LogDispatcher::LogFilePath();
    const auto fileHas = [&](std::string_view line) {
        return Testing::Eventually([&] { return Base::Contains(Base::File::ReadText(path), line); });
    };
    Log::Info("line before");
    ASSERT_TRUE(fileHas("]line before"));

    rlimit usual{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &usual), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const Base::ScopeExit restore([&] {
        setrlimit(RLIMIT_FSIZE, &usual);
        std::signal(SIGXFSZ, previous);
    });
    // Room for a line and a half: one lands, the next is cut, the rest are refused.
    rlimit full = usual;
    full.rlim_cur = static_cast<rlim_t>(Base::File::ReadText(path).size()) + 75;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    std::vector<std::string> expected = {"line before"};
    for (int i = 0; i < 20; ++i) {
        expected.push_back(Base::Format("line while full {0}", i));
        Log::Info(expected.back());
    }
    ASSERT_TRUE(Testing::Eventually([] { return !Errors().empty(); }));

    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &usual), 0);
    expected.emplace_back("line after");
    Log::Info(expected.back());
    ASSERT_TRUE(fileHas("]line after"));
    LogDispatcher::DeInit();

    std::vector<std::string> lines;
    for (const std::string& line : Base::SplitLines(Base::File::ReadText(path))) {
        if (const size_t at = line.find("]line "); at != std::string::npos) {
            lines.push_back(line.substr(at + 1));
        }
    }
    EXPECT_EQ(lines, expected);
}

// Runs the test again in a process whose disk is full from the open of the launch's log file on, until the test makes
// the cue; the faults log there notes each refusal.
void RunWithTheLogFileRefused(std::string_view role, const std::string& cue, const std::string& faultsLog) {
    const std::filesystem::path faults = Testing::BuildDir() / "lib" / "libkvn_write_faults.so";
    ASSERT_TRUE(std::filesystem::exists(faults)) << faults << " is not built.";
    EXPECT_EQ(Testing::RunUnprivileged(role, std::chrono::seconds(300),
                                       {"LD_PRELOAD=" + faults.string(),
                                        "KVN_FAULT_ROOT=" + Engine::Application::PersistentDataPath(),
                                        R"(KVN_FAULT_MATCH=^open <data>/log/log-[0-9]+\.txt$)", "KVN_FAULT_MODE=until",
                                        "KVN_FAULT_CUE=" + cue, "KVN_FAULT_AT=1", "KVN_FAULT_LOG=" + faultsLog}),
              0);
    EXPECT_THAT(Base::File::ReadText(faultsLog), testing::HasSubstr(" failed"));
}

// What follows "]" in each line of the file that has it.
std::vector<std::string> Records(const std::string& path, std::string_view after) {
    std::vector<std::string> records;
    for (const std::string& line : Base::SplitLines(Base::File::ReadText(path))) {
        if (const size_t at = line.find(after); at != std::string::npos) {
            records.push_back(line.substr(at + 1));
        }
    }
    return records;
}

// The file is made late, under the name of the launch's start, and holds every record of the launch, in order.
TEST_F(Logging, ALogFileThatAFullDiskRefusedToMakeIsMadeWithEveryRecordOnceThereIsSpace) {
    const std::string cue = (Testing::ScratchDir() / "space again").string();
    if (Testing::ProcessRole() == "full") {
        LogDispatcher::Init();
        const std::string path = LogDispatcher::LogFilePath();
        ASSERT_FALSE(Base::File::Exists(path));
        Log::Info("record while full");
        Base::File::WriteAtomic(cue, std::string_view());
        Log::Info("record with space");
        ASSERT_TRUE(Testing::Eventually([&] {
            return Base::File::Exists(path) && Base::Contains(Base::File::ReadText(path), "]record with space");
        }));
        LogDispatcher::DeInit();
        EXPECT_THAT(Records(path, "]record "), ElementsAre("record while full", "record with space"));
        return;
    }
    RunWithTheLogFileRefused("full", cue, (Testing::ScratchDir() / "faults").string());
}

// More than the writer holds waits for the file: the oldest go, and the file says how many before the newest, which
// it holds whole and in order.
TEST_F(Logging, RecordsBeyondWhatTheWriterHoldsForARefusedFileLoseTheOldestAndTheFileSaysHowMany) {
    const std::string cue = (Testing::ScratchDir() / "space again").string();
    const std::string faultsLog = (Testing::ScratchDir() / "faults").string();
    if (Testing::ProcessRole() == "full") {
        constexpr int Count = 5000;
        const std::string padding(1000, '.');
        LogFileWriter writer;
        const std::string path = writer.FilePath();
        for (int i = 0; i < Count; ++i) {
            writer.Write(Base::Format("]record {0} ", i) + padding);
        }
        writer.Start();
        // Space comes back once the writer has been refused again, as it tries after a while.
        const auto refusals = [&] {
            return std::ranges::count_if(Base::SplitLines(Base::File::ReadText(faultsLog)),
                                         [](const std::string& line) { return Base::Contains(line, " failed"); });
        };
        ASSERT_TRUE(Testing::Eventually([&] { return refusals() >= 2; }, 10ms));
        Base::File::WriteAtomic(cue, std::string_view());
        const std::string last = Base::Format("]record {0} ", Count - 1);
        ASSERT_TRUE(Testing::Eventually(
            [&] { return Base::File::Exists(path) && Base::Contains(Base::File::ReadText(path), last); }, 10ms));
        writer.Release();

        const std::vector<std::string> lost = Records(path, " log records were lost");
        ASSERT_EQ(lost.size(), 1U);
        const std::vector<std::string> lines = Base::SplitLines(Base::File::ReadText(path));
        ASSERT_FALSE(lines.empty());
        const int dropped = std::stoi(lines[0].substr(lines[0].rfind(']') + 1));
        EXPECT_TRUE(lines[0].starts_with("[Warning][")) << lines[0];
        EXPECT_GT(dropped, 0);
        std::vector<std::string> expected;
        for (int i = dropped; i < Count; ++i) {
            expected.push_back(Base::Format("record {0} ", i) + padding);
        }
        EXPECT_EQ(Records(path, "]record "), expected);
        EXPECT_LE(Base::File::ReadText(path).size() - lines[0].size(), LogFileWriter::MaxHeldBytes + 2);
        return;
    }
    RunWithTheLogFileRefused("full", cue, faultsLog);
}

// The disk refuses the file to the end, the last try at the quit too: the lines go with the process, and since the
// file cannot say so the engine's log does, as for the other kept files that the quit could not write, counting every
// line lost, those beyond what the writer held too.
TEST_F(Logging, LinesThatTheDiskStillRefusesAsTheGameQuitsAreToldLostWithTheirCount) {
    const std::string faultsLog = (Testing::ScratchDir() / "faults").string();
    if (Testing::ProcessRole() == "full") {
        constexpr size_t Count = 5000;
        const std::string padding(1000, '.');
        std::string path;
        {
            LogFileWriter writer;
            path = writer.FilePath();
            for (size_t i = 0; i < Count; ++i) {
                writer.Write(Base::Format("record {0} ", i) + padding);
            }
            writer.Start();
            writer.Release();
        }
        EXPECT_FALSE(Base::File::Exists(path));
        std::vector<std::string> told;
        std::ranges::copy_if(Errors(), std::back_inserter(told),
                             [](const std::string& error) { return Base::Contains(error, "as the game quits"); });
        EXPECT_THAT(told, ElementsAre(Base::Format("The disk still refuses writes of kept files as the game quits; {0} "
                                                   "lines of the log file {1} are lost: Disk full. Path {1}",
                                                   Count, path)));
        return;
    }
    // No cue is ever made: every open of the file is refused.
    RunWithTheLogFileRefused("full", (Testing::ScratchDir() / "never").string(), faultsLog);
}

struct Viewer : IHandlerMessage {
    Base::BlockingQueue<std::string> Lines;

    void HandleInitialize(const ConnectionPtr&) override {}
    void HandleConnected(bool) override {}
    void Handle(PooledStreamPtr line) override { Lines.Push({line->Data().begin(), line->Data().end()}); }
    void HandleDisconnected() override {}
    void HandleClose() override {}
};

struct WatchedActor : LogActor {
    // Connections may still close on their own threads while the process exits, so this outlives every static.
    static Base::BlockingQueue<std::string>& Events() {
        static Base::Immortal<Base::BlockingQueue<std::string>> s_Events;
        return *s_Events;
    }
    using LogActor::m_Queue;

    void HandleConnected(bool) override { Events().Push("joined"); }
    void HandleClose() override {
        LogActor::HandleClose();
        Events().Push("left");
    }
};

TEST_F(Logging, TwoViewersGetTheLinesWhileOneDisconnects) {
    const auto server = TCPServer::Create<WatchedActor>(Net::IPAddress::Loopback(), 0);
    server->Start();
    const auto staying = std::make_shared<Viewer>(), leaving = std::make_shared<Viewer>();
    const auto first = TCPClient::Create(staying), second = TCPClient::Create(leaving);
    for (const auto& client : {first, second}) {
        client->Connect("127.0.0.1", server->EndPoint().Port, 0);
        ASSERT_EQ(WatchedActor::Events().TryPop(60s), "joined");
    }
    LogActor::Log("ready");
    EXPECT_EQ(staying->Lines.TryPop(60s), "I,ready");
    EXPECT_EQ(leaving->Lines.TryPop(60s), "I,ready");

    const std::jthread closer([&] { second->Close(); });
    for (int i = 0; i < 50; ++i) {
        LogActor::Waring(std::to_string(i));
        ASSERT_EQ(staying->Lines.TryPop(60s), "W," + std::to_string(i));
    }
    ASSERT_EQ(WatchedActor::Events().TryPop(60s), "left");
    LogActor::Error("x");
    EXPECT_EQ(staying->Lines.TryPop(60s), "E,x");
    // Its close is heard on another thread, which would otherwise tell a later test.
    first->Close();
    EXPECT_EQ(WatchedActor::Events().TryPop(60s), "left");
}

TEST_F(Logging, AViewerThatOnlyListensStaysPastTheServersIdleLimit) {
    const auto server = TCPServer::Create<WatchedActor>(Net::IPAddress::Loopback(), 0);
    server->SetIdleLimit(20ms);
    server->Start();
    const auto viewer = std::make_shared<Viewer>();
    const auto client = TCPClient::Create(viewer);
    client->Connect("127.0.0.1", server->EndPoint().Port, 0);
    ASSERT_EQ(WatchedActor::Events().TryPop(60s), "joined");
    // Many times the limit, in which a silent client of any other server is dropped.
    EXPECT_EQ(WatchedActor::Events().TryPop(500ms), std::nullopt);
    LogActor::Log("still here");
    EXPECT_EQ(viewer->Lines.TryPop(60s), "I,still here");
    client->Close();
    EXPECT_EQ(WatchedActor::Events().TryPop(60s), "left");
}

TEST_F(Logging, SilentPeersHoldingEverySlotOfTheDevelopersAddressDoNotKeepItsViewerOut) {
    const auto server = TCPServer::Create<WatchedActor>(Net::IPAddress::Loopback(), 0);
    server->Start();
    const auto connect = [&](const std::shared_ptr<Viewer>& viewer) {
        const auto client = TCPClient::Create(viewer);
        client->Connect("127.0.0.1", server->EndPoint().Port, 0);
        return client;
    };
    std::vector<std::shared_ptr<TCPClient>> silent;
    for (int i = 0; i < TCPServer::DefaultMaxConnectionsPerAddress; ++i) {
        silent.push_back(connect(std::make_shared<Viewer>()));
        ASSERT_EQ(WatchedActor::Events().TryPop(60s), "joined");
    }
    const auto viewer = std::make_shared<Viewer>();
    const auto developer = connect(viewer);
    // The peer silent longest gives way to it, and only that one.
    std::vector<std::optional<std::string>> events = {WatchedActor::Events().TryPop(60s),
                                                      WatchedActor::Events().TryPop(60s)};
    std::ranges::sort(events);
    EXPECT_EQ(events, (std::vector<std::optional<std::string>>{"joined", "left"}));
    EXPECT_TRUE(Testing::Eventually([&] { return !silent.front()->Connected(); }));
    LogActor::Log("for the developer");
    EXPECT_EQ(viewer->Lines.TryPop(60s), "I,for the developer");
    EXPECT_EQ(std::ranges::count_if(silent, [](const auto& client) { return client->Connected(); }),
              TCPServer::DefaultMaxConnectionsPerAddress - 1);
    developer->Close();
    for (const auto& client : silent) {
        client->Close();
    }
    for (int i = 0; i < TCPServer::DefaultMaxConnectionsPerAddress; ++i) {
        EXPECT_EQ(WatchedActor::Events().TryPop(60s), "left");
    }
}

TEST_F(Logging, AViewerThatStopsReadingIsDroppedOnceWhatWaitsForItReachesTheBound) {
    constexpr size_t Bound = 1 << 20;
    const auto server = TCPServer::Create<WatchedActor>(Net::IPAddress::Loopback(), 0);
    server->SetMaxQueuedBytes(Bound);
    server->Start();
    // The viewer's receiving thread stops in the first line, so that its socket fills and then what waits for it.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const Base::ScopeExit releasing([&] { release.set_value(); });
    struct Stalled : Viewer {
        std::shared_future<void> Released;
        void Handle(PooledStreamPtr) override { Released.wait(); }
    };
    const auto viewer = std::make_shared<Stalled>();
    viewer->Released = released;
    const auto client = TCPClient::Create(viewer);
    client->Connect("127.0.0.1", server->EndPoint().Port, 0);
    ASSERT_EQ(WatchedActor::Events().TryPop(60s), "joined");
    const auto connection = std::dynamic_pointer_cast<TCPConnection>(
        std::dynamic_pointer_cast<TCPServerHandler>(server->Handler())->Connections().at(0));
    ASSERT_TRUE(connection);
    const std::string line(16 * 1024, 'x');
    size_t mostQueued = 0;
    // Far more than the system buffers; the broadcasts never wait for the network.
    for (int i = 0; i < 10000 && connection->Running(); ++i) {
        LogActor::Log(line);
        mostQueued = std::max(mostQueued, connection->QueuedBytes());
    }
    EXPECT_FALSE(connection->Running());
    EXPECT_LE(mostQueued, Bound);
    EXPECT_EQ(WatchedActor::Events().TryPop(60s), "left");
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "does not read what is sent to it"));
}

TEST_F(Logging, OnlyAViewersNewestTextsAreKept) {
    WatchedActor actor;
    for (int i = 0; i < LogActor::MaxQueuedTexts + 5; ++i) {
        PooledStreamPtr message = MemoryStreamPool::Get();
        message->Write(Base::AsBytes(std::to_string(i)));
        actor.Handle(std::move(message));
    }
    EXPECT_EQ(actor.m_Queue.Count(), LogActor::MaxQueuedTexts);
    EXPECT_EQ(actor.m_Queue.Container().front(), "5");
}

} // namespace
