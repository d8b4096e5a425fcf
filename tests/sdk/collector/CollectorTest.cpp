/*
 * Drives the SDK's collector side against a local test server: request signatures, batched key
 * steps, day log uploads, single reports, and HTTP statistics that are cached in a file per run
 * and uploaded later. Each test arranges switches, injected answers or files, triggers the SDK,
 * then compares what reached the server with what stayed on disk. Discover comes before the steps
 * that need the services, and tests that expect nothing more to arrive call Settle first, so that
 * a late request would still be seen. The statistics tests share one pattern: the run's own file
 * is copied under lower numbers to stand for the files of earlier runs.
 */
#include "base/async/Threads.h"
#include "base/codec/Compression.h"
#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/collector/CollectorServerUtil.h"
#include "sdk/core/collector/HttpStatsManager.h"
#include "sdk/core/collector/NetStats.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/manager/Lifecycle.h"
#include "support/main/NoSpace.h"
#include "support/main/PoolHeld.h"
#include "support/main/Process.h"
#include "support/sdk/OnlineSdkTest.h"

#include <filesystem>
#include <functional>

namespace {

using namespace NYX;
using Collector = Testing::OnlineSdkTest;

TEST_F(Collector, SignsValuesInDictionaryOrder) {
    // The expected text "1,325body" splits into a = "1,3" (repeated keys are joined by a comma,
    // and %33 is decoded to 3), B = "2", c = "5" (the form's value replaces the query's 9), then
    // the body. B falls between a and c, so case is ignored in the ordering; a byte-wise order
    // would put B first.
    const TextMap form{{"c", "5"}};
    EXPECT_EQ(CollectorServerUtil::GenerateReqSign("http://h/p?B=2&a=1&c=9&a=%33", &form, "body"),
              Base::Md5Hex(std::string("1,325body") + LogSecretKey));
}

TEST_F(Collector, TakesEachKeyStepOnceDespiteARefusal) {
    Services().SetSwitch("enable_batchlog", "TRUE");
    Discover();
    Server().Inject("*/batchupload", {.Status = 503});
    for (int i = 0; i < 7; ++i) {
        UploadLogUtil::Instance().UploadKeyLogs(std::to_string(i), R"({"jwt":"s3cr3t"})");
    }
    ASSERT_TRUE(StepUntil([&] { return Services().KeySteps().size() >= 7; }, 120, 0.05));
    const Base::ValueList steps = Services().KeySteps();
    // Each index must match its own action, so a step that was lost, repeated after the refusal or
    // sent out of order fails here.
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i]["action"].AsText(), std::to_string(i));
        // The token was given in clear text, and its value must be masked by the time it reaches
        // the server.
        EXPECT_EQ(steps[i]["message"].AsText(), R"({"jwt":"******"})");
    }
    // The count includes refused requests, so the seven steps travel in batches rather than in one
    // request each.
    EXPECT_EQ(Server().Requests("*/batchupload").size(), 3u);
}

// A batch asked for as the game goes to the background waits for a pool thread, and the quit may come first: the job
// then finds its run ended, reads nothing that the quit freed and sends nothing for the run that is gone.
TEST_F(Collector, ABatchWhoseJobRunsAfterAQuitSendsNothingOfTheEndedRun) {
    Services().SetSwitch("enable_batchlog", "TRUE");
    Discover();
    // One step short of MaxUploadLOGCount, so the count alone does not start a batch and the steps
    // are still waiting when the background is entered.
    for (size_t i = 0; i + 1 < UploadLogUtil::MaxUploadLOGCount; ++i) {
        UploadLogUtil::Instance().UploadKeyLogs(std::to_string(i), "waits");
    }
    ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(30)));
    ASSERT_TRUE(Server().Requests("*/batchupload").empty());

    // Every pool thread is taken, so the batch's job waits for one.
    Testing::PoolHeld pool;
    // Without this the job could find a free thread and run before the quit, and the test would
    // pass without reaching its case.
    ASSERT_TRUE(pool.AllTaken());
    UploadLogUtil::Instance().OnBackgroundChanged({});
    QuitAndEndTheProcess();
    // The job gets a thread only now, after the quit. Waiting for the pool to go idle then makes
    // sure it has run before the absence of requests is checked.
    pool.Release();
    ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(30)));
    Settle();
    EXPECT_TRUE(Server().Requests("*/batchupload").empty());
}

