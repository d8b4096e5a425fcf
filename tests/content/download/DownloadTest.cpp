/*
 * Runs bundle downloads against a local server that misbehaves on demand, first one request at a
 * time and then through the batch downloader. In a single download the body goes to a partial file
 * beside the entry's data file, is checked, and only then takes the data file's place and counts
 * as cached. The tests inject a fault before the request that is to meet it, step until the
 * request ends, then compare the files, the cache index and the requests that the server saw. The
 * Range header of the last request tells how much of a partial file was kept.
 */
#include "base/io/File.h"
#include "content/cache/CacheWatcher.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/cache/EngineCacheMigrator.h"
#include "content/download/DownloadBufferPool.h"
#include "content/download/DownloadHandlerFileRange.h"
#include "content/download/DownloadUtil.h"
#include "content/download/WebRequestAssetBundle.h"
#include "core/routines/CoroutineMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/assets/BundleCache.h"
#include "resources/bundles/BundleDownloader.h"
#include "resources/bundles/ResourceSettings.h"
#include "support/content/ContentTest.h"
#include "support/main/Process.h"

#include <csignal>
#include <random>

namespace {

using namespace KVN::ResourceManagement;
using DevServer::Fault;
using DevServer::Server;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using RequestPtr = std::shared_ptr<WebRequest>;
namespace File = Base::File;

// Length of the partial files that the tests leave behind; a request that resumes one asks for
// "bytes=1000-".
constexpr size_t Cut = 1000;

class Download : public Testing::ContentTest {
protected:
    Download() {
        std::string noise(20000, 0);
        // The fixed seed gives each process the same bundle, which lets one process resume what
        // another began. Random bytes hardly compress, so the body stays longer than the offsets
        // used below, such as the flipped byte 5000.
        std::ranges::generate(noise, [random = std::minstd_rand(1)]() mutable { return static_cast<char>(random()); });
        Publish(1, {{"a.ab", {{"Assets/a.bytes", noise}}}});
    }

    void SetUp() override {
        ContentTest::SetUp();
        // A failed base set-up does not stop this function by itself; going on would only bury the
        // first error under others.
        if (HasFailure()) {
            return;
        }
        // With one folder each hash falls to index 0, the default cache.
        EngineCacheMgr::Init(1);
        Await(CacheWatcher::Start());
    }

    const std::string& Hash() const { return HashOf("a.ab"); }
    std::string Body() const { return std::string(Base::AsText(BytesOf("a.ab"))); }
    std::string Url() { return Cdn().Url(CdnPathOf("a.ab")); }
    std::string DataFile() const { return EngineCacheMgr::GetCacheFilePath(Hash()); }
    std::string PartialFile() const { return DownloadUtil::GetTmpPath(DataFile()); }
    static std::string Read(const std::string& path) { return std::string(Base::AsText(File::ReadBytes(path))); }
    // Needs at least one request on record, as back() of an empty list is undefined.
    std::string LastRange() { return Cdn().Requests().back().Header("Range"); }

    // Starts the request and returns without stepping, so a caller can still add listeners or
    // cancel. A crc of 0 turns the checksum off, and load says whether the bundle is also to be
    // loaded once it is cached.
    RequestPtr Send(const std::string& url, uint32_t crc, bool load = false) {
        const RequestPtr request =
            WebRequestAssetBundle::GetAssetBundle(url, Hash(), crc, load, RecordOf("a.ab").MaxLength());
        request->SendWebRequest();
        return request;
    }
    RequestPtr Send(bool load = false) { return Send(Url(), RecordOf("a.ab").bundleCrc, load); }

    // If the request never ends, the expectation fails and the result as it stands is returned, so
    // the caller's own checks still run.
    static RetrieveResult Finish(const RequestPtr& request) {
        EXPECT_TRUE(StepUntil([&] { return request->IsDone(); }));
        return request->Result;
    }

    /// A request whose transfer has stuck after the first bytes.
    RequestPtr SendAndStall() {
        // The server holds the connection open after 1000 bytes until Release is called. Waiting
        // for exactly that many on disk makes the range of a later resume predictable.
        Cdn().Inject("*", {.StallAfter = Cut});
        const RequestPtr request = Send();
        EXPECT_TRUE(
            StepUntil([&] { return request->Progress() > 0 && DownloadUtil::GetTempFileSize(DataFile()) == Cut; }));
        return request;
    }

    // The watcher's index, the engine's cache and the disk each keep their own view of an entry,
    // so all three have to agree. The bodies are compared inside EXPECT_TRUE, which keeps some
    // 20,000 bytes of noise out of a failure message.
    void ExpectCached() const {
        EXPECT_TRUE(CacheWatcher::IsVersionCached(Hash()));
        EXPECT_TRUE(Engine::BundleCache::IsVersionCached(HashPrefix(Hash()), RecordOf("a.ab").bundleHash128()));
        EXPECT_TRUE(Read(DataFile()) == Body());
        EXPECT_FALSE(File::Exists(PartialFile()));
    }

