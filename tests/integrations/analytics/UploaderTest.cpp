#include "base/io/File.h"
#include "host/simulated/DeviceThreads.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/analytics/SLSAnalytics.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/vendors/CloudStream.h"
#include "platform/vendors/Vendor.h"
#include "support/assets/Assets.h"
#include "support/integrations/HubTest.h"
#include "support/main/Folders.h"
#include "support/main/NoSpace.h"
#include "support/main/PoolHeld.h"
#include "support/main/Process.h"

#include <atomic>
#include <filesystem>
#include <functional>

namespace KVN {
namespace {

using KVNConfig::KinesisConfig;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;
using testing::SizeIs;

constexpr const char* StreamRoute = DevServer::Analytics::StreamRoute;
constexpr int Always = DevServer::Server::Always;

/// A stream whose clients answer each record at once and count it. A client's end runs `AtEnd`, if set, where it ends.
class CountingStream final : public Vendors::CloudStream {
public:
    struct Seen {
        std::atomic<int> Records = 0;
        std::function<void()> AtEnd;
    };

    std::shared_ptr<Client> CreateClient(const Settings&) override { return std::make_shared<Counting>(m_Seen); }
    [[nodiscard]] Seen& Clients() const noexcept { return *m_Seen; }

private:
    class Counting final : public Client {
    public:
        explicit Counting(std::shared_ptr<Seen> seen) : m_Seen(std::move(seen)) {}
        Counting(const Counting&) = delete;
        Counting& operator=(const Counting&) = delete;
        ~Counting() override {
            if (m_Seen->AtEnd) {
                m_Seen->AtEnd();
            }
        }

        Base::Task<Answer> PutRecord(Record) override {
            ++m_Seen->Records;
            co_return Answer{.StatusCode = 200, .StatusName = "OK", .SequenceNumber = "1"};
        }

    private:
        const std::shared_ptr<Seen> m_Seen;
    };

    const std::shared_ptr<Seen> m_Seen = std::make_shared<Seen>();
};

class Uploader : public Testing::HubTest {
protected:
    static MessagePtr Click(int64_t sid) {
        auto click = std::make_shared<UserClick>();
        click->Sid = sid;
        click->ControlId = "a&b";
        return click;
    }

    static void Trace(int64_t sid) { KinesisAnalytics::TraceEvent("pb_user_click", "bi_client_pb", Click(sid)); }

    static std::string Folder() { return KinesisConfig::KinesisCachedDataDir(); }
    static std::string NameOf(int id) { return Base::Format("KinesisRecord_{0};0001-pb_old;s;UserClick.bin", id); }

    static void PutFile(const std::string& name, std::string_view content = {}) {
        Base::Directory::Create(Folder());
        Base::File::Append(Folder() + "/" + name, content);
    }

    static std::vector<std::string> Files(const std::string& folder = Folder()) {
        std::vector<std::string> names = Base::Directory::Files(folder);
        for (std::string& name : names) {
            name.erase(0, name.rfind('/') + 1);
        }
        return names;
    }

    /// Traces records 1 to `records`, of which the first three are being sent, the stream holding their answers, and
    /// the rest wait in memory; then the application quits, which writes each to a file.
    void QuitWhileThreeAreSent(int records) {
        Server().Inject(StreamRoute, {.Stall = true}, 3);
        KinesisAnalytics::Init(false);
        for (int sid = 1; sid <= records; ++sid) {
            Trace(sid);
        }
        ASSERT_TRUE(Server().WaitForRequests(StreamRoute, 3));
        Engine::Application::Shutdown();
        EXPECT_THAT(Files(), SizeIs(records));
    }