TEST_F(Collector, ARequestedDayLogArrivesFreshlyCompressed) {
    EnableLogs();
    NYX_LOG("an early line");
    const std::string before = DayLog();
    const std::string stale = LogCache::Instance().GetCacheZipPath(Base::DateTime::UtcNow());
    // A leftover archive lies where today's compressed log is written. Had the upload reused it,
    // the served content would not start with the early line.
    Base::File::WriteAtomic(stale, "half written");
    Services().RequestDayLog("7", "20240615");
    Discover();
    ASSERT_TRUE(StepUntil([] { return LogCache::Instance().GetIsUploaded("7"); }));
    // The log keeps growing during discovery, so the served copy is compared by prefix from both
    // sides: it holds at least what was written before the request, and nothing that the present
    // log lacks.
    EXPECT_THAT(Services().DayLog("7"), testing::StartsWith(before));
    EXPECT_THAT(DayLog(), testing::StartsWith(Services().DayLog("7")));
    EXPECT_FALSE(Base::File::Exists(stale));

    const DevServer::Request put = Server().Requests("*/7").at(0);
    // The upload has to carry no Content-Type header at all, not a default one.
    EXPECT_EQ(put.Header("Content-Type"), "");
    // The log mentions the upload_url field, but the address that was actually used must not be
    // found in the files.
    EXPECT_THAT(DayLog(), testing::HasSubstr("upload_url"));
    EXPECT_THAT(FilesContaining(put.Target), testing::IsEmpty());
}

TEST_F(Collector, ADayLogIsServedOnceAndOnlyWithAFileAnAddressAndADate) {
    EnableLogs();
    Server().Serve("/put", DevServer::Response::Text(""));
    const std::string url = Server().Url("/put");
    LogCache& cache = LogCache::Instance();
    // Waits for the whole list to be handled, so the checks after each call need no stepping.
    const auto serve = [](std::vector<UploadLogCacheData> requests) {
        Await(LogUtil::UploadLogCache(std::move(requests)));
    };
    // Counts the logged upload exceptions by their message text; the wording has to match the
    // SDK's line exactly.
    const auto failures = [] {
        return std::ranges::count_if(Messages(Engine::LogType::Log), [](const std::string& line) {
            return Base::Contains(line, "上传本地缓存日志文件发生异常。");
        });
    };

    NYX_LOG("an early line");
    // Three faulty entries come before a sound one: no address, a day without a log file, and a
    // date in the wrong format. Only one exception is logged for the list, and "after" stays
    // unserved although nothing is wrong with it, so a list does not continue past such a failure.
    serve({{"blank", "20240615", ""},
           {"absent", "20240614", url},
           {"unreadable", "2024-06-15", url},
           {"after", "20240615", url}});
    EXPECT_TRUE(Logged("UploadToOss...file to oss url invalid, return"));
    EXPECT_EQ(failures(), 1);
    for (const char* id : {"blank", "absent", "unreadable", "after"}) {
        EXPECT_FALSE(cache.GetIsUploaded(id)) << id;
    }
    EXPECT_TRUE(Server().Requests("/put").empty());

    NYX_LOG("a line still buffered");
    // The same id stands twice in one list, and the second entry must find it already served: one
    // request arrives, not two. The line logged just before has to be in it, so the upload cannot
    // rely on what had already reached the disk.
    serve({{"today", "20240615", url}, {"today", "20240615", url}});
    ASSERT_EQ(Server().Requests("/put").size(), 1u);
    const std::string sent(Base::AsText(
        Base::Inflate(Base::AsBytes(Server().Requests("/put")[0].Body), Base::DeflateFormat::Gzip, 1 << 20)));
    EXPECT_THAT(sent, testing::HasSubstr("a line still buffered"));
    EXPECT_TRUE(cache.GetIsUploaded("today"));
    // The compressed copy is temporary and must be gone once the upload is done.
    EXPECT_FALSE(Base::File::Exists(cache.GetCacheZipPath(Base::DateTime::UtcNow())));
}

TEST_F(Collector, ASingleReportFollowsItsSwitchAndTakesTheMessageFirst) {
    UploadLogUtil& reports = UploadLogUtil::Instance();
    Discover();
    // These two calls come while IsEnableLog is still off. They must be dropped, not queued, or
    // they would arrive once the switch is turned on below.
    reports.UploadCallback("dropped", "1", "m");
    reports.UploadTranslationError("1", "dropped");
    reports.IsEnableLog = true;
    reports.UploadApiInvoke("chat_api_login", "m", "7");
    ASSERT_TRUE(StepUntil([&] { return !Services().Reports().empty(); }));
    // Gives the two dropped reports time to arrive, so that the count of one means something.
    Settle();
    ASSERT_EQ(Services().Reports().size(), 1u);
    const Base::Value report = Services().Reports()[0];
    // The second argument of UploadApiInvoke comes back as msg and the third as code; swapping
    // them would give "m" as the code.
    EXPECT_EQ(report["code"].AsText(), "7");
    EXPECT_EQ(report["msg"].AsText(), "m");
    EXPECT_THAT(report["common_param"].AsText(), testing::HasSubstr(R"("log_type":"UploadApiInvoke")"));
    EXPECT_THAT(report["common_param"].AsText(), testing::Not(testing::HasSubstr("extension_param")));
}