    // Says nothing of the partial file, which a failed transfer may rightly leave for the next
    // one.
    void ExpectNotCached() const {
        EXPECT_FALSE(CacheWatcher::IsVersionCached(Hash()));
        EXPECT_FALSE(File::Exists(DataFile()));
    }

    // Clears the index as well as the disk, partial file included. With only the folder deleted,
    // the index would go on calling the entry cached.
    void Forget() const {
        CacheWatcher::RemoveCached(Hash());
        Base::Directory::Delete(EngineCacheMgr::GetCacheDirectory(Hash()));
    }
};

// Takes the operation by value, so that it lives in the coroutine's frame for as long as the wait
// lasts.
Base::Task<ErrorCode> Outcome(WebRequestAsyncOperation operation) {
    const RequestPtr request = co_await operation;
    co_return request->Result.Code;
}

TEST_F(Download, ResumesAfterTheProcessIsKilled) {
    if (Testing::ProcessRole() == "killed") {
        const RequestPtr request = SendAndStall();
        // Ends the child on the spot: no destructor runs, so nothing can tidy up or complete the
        // partial file.
        std::raise(SIGKILL);
    }
    ASSERT_EQ(Testing::RunInNewProcess("killed"), 128 + SIGKILL);
    // SetUp scanned the cache before the child wrote to it, so the index has to be built again to
    // take in what the child left.
    CacheWatcher::Release();
    Await(CacheWatcher::Start());
    ExpectNotCached();

    std::vector<float> progress;
    const RequestPtr request = Send();
    request->onProgress.Add([&](float share) { progress.push_back(share); });
    EXPECT_EQ(Finish(request).Code, ErrorCode::Success);
    EXPECT_EQ(LastRange(), "bytes=1000-");
    EXPECT_EQ(request->Size(), std::ssize(Body()));
    // The kept bytes count from the first report on: progress starts at 1000 out of the whole
    // body, not at 0, and Size() is the whole length rather than the part still to come.
    EXPECT_FLOAT_EQ(progress.front(), float{Cut} / static_cast<float>(Body().size()));
    EXPECT_EQ(progress.back(), 1);
    ExpectCached();
    EXPECT_THAT(Errors(), IsEmpty());
}

// All but the flipped byte run without a CRC, so that it cannot cover for the transfer's own checks.
TEST_F(Download, NoMisbehavingServerLeavesABadFileCached) {
    const std::string start = Body().substr(0, Cut);
    // Each case puts Partial in place, lets the server answer with Served and expects Expected.
    // NextRange is null where the download succeeds; elsewhere it is what the following request
    // must ask for. It shows what became of the partial file: "dropped" adds 500 bytes to the 1000
    // and resumes at 1500, a 503 or 204 leaves the 1000 alone, and "bytes=0-" means that the file
    // was thrown away.
    const struct {
        const char* Name;
        std::string Partial;
        Fault Served;
        ErrorCode Expected;
        const char* NextRange;
    } cases[] = {
        {"range ignored", start, {.IgnoreRange = true}, ErrorCode::Success, nullptr},
        {"no length", start, {.OmitLength = true}, ErrorCode::Success, nullptr},
        {"416, all there", Body(), {}, ErrorCode::Success, nullptr},
        {"503 page", start, {.Status = 503}, ErrorCode::Unknown, "bytes=1000-"},
        {"204", start, {.Status = 204}, ErrorCode::Unknown, "bytes=1000-"},
        {"416, nothing there", "", {.Status = 416}, ErrorCode::Unknown, "bytes=0-"},
        {"416, too little", start, {.Status = 416}, ErrorCode::Unknown, "bytes=0-"},
        {"416, too much", Body() + "x", {}, ErrorCode::Unknown, "bytes=0-"},
        {"dropped", start, {.DropAfter = 500}, ErrorCode::Unknown, "bytes=1500-"},
        {"range from the start", start, {.RangeFromStart = true}, ErrorCode::Unknown, "bytes=0-"},
        {"flipped byte", start, {.FlipByte = 5000}, ErrorCode::DataProcessFailed, "bytes=0-"},
    };
    // A request may be waited for in one blocking call or stepped to its end, and both ways must
    // come to the same result.
    for (const bool blocking : {false, true}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(std::string(test.Name) + (blocking ? ", blocking" : ""));
            Forget();
            WriteFile(PartialFile(), test.Partial);
            Cdn().Inject("*", test.Served);
            const RequestPtr request = Send(Url(), test.Served.FlipByte ? RecordOf("a.ab").bundleCrc : 0);
            if (blocking) {
                request->WaitForComplete();
            }
            EXPECT_EQ(Finish(request).Code, test.Expected);
            if (test.NextRange) {
                EXPECT_NE(request->Result.Error, "");
                ExpectNotCached();
                // The failed request is still held, and with it the task.
                EXPECT_EQ(Finish(Send()).Code, ErrorCode::Success);
                EXPECT_EQ(LastRange(), test.NextRange);
                // The later success must not rewrite the result of the request that failed.
                EXPECT_EQ(request->Result.Code, test.Expected);
            }
            ExpectCached();
        }
    }
}