    /// Five records of which the stream refuses the first three, while their cache cannot be written.
    void ExpectEachRefusedRecordSentAgain() {
        Server().Inject(StreamRoute, {.Status = 400}, 3);
        KinesisAnalytics::Init(false);
        for (int sid = 1; sid <= 5; ++sid) {
            Trace(sid);
        }
        ASSERT_TRUE(TickUntil([this] { return DeliveredSids().size() == 5; }));
        EXPECT_THAT(DeliveredSids(), ElementsAre(1, 2, 3, 4, 5));
        EXPECT_THAT(Errors(), Contains(HasSubstr("cannot cache the record")).Times(3));
        EXPECT_THAT(Errors(), Not(Contains(HasSubstr("dropped"))));
    }

    /// A start, as the next one after a quit: it sends what the cache holds until none is left.
    void SendTheCache() {
        KinesisAnalytics::Init(false);
        EXPECT_TRUE(TickUntil([] { return Files().empty(); }));
    }

    std::vector<int64_t> DeliveredSids() const {
        std::vector<int64_t> sids;
        for (const UserClick& click : Delivered<UserClick>("pb_user_click")) {
            sids.push_back(click.Sid);
        }
        std::ranges::sort(sids);
        return sids;
    }
};

TEST_F(Uploader, ASecondProcessDeliversWhatTheFirstCouldNot) {
    if (Testing::ProcessRole() == "restarted") {
        KinesisAnalytics::Init(false);
        EXPECT_TRUE(TickUntil([] { return Files().empty(); }));
        EXPECT_THAT(DeliveredSids(), ElementsAre(1, 2, 3, 4, 5));
        return;
    }
    Testing::WriteSettings<KinesisConfig>(R"({"ServiceUrl": ")" + DeadUrl() + "\"}");
    KinesisAnalytics::Init(false);
    for (int sid = 1; sid <= 5; ++sid) {
        Trace(sid);
    }
    ASSERT_TRUE(TickUntil([] { return Files().size() == 5; }));
    EXPECT_THAT(Files()[0], MatchesRegex("KinesisRecord_1;[0-9]{4}-pb_user_click;bi_client_pb;UserClick.bin"));
    EXPECT_EQ(Base::File::ReadText(Folder() + "/" + Files()[0]), "\x10\x01\x42\x03"
                                                                 "a&b");
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
    EXPECT_THAT(Files(), IsEmpty());
}

/// A quit while three records are being sent and two wait in memory writes all five to files. The answers that still
/// come deliver theirs, which lose their files; the next start sends the rest, each once.
TEST_F(Uploader, AQuitKeepsWhatWasNotAnsweredAndTheNextStartSendsTheRestOnce) {
    if (Testing::ProcessRole() == "restarted") {
        KinesisAnalytics::Init(false);
        EXPECT_TRUE(TickUntil([] { return Files().empty(); }));
        EXPECT_THAT(DeliveredSids(), ElementsAre(4, 5));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(QuitWhileThreeAreSent(5));
    Server().Release();
    ASSERT_TRUE(StepUntil([] { return !KinesisAnalytics::Sending(); }));
    EXPECT_THAT(DeliveredSids(), ElementsAre(1, 2, 3));
    EXPECT_THAT(Files(), SizeIs(2));
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
    EXPECT_THAT(Files(), IsEmpty());
}

TEST_F(Uploader, RecordsNeverAnsweredBeforeAQuitAreSentOnceByTheNextStart) {
    if (Testing::ProcessRole() == "restarted") {
        KinesisAnalytics::Init(false);
        EXPECT_TRUE(TickUntil([] { return Files().empty(); }));
        EXPECT_THAT(DeliveredSids(), ElementsAre(1, 2, 3, 4));
        return;
    }
    ASSERT_NO_FATAL_FAILURE(QuitWhileThreeAreSent(4));
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
    // A quit process would be gone; this one's requests are only ended so that the test may end.
    Server().Stop();
    ASSERT_TRUE(StepUntil([] { return !KinesisAnalytics::Sending(); }));
}

/// The refusal has reached the worker that sent the record, but not yet the main thread that keeps it for a retry, when
/// the quit comes: the quit keeps it, and the main thread, should it still get there, adds no second copy.
TEST_F(Uploader, ARecordRefusedJustBeforeAQuitIsKeptAndSentOnceByTheNextStart) {
    if (Testing::ProcessRole() == "restarted") {
        KinesisAnalytics::Init(false);
        EXPECT_TRUE(TickUntil([] { return Files().empty(); }));
        EXPECT_THAT(DeliveredSids(), ElementsAre(1));
        return;
    }
    Server().Inject(StreamRoute, {.Status = 400});
    KinesisAnalytics::Init(false);
    Trace(1);
    ASSERT_TRUE(Server().WaitForRequests(StreamRoute, 1));
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    Engine::Application::Shutdown();
    EXPECT_THAT(Files(), SizeIs(1));
    ASSERT_TRUE(StepUntil([] { return !KinesisAnalytics::Sending(); }));
    EXPECT_THAT(Files(), SizeIs(1));
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
    EXPECT_THAT(Files(), IsEmpty());
}

/// A record from an earlier run is delivered, and the worker has heard so but not yet the main thread, when the quit
/// comes: its file must be gone, or the next start would send it again.
TEST_F(Uploader, ACachedRecordDeliveredJustBeforeAQuitLeavesNoFile) {
    PutFile("KinesisRecord_1;0001-pb_user_click;s;UserClick.bin", "\x10\x01");
    KinesisAnalytics::Init(false);
    Tick();
    ASSERT_TRUE(Server().WaitForRequests(StreamRoute, 1));
    ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
    Engine::Application::Shutdown();
    EXPECT_THAT(Files(), IsEmpty());
    EXPECT_THAT(DeliveredSids(), ElementsAre(1));
}

/// An object destroyed at the quit, or a later quit handler, may still trace: the process ends before an answer could
/// come, so the record waits on disk for the next start.
TEST_F(Uploader, ARecordTracedDuringTheQuitWaitsOnDiskAndIsSentOnceByTheNextStart) {
    if (Testing::ProcessRole() == "restarted") {
        KinesisAnalytics::Init(false);
        EXPECT_TRUE(TickUntil([] { return Files().empty(); }));
        EXPECT_THAT(DeliveredSids(), ElementsAre(1));
        return;
    }
    KinesisAnalytics::Init(false);
    Engine::Application::Shutdown();
    Trace(1);
    EXPECT_THAT(Files(), SizeIs(1));
    EXPECT_TRUE(KinesisAnalytics::Idle());
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
    EXPECT_THAT(Files(), IsEmpty());
}

/// A record whose request waits for a worker of the uploader's lane when the quit comes goes on once a pool thread is
/// free: it touches nothing of the uploader that the quit ended, and its record waits on disk for the next start.
TEST_F(Uploader, ARecordWaitingForAWorkerAtAQuitTouchesNothingOfTheEndedRunAndTheNextStartSendsIt) {
    KinesisAnalytics::Init(false);
    Testing::PoolHeld pool;
    ASSERT_TRUE(pool.AllTaken());
    Trace(1);
    QuitAndEndTheProcess();
    EXPECT_THAT(Files(), SizeIs(1));
    pool.Release();
    ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(30)));
    Settle();
    EXPECT_THAT(DeliveredSids(), IsEmpty());
    SendTheCache();
    EXPECT_THAT(DeliveredSids(), ElementsAre(1));
}