TEST_F(Collector, StatisticsAreWrittenByTheTwentyAndOnEnteringTheBackground) {
    const std::string path = NetStats::CacheHelper::GetCacheFilePath();
    const auto lines = [&] {
        // Each record ends in a newline, so newlines count records; a file not yet written counts
        // as zero.
        return Base::File::Exists(path) ? std::ranges::count(Base::File::ReadBytes(path), '\n') : 0;
    };
    const auto record = [](const std::string& url, int count) {
        // Each request is finished at once with status 0, a failure that still makes a record.
        // Settle lets a write that this triggers finish before the lines are counted.
        while (count-- > 0) {
            HttpStatsManager::CreateStatsRequest(url, "Get", "Auth2").OnFinish(0, "down");
        }
        Settle();
    };
    // The collector's own upload address and a text that is no address leave no record. If these
    // ten counted, the 19 that follow would make 29 and a write would already have happened;
    // instead the file stays empty until the twentieth valid record.
    record("http://h/sdklog/batchupload?a=1", 5);
    record("no address", 5);
    record("http://h/p?token=s3cr3t", 19);
    EXPECT_EQ(lines(), 0);
    record("http://h/p", 1);
    EXPECT_EQ(lines(), 20);
    record("http://h/p", 23);
    EXPECT_EQ(lines(), 20) << "within a second of the last write";
    // Entering the background writes all that waits, at once: the process may be ended there.
    ForegroundChangeTool::OnForegroundChanged(false);
    // The 20 already written plus the 23 that were waiting.
    EXPECT_EQ(lines(), 43);
    ForegroundChangeTool::OnForegroundChanged(true);
    // Two records are far below twenty, so only entering the background can bring the total from
    // 43 to 45.
    record("http://h/p", 2);
    ForegroundChangeTool::OnForegroundChanged(false);
    EXPECT_EQ(lines(), 45);
    // The 19 records with a token in their query were written, but the token itself must not be.
    EXPECT_THAT(FilesContaining("s3cr3t"), testing::IsEmpty());
    // Back in the foreground, as the player comes back, so that what pauses in the background runs again.
    ForegroundChangeTool::OnForegroundChanged(true);
    Settle();
}

// Statistics that a full disk refused are held, read in the file's stead by the next write, and land once there is
// space; a folder in the file's place is set aside.
TEST_F(Collector, StatisticsOnAFullDiskOrOverAFolderAreKeptAndLandOnceThereIsSpace) {
    const std::string path = NetStats::CacheHelper::GetCacheFilePath();
    const auto lines = [&] {
        return Base::File::Exists(path) ? std::ranges::count(Base::File::ReadBytes(path), '\n') : 0;
    };
    const auto record = [](int count) {
        while (count-- > 0) {
            HttpStatsManager::CreateStatsRequest("http://h/p", "Get", "Auth2").OnFinish(0, "down");
        }
        Settle();
    };
    // Puts a folder, with another inside it, at the very path where the statistics file belongs.
    std::filesystem::create_directories(path + "/in");
    {
        const Testing::NoSpace full;
        record(20);
        EXPECT_TRUE(Base::KeptFile::IsHeld(path));
        // Moves past the one-second gap between writes, so that the second twenty are tried too
        // instead of merely waiting.
        AdvanceClock(1.5);
        record(20);
        // Retries that come due while the disk is still full must neither write a part nor drop
        // what is held.
        AdvanceClock(2 * Engine::KeptWrites::RetrySeconds);
        EXPECT_EQ(lines(), 0);
    }
    // The folder is renamed with its content, not deleted.
    EXPECT_TRUE(std::filesystem::is_directory(path + ".damaged/in"));
    // One retry interval after the space is back, both held groups land together: 20 + 20 = 40
    // lines.
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    EXPECT_FALSE(Base::KeptFile::IsHeld(path));
    EXPECT_EQ(lines(), 40);
}