// No total time limit: a transfer fails only once nothing at all, not even the headers' end, has come for the stall
// time; what came is kept for the next request to resume.
TEST_F(Download, AStalledTransferFailsAfterTheStallTimeAndTheNextResumesIt) {
    const double stall = static_cast<double>(ResourceSettings::DownloadStallTimeout().count());
    ASSERT_EQ(stall, 30);
    for (const int64_t sent : {int64_t{0}, int64_t{Cut}}) {
        SCOPED_TRACE(sent);
        Forget();
        Cdn().Inject("*", {.StallAfter = static_cast<uint64_t>(sent)});
        const RequestPtr request = Send();
        // In the round with nothing sent, the size of the partial file cannot show that the
        // transfer has begun; Size() above 0 does.
        ASSERT_TRUE(
            StepUntil([&] { return request->Size() > 0 && DownloadUtil::GetTempFileSize(DataFile()) == sent; }));
        // Stops at 29 seconds, one short of the limit, to show that the request does not fail
        // early; Finish then steps through the rest.
        StepFor(stall - 1, 0.5);
        EXPECT_FALSE(request->IsDone());
        EXPECT_EQ(Finish(request).Code, ErrorCode::Unknown);
        EXPECT_THAT(request->Result.Error, HasSubstr("No byte arrived for 30 s"));
        EXPECT_EQ(DownloadUtil::GetTempFileSize(DataFile()), sent);
        Cdn().Release();

        EXPECT_EQ(Finish(Send()).Code, ErrorCode::Success);
        EXPECT_EQ(LastRange(), fmt::format("bytes={}-", sent));
        ExpectCached();
    }
}

// With no earlier partial file there is nothing to keep, and the body of the error page must not
// be stored as if it were the bundle's. The rescan matters because a leftover partial file would
// make Contains true.
TEST_F(Download, AnErrorPageLeavesNoPartialFileOfANewEntry) {
    for (const int status : {404, 503}) {
        SCOPED_TRACE(status);
        Forget();
        Cdn().Inject("*", {.Status = status});
        EXPECT_EQ(Finish(Send()).Code, ErrorCode::Unknown);
        EXPECT_FALSE(File::Exists(PartialFile()));
        CacheWatcher::Release();
        Await(CacheWatcher::Start());
        EXPECT_FALSE(CacheWatcher::Contains(Hash()));
    }
}

TEST_F(Download, AFileWithTheWrongCrcIsNeverPutInPlace) {
    Cdn().Inject("*", {.FlipByte = 5000});
    const RequestPtr request = Send();
    bool published = false;
    // Looks for the data file at each report, since a bad file put in place and removed again
    // would not show once the request has ended.
    request->onProgress.Add([&](float) { published = published || File::Exists(DataFile()); });
    EXPECT_EQ(Finish(request).Code, ErrorCode::DataProcessFailed);
    EXPECT_THAT(request->Result.Error, HasSubstr("CRC Mismatch"));
    EXPECT_FALSE(published);
    EXPECT_FALSE(File::Exists(PartialFile()));
    ExpectNotCached();
}

TEST_F(Download, AShortRangeIsKeptButNotTakenForTheFile) {
    // Answers with 4 bytes of 10. The response itself is complete and the checksum is off, so only
    // the total in Content-Range shows that the rest is missing.
    Cdn().Serve("/short", {.Status = 206, .Headers = {{"Content-Range", "bytes 0-3/10"}}, .Body = "abcd"});
    EXPECT_EQ(Finish(Send(Cdn().Url("/short"), 0)).Code, ErrorCode::Unknown);
    ExpectNotCached();
}

// A write that the device refuses for want of room is told apart from the network.
TEST_F(Download, AWriteThatTheDeviceRefusesIsReportedAsSuch) {
    Forget();
    Base::Directory::CreateParent(PartialFile());
    // On Linux each write to /dev/full fails for lack of space. The link needs its parent folder,
    // which Forget has just deleted.
    std::filesystem::create_symlink("/dev/full", PartialFile());
    EXPECT_EQ(Finish(Send()).Code, ErrorCode::DiskFull);
    ExpectNotCached();
    // Removes the link itself and not the device it points to.
    std::filesystem::remove(PartialFile());
}