/// The quit destroys the uploader while a request waits for a worker of its lane, and a worker takes the request up as
/// the uploader's members go, before the uploader is wholly gone: the request sends nothing of the ended run, touches
/// nothing of it, and leaves its record's file to the next start, which sends it once.
TEST_F(Uploader, ARequestTakenUpAsTheQuitDestroysItsUploaderSendsNothingAndTheNextStartSendsItOnce) {
    const std::shared_ptr<Vendors::CloudStream> simulated = Vendors::Vendor<Vendors::CloudStream>::Find();
    const auto stream = std::make_shared<CountingStream>();
    Vendors::Vendor<Vendors::CloudStream>::Install(stream);
    KinesisAnalytics::Init(false);
    Testing::PoolHeld pool;
    ASSERT_TRUE(pool.AllTaken());
    Trace(1);
    // Should the uploader's client end with the uploader, the request is let run then, and the quit goes on after it.
    stream->Clients().AtEnd = [&pool] {
        pool.Release();
        EXPECT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(30)));
    };
    QuitAndEndTheProcess();
    stream->Clients().AtEnd = nullptr;
    pool.Release();
    ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(30)));
    Settle();
    EXPECT_EQ(stream->Clients().Records, 0);
    EXPECT_THAT(Files(), SizeIs(1));
    Vendors::Vendor<Vendors::CloudStream>::Install(simulated);
    SendTheCache();
    EXPECT_THAT(DeliveredSids(), ElementsAre(1));
}