TEST_F(Collector, StatisticsCountAsDeliveredOnlyWhenConfirmed) {
    using DevServer::Response;
    const std::string path = NetStats::CacheHelper::GetCacheFilePath();
    Base::File::WriteAtomic(path, "{}\n");
    // Returns what a caller of Upload observes, in order: the callback's verdict, then whether an
    // exception followed. "no, ends the pass" therefore means that the callback was told of the
    // failure before the exception was thrown.
    const auto send = [&](const std::string& url) {
        std::string heard;
        try {
            Await(
                NetStats::UploadHelper::Upload(path, url, [&](bool delivered) { heard += delivered ? "yes" : "no"; }));
        } catch (const Base::Exception&) {
            heard += ", ends the pass";
        }
        return heard;
    };
    // Delivery needs both a good status and success set to true, so a 500 with a success body is
    // still a "no". An object without the success field, like the dead address below, also throws,
    // while an answer that is not JSON does not.
    const std::pair<Response, std::string> cases[] = {
        {Response::Json(R"({"success":true})"), "yes"},     {Response::Json(R"({"success":false})"), "no"},
        {Response::Json(R"({"success":true})", 500), "no"}, {Response::Text("<html>"), "no"},
        {Response::Json("{}"), "no, ends the pass"},
    };
    for (const auto& [reply, expected] : cases) {
        Server().Serve("/stats", reply);
        EXPECT_EQ(send(Server().Url("/stats")), expected) << reply.Body;
    }
    EXPECT_EQ(send(DeadUrl()), "no, ends the pass");
    EXPECT_EQ(Server().Requests("/stats").at(0).Body, "{}\n");
    EXPECT_EQ(Server().Requests("/stats").at(0).Header("Content-Type"), "");
}

// As a device's user, to whom rights count: statistics whose file, or whose folders up to the data folder, were taken
// from their owner are given back and sent whole.
TEST_F(Collector, StatisticsWhoseFileOrFoldersLostTheirRightsAreStillSent) {
    namespace fs = std::filesystem;
    constexpr std::string_view Lines = "{\"kept\":1}\n";
    const std::string role = Testing::ProcessRole();
    // This test body runs in two processes. In the one started by RunUnprivileged the role is the
    // path of the statistics file; it only uploads that file, and its result reaches the parent as
    // the exit code.
    if (!role.empty()) {
        Server().Serve("/stats", DevServer::Response::Json(R"({"success":true})"));
        bool delivered = false;
        Await(NetStats::UploadHelper::Upload(role, Server().Url("/stats"), [&](bool sent) { delivered = sent; }));
        EXPECT_TRUE(delivered);
        EXPECT_EQ(Server().Requests("/stats").at(0).Body, Lines);
        return;
    }
    const std::string path = NetStats::CacheHelper::GetCacheFilePath();
    const fs::path data = Engine::Application::PersistentDataPath();
    const std::pair<const char*, std::function<void()>> harms[] = {
        {"the file at mode 000", [&] { fs::permissions(path, fs::perms::none); }},
        {"every folder up to the data folder at mode 000",
         [&] {
             // Goes from the file's folder up to and including the data folder. Innermost first
             // matters: once an outer folder has lost its rights, an ordinary user could no longer
             // reach those inside it.
             for (fs::path folder = fs::path(path).parent_path(); folder != data.parent_path();
                  folder = folder.parent_path()) {
                 fs::permissions(folder, fs::perms::none);
             }
         }},
    };
    // The loop above ends only on meeting the data folder's parent. For a path outside the data
    // folder it would climb to the root and stay there, taking rights away on its way.
    ASSERT_TRUE(path.starts_with(data.string() + "/")) << path;
    for (const auto& [what, harm] : harms) {
        SCOPED_TRACE(what);
        Base::File::WriteAtomic(path, Lines);
        harm();
        EXPECT_EQ(Testing::RunUnprivileged(path), 0);
        EXPECT_EQ(Base::File::ReadText(path), Lines);
    }
}

TEST_F(Collector, StatisticsOfEarlierRunsAreSentOrExpired) {
    Discover();
    const std::string own = NetStats::CacheHelper::GetCacheFilePath();
    // Puts the run's own records on disk, since the copies below are made from that file.
    Await(NetStats::CacheHelper::Shared().WriteToFileIfNeed());
    const int64_t start = std::stoll(NetStats::CacheHelper::CurProcessStatsFileName());
    // The names are numbers compared with the run's own. One below is recent, 604800000 below is
    // expired, INT64_MIN makes the plain difference from a positive start overflow, and
    // "stats.json" is no number at all.
    for (const std::string& name : {std::to_string(start - 1), std::to_string(start - 604800000),
                                    std::to_string(INT64_MIN), std::string("stats.json")}) {
        Base::File::Copy(own, GlobalUtil::sHttpStatsPath() + "/" + name);
    }
    HttpStatsManager::UploadFileIfNeed();
    StepFor(181, 1);
    ASSERT_TRUE(StepUntil([] { return Base::Directory::Files(GlobalUtil::sHttpStatsPath()).size() == 1; }));
    EXPECT_TRUE(Base::File::Exists(own));
    const Base::ValueList records = Services().Statistics();
    // All four copies are gone from the folder, yet only two records arrive, so some copies were
    // removed without being sent.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["service"].AsText(), "name");
    EXPECT_EQ(records[0]["result"].AsText(), "Succeed");
}