// The partial file lies in the cache: a folder in its place, or a link to a folder elsewhere, would refuse every try
// of the download for good. It is cleared and the download lands; what a link led to is kept.
TEST_F(Download, AFolderInPlaceOfThePartialFileIsClearedAndTheDownloadLands) {
    const std::string elsewhere = Testing::ScratchDir() / "elsewhere";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to a folder elsewhere" : "a folder");
        Forget();
        Base::Directory::Create(elsewhere);
        // Witness for the link case: clearing has to remove the link without following it, or this
        // file would go too.
        Base::File::WriteAtomic(elsewhere + "/kept", std::string_view("kept"));
        if (link) {
            Base::Directory::CreateParent(PartialFile());
            std::filesystem::create_symlink(elsewhere, PartialFile());
        } else {
            Base::Directory::Create(PartialFile() + "/inside");
        }
        EXPECT_EQ(Finish(Send()).Code, ErrorCode::Success);
        ExpectCached();
        EXPECT_EQ(Base::File::ReadText(elsewhere + "/kept"), "kept");
    }
}

// A server that answers with far more than the record says fills no disk: the announced length is refused before a byte
// is written, a body without one at the latest once it passes the record, and the next transfer still gets the bundle.
TEST_F(Download, ABodyLongerThanItsRecordIsRefusedBeforeItFillsTheDisk) {
    // 64 MiB, far beyond the limit of the record, so a transfer that ignored the limit would show
    // in the size of the partial file.
    constexpr uint64_t Huge = 64ULL << 20;
    const uint64_t limit = RecordOf("a.ab").MaxLength();
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "chunked");
        Forget();
        Cdn().Inject("*", {.OmitLength = !announced, .Flood = Huge});
        const RequestPtr request = Send();
        EXPECT_NE(Finish(request).Code, ErrorCode::Success);
        // A body without its length is refused for that too, whichever comes first.
        if (announced) {
            EXPECT_THAT(request->Result.Error, HasSubstr(fmt::format("more than the {} that it may hold", limit)));
        }
        EXPECT_LE(DownloadUtil::GetTempFileSize(DataFile()), static_cast<int64_t>(limit));
        ExpectNotCached();
        EXPECT_EQ(Finish(Send()).Code, ErrorCode::Success);
        ExpectCached();
    }
}

TEST_F(Download, ASelfSignedServerIsRefused) {
    const DevServer::Server impostor({.Content = CdnFolder(), .Tls = true});
    // The content is the genuine one and the checksum is off, which leaves the certificate as the
    // only ground for refusal. The handshake fails before a request is sent, hence the empty list
    // below.
    const RetrieveResult result = Finish(Send(impostor.Url(CdnPathOf("a.ab")), 0));
    EXPECT_EQ(result.Code, ErrorCode::Unknown);
    EXPECT_THAT(result.Error, HasSubstr("certificate"));
    EXPECT_THAT(impostor.Requests(), IsEmpty());
    ExpectNotCached();
}

TEST_F(Download, ALocalAddressOrABadHashTouchesNothing) {
    const std::string victim = Testing::ScratchDir() / "victim";
    WriteFile(victim, "mine");
    for (const auto& [url, hash] : {std::pair{victim, Hash()}, {"", Hash()}, {Url(), "../.."}}) {
        // UINT64_MAX sets no limit on the length, so a refusal can only come from the address or
        // the hash.
        const RequestPtr request = WebRequestAssetBundle::GetAssetBundle(url, hash, 1, true, UINT64_MAX);
        // Refused within the call, before a step has run; waiting for it afterwards must simply
        // return.
        EXPECT_TRUE(request->SendWebRequest().isDone());
        request->WaitForComplete();
        EXPECT_EQ(request->Result.Code, ErrorCode::Unknown);
        EXPECT_NE(request->Result.Error, "");
    }
    EXPECT_EQ(Read(victim), "mine");
    // The name that a partial file beside the victim would have.
    EXPECT_FALSE(File::Exists(victim + "_tmp"));
    EXPECT_THAT(Cdn().Requests(), IsEmpty());
}