/// A quit on a full disk loses nothing: each record's file is held with the other kept writes, the answers that still
/// come drop theirs, the rest land once there is room, and the next start sends those, each record once in all.
TEST_F(Uploader, AQuitOnAFullDiskHoldsEachFileUntilThereIsRoomAndTheNextStartSendsTheRestOnce) {
    if (Testing::ProcessRole() == "restarted") {
        SendTheCache();
        EXPECT_THAT(DeliveredSids(), ElementsAre(4, 5));
        return;
    }
    Server().Inject(StreamRoute, {.Stall = true}, 3);
    KinesisAnalytics::Init(false);
    for (int sid = 1; sid <= 5; ++sid) {
        Trace(sid);
    }
    ASSERT_TRUE(Server().WaitForRequests(StreamRoute, 3));
    {
        const Testing::NoSpace full;
        Engine::Application::Shutdown();
    }
    EXPECT_THAT(Errors(), Contains(HasSubstr("its file is written once the disk has room")).Times(5));
    EXPECT_THAT(Errors(), Not(Contains(HasSubstr("dropped"))));
    EXPECT_THAT(Files(), IsEmpty());
    Server().Release();
    ASSERT_TRUE(StepUntil([] { return !KinesisAnalytics::Sending(); }));
    EXPECT_THAT(DeliveredSids(), ElementsAre(1, 2, 3));
    ASSERT_TRUE(StepUntil([] { return Files().size() == 2; })) << testing::PrintToString(Files());
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
    EXPECT_THAT(Files(), IsEmpty());
}

TEST_F(Uploader, ARefusedRecordIsSentFourTimesAndKeepsItsFile) {
    Server().Inject(StreamRoute, {.Status = 400}, Always);
    KinesisAnalytics::Init(false);
    Trace(1);
    ASSERT_TRUE(TickUntil([this] { return Server().Requests(StreamRoute).size() == 4; }));
    EXPECT_FALSE(TickUntil([this] { return Server().Requests(StreamRoute).size() > 4; }, 5));
    EXPECT_THAT(Files(), SizeIs(1));
}

TEST_F(Uploader, TheCacheKeepsTheNewest500) {
    for (int id = 1; id <= 510; ++id) {
        PutFile(NameOf(id));
    }
    PutFile("stray.tmp");
    Server().Inject(StreamRoute, {.Status = 400}, Always);
    KinesisAnalytics::Init(false);
    EXPECT_THAT(Files(), testing::AllOf(SizeIs(500), Contains(NameOf(11)), Not(Contains(NameOf(10)))));

    Trace(1);
    ASSERT_TRUE(StepUntil([] { return !Base::File::Exists(Folder() + "/" + NameOf(11)); }));
    EXPECT_THAT(Files(), testing::AllOf(SizeIs(500), Contains(NameOf(12)), Not(Contains(NameOf(11))),
                                        Contains(testing::StartsWith("KinesisRecord_511;"))));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Uploader, AFullQueueEvictsFilesAndThenItsOldest) {
    PutFile(NameOf(1));
    Server().Inject(StreamRoute, {.Stall = true}, 3);
    KinesisAnalytics::Init(false);
    for (int sid = 1; sid <= 505; ++sid) {
        Trace(sid);
    }
    EXPECT_THAT(Files(), IsEmpty());
    ASSERT_TRUE(Server().WaitForRequests(StreamRoute, 3));
    Server().Release();
    ASSERT_TRUE(TickUntil([this] { return DeliveredSids().size() == 4; }));
    EXPECT_THAT(DeliveredSids(), ElementsAre(1, 2, 3, 6));
}