/// The quit comes while the run's upload pass waits for the answer to its first file, and the next run's pass lists the
/// folder before that answer comes: the ended pass sends no further file, the next one leaves alone the file being
/// sent, and each file's records reach the collector once.
TEST_F(Collector, StatisticsOfEarlierRunsAreEachSentOnceByThePassOfARunThatEndsAndThatOfTheNext) {
    constexpr const char* Route = "*/sdkstats/req";
    Discover();
    const std::string own = NetStats::CacheHelper::GetCacheFilePath();
    Await(NetStats::CacheHelper::Shared().WriteToFileIfNeed());
    const size_t lines = Base::Split(Base::File::ReadText(own), '\n', Base::SplitOptions::RemoveEmpty).size();
    // With no records in the file, the final comparison would hold as 0 == 0 and prove nothing.
    ASSERT_GT(lines, 0u);
    const int64_t start = std::stoll(NetStats::CacheHelper::CurProcessStatsFileName());
    for (const int64_t written : {start - 2, start - 1}) {
        Base::File::Copy(own, GlobalUtil::sHttpStatsPath() + "/" + std::to_string(written));
    }
    const auto files = [] { return Base::Directory::Files(GlobalUtil::sHttpStatsPath()).size(); };

    // Only the first request is held back; the second file's request is answered normally.
    Server().Inject(Route, {.Stall = true}, 1);
    HttpStatsManager::UploadFileIfNeed();
    StepFor(181, 1);
    ASSERT_TRUE(Server().WaitForRequests(Route, 1));
    QuitAndEndTheProcess();
    Discover();
    HttpStatsManager::UploadFileIfNeed();
    StepFor(181, 1);
    // The second request has to arrive while the first is still unanswered. Releasing earlier
    // would let the first file finish, and the next run's pass would never meet a file in transit.
    ASSERT_TRUE(StepUntil([&] { return Server().Requests(Route).size() >= 2; }));
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return files() == 1; }));
    Settle();
    EXPECT_TRUE(Base::File::Exists(own));
    EXPECT_EQ(Server().Requests(Route).size(), 2u);
    // Two copies of the same content give twice its records; a file sent by both passes would give
    // more.
    EXPECT_EQ(Services().Statistics().size(), 2 * lines);
}

} // namespace

/// The settings change while the pass waits for the answer to its first file: the file after it is still signed with
/// the key the pass took as it began, on the main thread, not with what the pool would read when it gets there.
TEST_F(Collector, StatisticsOfAPassAreSignedWithTheKeyTakenAsItBegan) {
    constexpr const char* Route = "*/sdkstats/req";
    Discover();
    const std::string own = NetStats::CacheHelper::GetCacheFilePath();
    Await(NetStats::CacheHelper::Shared().WriteToFileIfNeed());
    const int64_t start = std::stoll(NetStats::CacheHelper::CurProcessStatsFileName());
    for (const int64_t written : {start - 2, start - 1}) {
        Base::File::Copy(own, GlobalUtil::sHttpStatsPath() + "/" + std::to_string(written));
    }
    Server().Inject(Route, {.Stall = true}, 1);
    HttpStatsManager::UploadFileIfNeed();
    StepFor(181, 1);
    ASSERT_TRUE(Server().WaitForRequests(Route, 1));
    SDKSettings::Instance()->LogSecretKey = "a-later-key";
    // Confirms that a fresh read gives the new key by now; otherwise the signature check could not
    // tell the two keys apart.
    ASSERT_EQ(GlobalUtil::sLogSecretKey(), "a-later-key");
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return Server().Requests(Route).size() == 2; }));
    // The first request was signed before the change and the second after it, and both must match
    // the earlier key.
    for (const auto& request : Server().Requests(Route)) {
        const std::string clientId = request.Field("client_id");
        EXPECT_FALSE(clientId.empty());
        EXPECT_EQ(request.Field("sign"), Base::Md5Hex(clientId + request.Field("nonce") + LogSecretKey));
    }
}