// The second request joins the transfer that the first began, so disposing the first must not stop
// it. One request at the server serves all four senders, the last two from the finished file.
TEST_F(Download, RequestsShareOneTransferThatOutlivesTheFirst) {
    const RequestPtr first = SendAndStall();
    const RequestPtr second = Send();
    std::vector<std::string> calls;
    first->onComplete.Add([&](const RetrieveResult&) { calls.push_back("first"); });
    second->onComplete.Add([&](const RetrieveResult&) { calls.push_back("complete"); });
    second->onFinished.Add([&] {
        calls.push_back("finished");
        second->Dispose();
    });
    // A request can be sent only once.
    EXPECT_THROW(second->SendWebRequest(), Base::InvalidOperationException);
    first->Dispose();
    // Resuming a disposed request must not bring it back: its listener stays silent and its
    // progress stays below 1.
    first->Resume();
    Cdn().Release();

    EXPECT_EQ(Finish(second).Code, ErrorCode::Success);
    // onFinished runs before onComplete, although it was added later, and disposing the request
    // from within it does not hold back onComplete.
    EXPECT_THAT(calls, ElementsAre("finished", "complete"));
    EXPECT_LT(first->Progress(), 1);
    EXPECT_EQ(second->Progress(), 1);
    EXPECT_EQ(Finish(Send()).Code, ErrorCode::Success);
    // With no checksum to read, a copy that is there already finishes its request within the call.
    const RequestPtr unchecked = Send(Url(), 0);
    EXPECT_TRUE(unchecked->IsDone());
    EXPECT_EQ(unchecked->Result.Code, ErrorCode::Success);
    EXPECT_THAT(Cdn().Requests(), SizeIs(1));
    ExpectCached();
}

TEST_F(Download, PauseAndCancelKeepThePartialFileForWhoeverComesNext) {
    const RequestPtr cancelled = SendAndStall();
    const auto outcome = Outcome(WebRequestAsyncOperation(cancelled));
    cancelled->Cancel();
    // Read without a step in between: Cancel completes the waiting coroutine before it returns.
    // Awaiting a request that has already ended also gives its result at once.
    EXPECT_EQ(outcome.Result(), ErrorCode::UserCancel);
    EXPECT_EQ(Outcome(WebRequestAsyncOperation(cancelled)).Result(), ErrorCode::UserCancel);

    // The transfer may reach the server before the pause takes it back: the first to come is answered with nothing.
    Cdn().Inject("*", {.Stall = true});
    const RequestPtr request = Send();
    request->Pause();
    // Gives a paused transfer time to go on by mistake; the partial file must still hold its 1000
    // bytes.
    Step(5);
    EXPECT_TRUE(request->IsPaused());
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(DownloadUtil::GetTempFileSize(DataFile()), Cut);
    // Counted during the pause, so that growth can only come from the resumed transfer.
    const size_t before = Cdn().Requests().size();
    request->Resume();
    // Once the resumed transfer has reached the server, a release lets it go if it was the one stalled.
    ASSERT_TRUE(StepUntil([&] { return Cdn().Requests().size() > before; }));
    Cdn().Release();
    EXPECT_EQ(Finish(request).Code, ErrorCode::Success);
    EXPECT_EQ(LastRange(), "bytes=1000-");
    ExpectCached();
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Download, ACancelBeforeTheServerAnswersLetsTheNextTransferStart) {
    Cdn().Inject("*", {.Stall = true});
    const RequestPtr silent = Send();
    // Cancels only once the server holds the request, so that what is cancelled is a transfer
    // waiting for its answer.
    ASSERT_TRUE(StepUntil([&] { return !Cdn().Requests().empty(); }));
    silent->Cancel();
    EXPECT_EQ(Finish(Send()).Code, ErrorCode::Success);
    EXPECT_THAT(Cdn().Requests(), SizeIs(2));
    ExpectCached();
}

TEST_F(Download, ARequestDisposedWhileItLoadsLeavesNoBundleLoaded) {
    // Fills the cache first, so that the requests below have only the load left to do.
    Finish(Send());
    // The plain round comes first and shows that a load does leave one bundle, which gives the 0
    // of the second round its meaning.
    for (const bool dispose : {false, true}) {
        const RequestPtr request = Send(true);
        std::optional<RetrieveResult> result;
        request->onComplete.Add([&](const RetrieveResult& ended) { result = ended; });
        if (dispose) {
            request->Dispose();
        }
        ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->Code, dispose ? ErrorCode::UserCancel : ErrorCode::Success);
        EXPECT_THAT(Engine::AllObjectsOfType<Engine::AssetBundle>(), SizeIs(dispose ? 0 : 1));
        if (const auto bundle = WebRequestHandlerAssetBundle::GetContent(request)) {
            // Without this the bundle of the first round would be counted in the second.
            bundle->Unload(true);
        }
    }
}