TEST_F(Uploader, IsIdleOnlyOnceNothingWaitsInMemoryOrIsBeingSent) {
    Server().Inject(StreamRoute, {.Stall = true}, 3);
    KinesisAnalytics::Init(false);
    EXPECT_TRUE(KinesisAnalytics::Idle());
    for (int sid = 1; sid <= 4; ++sid) {
        Trace(sid);
    }
    ASSERT_TRUE(Server().WaitForRequests(StreamRoute, 3));
    EXPECT_FALSE(KinesisAnalytics::Idle());
    Server().Release();
    // The fourth waits in memory for a tick after the first three have ended.
    ASSERT_TRUE(TickUntil(KinesisAnalytics::Idle));
    EXPECT_THAT(DeliveredSids(), ElementsAre(1, 2, 3, 4));
}

// A cache that the disk refuses, full or with a file in the folder's way, neither stalls the uploads nor loses a
// record: each one refused waits in memory and is sent again.
TEST_F(Uploader, ARecordThatCannotBeCachedWaitsInMemoryAndIsSentAgain) {
    Base::File::WriteAtomic(Folder(), "in the way");
    ExpectEachRefusedRecordSentAgain();
}

TEST_F(Uploader, ARecordThatFindsTheDiskFullWaitsInMemoryAndIsSentAgain) {
    const Testing::NoSpace full;
    ExpectEachRefusedRecordSentAgain();
}

/// A record's file that is in place, though the disk refused the sync of its folder that followed, waits as any other
/// cached record: it is sent from there once, and its delivery takes the file, so that no later start sends it again.
TEST_F(Uploader, ARecordWhoseFolderRefusedItsSyncIsSentOnceFromItsFileAndLeavesNone) {
    if (Testing::ProcessRole() == "refused") {
        Server().Inject(StreamRoute, {.Status = 400}, 1);
        KinesisAnalytics::Init(false);
        Trace(1);
        EXPECT_TRUE(TickUntil([this] { return DeliveredSids().size() == 1 && KinesisAnalytics::Idle(); }));
        EXPECT_TRUE(TickUntil([] { return Files().empty(); })) << testing::PrintToString(Files());
        EXPECT_THAT(DeliveredSids(), ElementsAre(1));
        EXPECT_THAT(Errors(), Contains(HasSubstr("its folder could not be synced")));
        return;
    }
    // The file layer's sync of the cache folder alone refuses, once, as a full or failing disk may.
    const std::filesystem::path faults = Testing::BuildDir() / "lib" / "libkvn_write_faults.so";
    ASSERT_TRUE(std::filesystem::exists(faults)) << faults << " is not built.";
    const std::string log = (Testing::ScratchDir() / "faults").string();
    EXPECT_EQ(Testing::RunUnprivileged("refused", std::chrono::seconds(300),
                                       {"LD_PRELOAD=" + faults.string(), "KVN_FAULT_ROOT=" + Folder(),
                                        "KVN_FAULT_MATCH=^sync <data>$", "KVN_FAULT_AT=1", "KVN_FAULT_LOG=" + log}),
              0);
    EXPECT_THAT(Base::File::ReadText(log), HasSubstr(" failed"));
}