// Both requests have the same hash and so the same partial file, which two transfers must not
// write at once. The second waits, then finds the entry in place and never asks its own server.
TEST_F(Download, TwoAddressesForOneFileTakeTurns) {
    const DevServer::Server mirror({.Content = CdnFolder()});
    const RequestPtr first = SendAndStall();
    const RequestPtr second = Send(mirror.Url(CdnPathOf("a.ab")), 0);
    // Gives the second request every chance to start too early before the first is let go.
    ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::minutes(1)));
    Step(10);
    Cdn().Release();
    EXPECT_EQ(Finish(second).Code, ErrorCode::Success);
    EXPECT_EQ(first->Result.Code, ErrorCode::Success);
    EXPECT_THAT(mirror.Requests(), IsEmpty());
    ExpectCached();
}

TEST_F(Download, ABlockingLoadKeepsItsBundleAndACancelledOneHasNone) {
    const RequestPtr blocking = Send(true);
    blocking->WaitForComplete();
    const auto bundle = WebRequestHandlerAssetBundle::GetContent(blocking);
    blocking->Dispose();
    // Steps on after the dispose, so that a delayed unload would be noticed: a bundle already
    // handed out belongs to its taker.
    Step(3);
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->Contains("Assets/a.bytes"));

    const RequestPtr cancelled = Send(true);
    std::optional<RetrieveResult> result;
    cancelled->onComplete.Add([&](const RetrieveResult& ended) { result = ended; });
    cancelled->Cancel();
    ASSERT_TRUE(StepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, (RetrieveResult{Url(), "User Cancelled", ErrorCode::UserCancel}));
    EXPECT_FALSE(WebRequestHandlerAssetBundle::GetContent(cancelled));
}

TEST_F(Download, AnEntryThatLostAFileRecovers) {
    Finish(Send());
    // Losing only the info file must not cost a download: the next request still loads the bundle,
    // and the server has seen one request in all.
    File::Delete(DownloadUtil::GetCacheFileInfoPath(Url(), Hash()));
    EXPECT_EQ(Finish(Send(true)).Code, ErrorCode::Success);
    EXPECT_THAT(Cdn().Requests(), SizeIs(1));

    // The index still knows the entry, so the loss comes to light only when the file is needed,
    // and the bundle is fetched again.
    File::Delete(DataFile());
    EXPECT_EQ(Finish(Send(true)).Code, ErrorCode::Success);
    EXPECT_EQ(Engine::Preferences::GetInt(EngineCacheMigrator::CacheCountKey, 1), 10);
    ExpectCached();
}

TEST_F(Download, ARequestMadeFromTheLastProgressReportLeavesTheEntryWhole) {
    const RequestPtr first = Send();
    RequestPtr second;
    bool asked = false;
    first->onProgress.Add([&](float) {
        // The order of the two tests matters: asked is set only once the data file is in place, so
        // earlier reports do not use up the single try. That moment lies between putting the file
        // in place and the end of the first request.
        if (File::Exists(DataFile()) && !std::exchange(asked, true)) {
            second = Send();
        }
    });
    EXPECT_EQ(Finish(first).Code, ErrorCode::Success);
    // Fails if no report came while the data file was already there, since the test would then
    // have shown nothing.
    ASSERT_TRUE(second);
    EXPECT_EQ(Finish(second).Code, ErrorCode::Success);
    ExpectCached();
}

TEST_F(Download, AnExistingFileIsKeptOnlyOnDemand) {
    const std::string path = Testing::ScratchDir() / "file";
    WriteFile(path, "old");
    // OnDemand has to come first, while the file still reads "old"; Always then replaces it with
    // the body.
    for (const auto behaviour : {RetrieveBehaviour::OnDemand, RetrieveBehaviour::Always}) {
        const RequestPtr request = WebRequest::Get(Url(), path);
        request->SetBehaviour(behaviour);
        EXPECT_EQ(Await(Outcome(request->SendWebRequest())), ErrorCode::Success);
        EXPECT_TRUE(Read(path) == (behaviour == RetrieveBehaviour::Always ? Body() : "old"));
    }
}

TEST_F(Download, TheRangeHandlerAppendsRestartsOrRefuses) {
    const std::string path = Testing::ScratchDir() / "file";
    // With no fault the server honours the range and the body is appended to the 1000 bytes. With
    // the range ignored it sends the whole body, and the file starts over. A 400 leaves the file
    // as it was.
    for (const Fault& fault : {Fault{}, Fault{.IgnoreRange = true}, Fault{.Status = 400}}) {
        WriteFile(path, Body().substr(0, Cut));
        Cdn().Inject("*", fault);
        const auto request = Engine::WebRequest::Get(Url());
        // Made after the file is written and before the request is sent, because the length of the
        // file decides the range that is asked for.
        const auto handler = std::make_shared<DownloadHandlerFileRange>(path, *request);
        request->Options().Receiver = handler;
        Await(request->Send());

        EXPECT_EQ(LastRange(), "bytes=1000-");
        EXPECT_TRUE(Read(path) == (fault.Status ? Body().substr(0, Cut) : Body()));
        EXPECT_EQ(handler->GetProgress() == 1, fault.Status == 0);
        EXPECT_EQ(Logged("Receive data error"), fault.Status != 0);
    }
}

TEST_F(Download, APooledBufferIsReusedUntilItsTimeIsUp) {
    const auto buffer = DownloadBufferPool::Get(256);
    DownloadBufferPool::Release(buffer, 1);
    // Buffers are matched by size: a request for 512 must not be given the pooled one of 256.
    EXPECT_NE(DownloadBufferPool::Get(512), buffer);
    EXPECT_EQ(DownloadBufferPool::Get(256), buffer);
    DownloadBufferPool::Release(buffer, 3);
    // Two seconds pass in both rounds: a buffer released for 3 is still there, one released for 1
    // is not.
    StepFor(2);
    EXPECT_EQ(DownloadBufferPool::Get(256), buffer);
    DownloadBufferPool::Release(buffer, 1);
    StepFor(2);
    EXPECT_NE(DownloadBufferPool::Get(256), buffer);
}

TEST_F(Download, TheBatchDownloaderFillsItsSlotsAndRetries) {
    Spawn<KVN::CoroutineMgr>();
    Bundles bundles{{"ui.LogoLoading.prefab.ab", {{"Assets/logo.txt", "logo"}}}};
    for (int i = 0; i < 11; ++i) {
        bundles.push_back({fmt::format("{}.ab", i), {{fmt::format("Assets/{}.txt", i), "text"}}});
    }
    Publish(2, bundles);
    BundleDataMap records;
    for (const auto& bundle : bundles) {
        records.Set(bundle.Name, std::make_shared<BundleData>(RecordOf(bundle.Name)));
    }
    float share = 0;
    const auto downloader =
        std::make_shared<BundleDownloader>(records, [&](float done, float total) { share = done / total; });
    downloader->retryCount = 1;
    // Stalls as many requests as there are slots. With twelve bundles waiting and none finishing,
    // the count must stop at eight.
    Cdn().Inject("*", {.Stall = true}, 8);
    // Two failures use up the first try and the one retry, which is what raises the download
    // error; the next try is answered normally.
    Cdn().Inject(CdnPathOf("10.ab"), {.Status = 503}, 2);

    ASSERT_TRUE(StepUntil([&] { return downloader->MoveNext() && BundleRequests().size() >= 8; }));
    EXPECT_THAT(BundleRequests(), SizeIs(8));
    Cdn().Release();
    ASSERT_TRUE(StepUntil([&] { return downloader->IsDone() || downloader->IsDownloadError(); }));
    EXPECT_THAT(Errors(), SizeIs(2));
    // The error does not end the download: going on after it still brings in the last bundle.
    ASSERT_TRUE(StepUntil([&] { return downloader->IsDone(); }));
    EXPECT_EQ(share, 1);
    EXPECT_TRUE(Engine::BundleCache::IsVersionCached(HashPrefix(HashOf("10.ab")), RecordOf("10.ab").bundleHash128()));
    // The logo bundle is also put in the data folder, under its name without the leading "ui.".
    EXPECT_EQ(File::ReadBytes(Engine::Application::PersistentDataPath() + "/LogoLoading.prefab.ab"),
              BytesOf(bundles[0].Name));
}

/// The batch downloader beside the ordinary requests, over cache folders of which the hashes pick one.
class BatchDownload : public Testing::ContentTest {
protected:
    static constexpr int Folders = 4;

    BatchDownload() {
        Spawn<KVN::CoroutineMgr>();
        for (int i = 0; i < 6; ++i) {
            m_Bundles.push_back(
                {fmt::format("{}.ab", i), {{fmt::format("Assets/{}.txt", i), fmt::format("text {}", i)}}});
        }
        Publish(2, m_Bundles);
        EngineCacheMgr::Init(Folders);
        // The scan waits for the migration, so it is awaited only after Migrate has run.
        const auto scan = CacheWatcher::Start();
        Await(EngineCacheMgr::Migrate());
        Await(scan);
    }

    [[nodiscard]] BundleDataMap Records(const std::function<void(BundleData&)>& change = {}) const {
        BundleDataMap records;
        for (const auto& bundle : m_Bundles) {
            // A copy for each record, so that a change stays out of the published ones.
            auto record = std::make_shared<BundleData>(RecordOf(bundle.Name));
            if (change) {
                change(*record);
            }
            records.Set(bundle.Name, record);
        }
        return records;
    }