TEST_F(Uploader, OddAndDamagedFilesAreDeletedOnce) {
    PutFile("KinesisRecord_x.bin");
    PutFile("KinesisRecord_1;k;s;Unknown.bin");
    PutFile("KinesisRecord_2;k;s;UserClick.bin", "\x42\x7F");
    PutFile("KinesisRecord_oops;0001-a.binKinesisRecord_;s;UserClick.bin", "\x10\x01");
    KinesisAnalytics::Init(false);
    ASSERT_TRUE(TickUntil([] { return Files().empty(); }));
    ASSERT_THAT(Analytics().StreamRecords(), SizeIs(1));
    EXPECT_EQ(Analytics().StreamRecords()[0].PartitionKey, "0001-a.binKinesisRecord_");
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Delete this file KinesisRecord_x.bin"),
                                      HasSubstr("Unknown.bin , be deleted"), HasSubstr("UserClick.bin , be deleted")));
}

TEST_F(Uploader, TheRegionSettingNamesOneRegionOrTwo) {
    const auto config = Settings::ProjectSettings::Get<KinesisConfig>();
    for (const char* region : {"", "a;b;c", "a;b"}) {
        config->Region = region;
        KinesisAnalytics::Init(false);
        Trace(1);
    }
    KinesisAnalytics::Init(false);
    ASSERT_TRUE(Server().WaitForRequests(StreamRoute));
    EXPECT_THAT(Errors(), ElementsAre(testing::AllOf(HasSubstr("Some Param is Null"), Not(HasSubstr(config->PoolId))),
                                      HasSubstr("regs.Length != 2"), HasSubstr("Aready Init?")));
    const auto requests = Server().Requests(StreamRoute);
    ASSERT_THAT(requests, SizeIs(1));
    EXPECT_EQ(requests[0].Header("X-Identity-Region") + requests[0].Header("X-Stream-Region"), "ab");
}

TEST_F(Uploader, TheLogServiceGetsTheTextFormAfterARetry) {
    Server().Inject(DevServer::Analytics::LogRoute, {.Status = 500});
    SLSAnalytics::Init(false);
    SLSAnalytics::TraceEvent("user?click", "body", Click(9));
    const auto cached = [] { return Files(SLSConfig::CachedDataDir()); };
    ASSERT_TRUE(StepUntil([&] { return !cached().empty(); }));
    EXPECT_THAT(cached(), ElementsAre("SLSRecord_1;user?click;body;UserClick.bin"));
    Tick();
    ASSERT_TRUE(StepUntil([&] { return cached().empty(); }));

    EXPECT_EQ(Server().Requests(DevServer::Analytics::LogRoute).back().Target,
              "/logstores/user%3Fclick/track?APIVersion=0.6.0" + dynamic_cast<UserClick&>(*Click(9)).ToString());
    const auto records = Analytics().LogRecords();
    ASSERT_THAT(records, SizeIs(1));
    EXPECT_EQ(records[0].Logstore, "user?click");
    EXPECT_EQ(records[0].Fields.at("ControlId"), "a&b");
}

TEST_F(Uploader, TheLogServiceTakesNothingWhileDisabledOrUnderAnUnsafeName) {
    const auto config = Settings::ProjectSettings::Get<SLSConfig>();
    config->enabled = false;
    SLSAnalytics::Init(false);
    SLSAnalytics::TraceEvent("user_click", "body", Click(1));
    config->enabled = true;
    SLSAnalytics::Init(false);
    for (const std::string& name :
         {std::string("a/b"), std::string("a;b"), std::string("a\0b", 3), std::string("..")}) {
        SLSAnalytics::TraceEvent(name, "body", Click(1));
        SLSAnalytics::TraceEvent("user_click", name, Click(1));
    }
    EXPECT_THAT(Errors(), SizeIs(8));
    EXPECT_FALSE(Engine::Preferences::HasKey("SLSRecordId"));
}

} // namespace
} // namespace KVN