    /// Steps it until it is done or has failed as often as it may, and says whether it is done. Once it has failed it
    /// is no longer stepped, so that it starts nothing more.
    static bool Run(const std::shared_ptr<BundleDownloader>& downloader) {
        bool done = false;
        // The error is tested first, and || then skips MoveNext, which could start another
        // transfer. MoveNext returns false at the end, so done becomes true only there.
        EXPECT_TRUE(StepUntil([&] { return downloader->IsDownloadError() || (done = !downloader->MoveNext()); }));
        return done;
    }

    Bundles m_Bundles;
};

TEST_F(BatchDownload, TheNextRequestFindsEachBundleWhereItsHashPutsIt) {
    // If all the hashes fell to index 0, the test would pass even with a downloader that used
    // nothing but the default cache.
    const auto away = std::ranges::count_if(
        m_Bundles, [&](const auto& bundle) { return EngineCacheMgr::GetCacheIndex(HashOf(bundle.Name)) != 0; });
    ASSERT_GT(away, 0) << "some bundle must belong in a folder other than the default one";
    ASSERT_TRUE(Run(std::make_shared<BundleDownloader>(Records())));

    for (const auto& bundle : m_Bundles) {
        SCOPED_TRACE(bundle.Name);
        const std::string& hash = HashOf(bundle.Name);
        EXPECT_TRUE(CacheWatcher::IsVersionCached(hash));
        EXPECT_EQ(File::ReadBytes(EngineCacheMgr::GetCacheFilePath(hash)), BytesOf(bundle.Name));
        const RequestPtr request = WebRequestAssetBundle::GetAssetBundle(Cdn().Url(CdnPathOf(bundle.Name)), hash,
                                                                         RecordOf(bundle.Name).bundleCrc, true,
                                                                         RecordOf(bundle.Name).MaxLength());
        request->SendWebRequest();
        ASSERT_TRUE(StepUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result.Code, ErrorCode::Success);
        const auto loaded = WebRequestHandlerAssetBundle::GetContent(request);
        ASSERT_TRUE(loaded);
        loaded->Unload(true);
    }
    // The batch made one request for each bundle, so the loads above must all have come from the
    // cache.
    EXPECT_THAT(BundleRequests(), SizeIs(m_Bundles.size())) << "one GET for each version";
    EXPECT_THAT(Errors(), IsEmpty());
}

// The record says how long the body may be: a longer one is refused as soon as it is known to be, whether the server
// announces its length or not, and nothing of it is cached.
TEST_F(BatchDownload, ABodyLongerThanItsRecordIsRefused) {
    constexpr uint64_t Huge = 64ULL << 20;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "chunked");
        // Holds for each try until ClearFaults, unlike a fault injected without a count, which is
        // gone after one request.
        Cdn().Inject(CdnPathOf("0.ab"), {.OmitLength = !announced, .Flood = Huge}, Server::Always);
        const auto downloader = std::make_shared<BundleDownloader>(Records());
        EXPECT_FALSE(Run(downloader));
        EXPECT_TRUE(downloader->IsDownloadError());
        const std::string limit = fmt::format("longer than the {} bytes", RecordOf("0.ab").bundleSize);
        // Exactly one error: with retryCount left alone, the first failure ends the run.
        EXPECT_THAT(Errors(), ElementsAre(AllOf(HasSubstr("Failed to download bundle: 0.ab"), HasSubstr(limit))));
        EXPECT_FALSE(CacheWatcher::IsVersionCached(HashOf("0.ab")));
        EXPECT_FALSE(File::Exists(EngineCacheMgr::GetCacheFilePath(HashOf("0.ab"))));
        // The fault and the log would otherwise carry over into the second round, where a single
        // error is expected again.
        Cdn().ClearFaults();
        ClearLog();
    }
}

// A stalled bundle fails like any other, after the stall time, and goes back to the queue.
TEST_F(BatchDownload, AStalledBundleFailsAndIsFetchedAgain) {
    Cdn().Inject(CdnPathOf("0.ab"), {.StallAfter = 0});
    const auto downloader = std::make_shared<BundleDownloader>(Records());
    // Allows a second try, so the one stall is logged but does not become a download error. The
    // server sees two requests for the bundle.
    downloader->retryCount = 1;
    EXPECT_TRUE(Run(downloader));
    EXPECT_FALSE(downloader->IsDownloadError());
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("No byte arrived for 30 s")));
    EXPECT_THAT(Cdn().Requests(CdnPathOf("0.ab")), SizeIs(2));
    EXPECT_TRUE(CacheWatcher::IsVersionCached(HashOf("0.ab")));
    // Lets go of the connection that the server still holds from the stalled try.
    Cdn().Release();
}

} // namespace
