/*
 * Tests how the SDK's code module is updated: the loader asks for the offered version, downloads
 * its archive, checks digest, signature and module, and stores the module beside a version record.
 * A stored module is started by a later process, so two tests run themselves again in a new
 * process under the role "restarted" and share the stored files with it. The tests judge an update
 * by the module's bytes and the stored version, because the returned value alone does not say
 * whether anything was fetched.
 */
#include "base/codec/Zip.h"
#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/services/SdkModule.h"
#include "sdk/core/hotupdate/HotUpdateLoader.h"
#include "support/assets/Assets.h"
#include "support/main/PoolHeld.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"
#include "support/sdk/SdkServicesTest.h"

#include <optional>
#include <random>

namespace NYX {
namespace {

using DevServer::Response;
using DevServer::SdkModuleArchivePath;

class SdkModuleUpdate : public Testing::SdkServicesTest {
protected:
    // The key must be trusted before the first update, since the update checks the module's
    // signature.
    SdkModuleUpdate() { Testing::TrustDevelopmentKey(); }

    /// Has the archive's address serve one entry, with its digest under that header, in that form.
    void ServeArchive(
        Base::ZipEntry entry, const std::string& header = "x-amz-meta-md5",
        std::string (*form)(std::string_view) = [](std::string_view digest) { return std::string(digest); }) {
        // The digest covers the whole archive and not the entry in it, so an altered module packed
        // here still has a matching digest. Call this after OfferSdkModule, which serves an
        // archive at the same address.
        const std::string archive(Base::AsText(Base::WriteZip({std::move(entry)})));
        Server().Serve(SdkModuleArchivePath, {.Headers = {{header, form(Base::Md5Hex(archive))}}, .Body = archive});
    }

    // The switch is set first, so that the discovery already finds updates turned on.
    void DiscoverWithUpdatesOn() {
        Services().SetSwitch("enable_hotupdate", true);
        Discover();
    }
    // True after a stored download, and also when the offered version is the stored one and
    // nothing is fetched. False when updates are off or a step fails.
    bool Update() { return Await(m_Loader.SlientDownloadDll()); }
    bool Entered() { return Logged(Engine::LogType::Log, "The SDK's module has started."); }
    static std::string StoredVersion() {
        const auto record = Await(HotUpdateResVersionManager::GetCurrentResourceVersionAsync());
        return record ? record->Version : "none";
    }

    // The loader is shared by the whole process, so a setting changed on it, such as the size
    // limit, lasts until it is set back.
    HotUpdateLoader& m_Loader = HotUpdateLoader::Instance();
    const std::string m_Path = m_Loader.UpdateDllPath + "/NYX.HotUpdate.dll.bytes";
    const Base::Bytes m_Module = Testing::ReadCodeModule("NYX.HotUpdate.dll.bytes");
};

TEST_F(SdkModuleUpdate, ADownloadedModuleStartsInTheNextProcessEvenWithTheSwitchOff) {
    // The new process runs this same test from the top. The role has to be looked at first, or the
    // child would download and start a further process in turn.
    if (Testing::ProcessRole() == "restarted") {
        ASSERT_TRUE(StartSdk().Success);
        EXPECT_TRUE(StepUntil([&] { return Entered(); }));
        EXPECT_FALSE(Update());
        EXPECT_TRUE(Server().Requests("/sdkhotupdate").empty());
        return;
    }
    Services().SetSwitch("enable_hotupdate", true);
    DevServer::OfferSdkModule(Server(), "2", m_Module);
    ASSERT_TRUE(StartSdk().Success);
    const std::string versionFile = HotUpdateResVersionManager::VersionFilePath();
    // The start can end before the update does, so the test waits for the version file before it
    // reads it.
    ASSERT_TRUE(StepUntil([&] { return Base::File::Exists(versionFile); }));
    EXPECT_EQ(Base::File::ReadText(versionFile), R"({"Version":"2","DownloadUrlEn":null,"DownloadUrlCn":null})");
    EXPECT_EQ(Server().Requests("/sdkhotupdate").at(0).Field("sdk_version"), "6.7.16");
    EXPECT_FALSE(Entered());
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

// Versions are compared for equality, not for order. With "2" stored, an offer of "2" fetches no
// archive, while an offer of "1" is downloaded and stored although it is the lower number.
TEST_F(SdkModuleUpdate, DownloadsAnyVersionButTheStoredOne) {
    DiscoverWithUpdatesOn();
    // Both files are needed for "2" to count as present: with the module gone, the record alone
    // does not keep the loader from downloading it again.
    Await(HotUpdateLoader::WriteAllBytesAsync(m_Path, m_Module));
    Await(HotUpdateResVersionManager::SaveResourceVersionAsync("2"));
    DevServer::OfferSdkModule(Server(), "2", m_Module);
    EXPECT_TRUE(Update());
    EXPECT_TRUE(Server().Requests(SdkModuleArchivePath).empty());

    DevServer::OfferSdkModule(Server(), "1", m_Module);
    // Replaces the offered archive with one whose digest stands under the other accepted header
    // name.
    ServeArchive({"NYX.HotUpdate.dll", m_Module}, "x-oss-meta-md5");
    EXPECT_TRUE(Update());
    EXPECT_EQ(StoredVersion(), "1");
}

// Version "1" is stored first, and then each case spoils one thing in an offer of version "2".
// Whatever goes wrong, the module, the record and the folder must be as they were before.
TEST_F(SdkModuleUpdate, ABadAnswerLeavesTheOldModule) {
    DiscoverWithUpdatesOn();
    DevServer::OfferSdkModule(Server(), "1", m_Module);
    ASSERT_TRUE(Update());
    EnableLogs();

    // One bit in the middle of the module is changed before packing. The archive's digest is
    // computed afterwards and matches, so it is left to the signature to give the forgery away.
    Base::Bytes forged = m_Module;
    forged[forged.size() / 2] ^= 1;
    // Wraps an answer to the version check as a step to run later. The answer is captured by copy,
    // because the argument is gone by the time the loop calls the step.
    const auto check = [&](Response answer) { return [=, this] { Server().Serve("/sdkhotupdate", answer); }; };
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { Server().Inject(SdkModuleArchivePath, {.FlipByte = 100}); }, "MD5 mismatch"},
        {[&] { ServeArchive({"NYX.HotUpdate.dll", m_Module}, "x-amz-meta-md5", Base::ToUpper); }, "MD5 mismatch"},
        {[&] { Server().Inject(SdkModuleArchivePath, {.DropAfter = 100}); }, "Error downloading update"},
        {[&] { Server().Inject(SdkModuleArchivePath, {.Status = 404}); }, "Status code: NotFound"},
        {[&] { ServeArchive({"NYX.HotUpdate.dll", forged}); }, "signature"},
        {[&] { ServeArchive({"NYX.HotUpdate.dll", Testing::ReadCodeModule("Stranger.dll.bytes")}); }, "another module"},
        {[&] { ServeArchive({"NYX.HotUpdate.dll/readme", m_Module}); }, "No files found"},
        {[&] { ServeArchive({"NYX.HotUpdate.dll", m_Module}, "etag"); }, "MD5 header not found"},
        {[&] { m_Loader.MaxDownloadSize = 1000; }, "The download is larger than 1000 bytes."},
        {[&] {
             // With no length announced, the size is not known up front, so the limit has to hold
             // while the bytes arrive.
             m_Loader.MaxDownloadSize = 1000;
             Server().Inject(SdkModuleArchivePath, {.OmitLength = true});
         },
         "The download is larger than 1000 bytes."},
        {check(Response::Text("<html>", 500)), "Update check failed"},
        {check(Response::Text("<html>")), "CheckCanLoadDllSelf error"},
        {check(Response::Json(R"({"Version":[]})")), "CheckCanLoadDllSelf error"},
        {check(Response::Json("")), "not need update"},
        {check(Response::Json(R"({"Version":"2","DownloadUrlCn":"x"})")), "downloadUrl is empty"},
        {check(Response::Json(R"({"Version":"2","DownloadUrlEn":"file://)" + m_Path + "\"}")), "no absolute HTTP URL"},
    };
    // Each round begins with a good offer, the default limit and an empty log. Without clearing
    // the log, the second "MD5 mismatch" could be satisfied by the line of the first.
    for (const auto& [spoil, reason] : cases) {
        SCOPED_TRACE(reason);
        ClearLog();
        DevServer::OfferSdkModule(Server(), "2", m_Module);
        m_Loader.MaxDownloadSize = HotUpdateLoader::DefaultMaxDownloadSize;
        spoil();
        EXPECT_FALSE(Update());
        EXPECT_TRUE(Logged(Engine::LogType::Log, reason));
        EXPECT_TRUE(Base::File::ReadBytes(m_Path) == m_Module);
        EXPECT_EQ(StoredVersion(), "1");
        // Exactly the module and its record may be there, so a half-finished or temporary download
        // left behind fails the test.
        EXPECT_THAT(Base::Directory::Files(m_Loader.UpdateDllPath),
                    testing::UnorderedElementsAre(m_Path, HotUpdateResVersionManager::VersionFilePath()));
    }
}

// Two files with four kinds of damage make eight runs, each in a process of its own. The child
// compares the bytes as well as the result, because an update that trusted the intact version
// record would also return true and leave the damaged module in place.
TEST_F(SdkModuleUpdate, ADamagedModuleOrVersionRecordIsFetchedAgainByTheNextRun) {
    if (Testing::ProcessRole() == "restarted") {
        DiscoverWithUpdatesOn();
        DevServer::OfferSdkModule(Server(), "2", m_Module);
        EXPECT_TRUE(Update());
        EXPECT_TRUE(Base::File::ReadBytes(m_Path) == m_Module);
        EXPECT_EQ(StoredVersion(), "2");
        EXPECT_TRUE(Await(m_Loader.LoadLocalDll()));
        return;
    }
    DiscoverWithUpdatesOn();
    DevServer::OfferSdkModule(Server(), "2", m_Module);
    ASSERT_TRUE(Update());
    const std::string versionFile = HotUpdateResVersionManager::VersionFilePath();
    const Base::Bytes record = Base::File::ReadBytes(versionFile);
    // The fixed seed makes the damage the same on every run, so a failure can be repeated.
    std::mt19937 random(3);
    for (const std::string& file : {m_Path, versionFile}) {
        for (const Testing::Harm harm :
             {Testing::Harm::Removed, Testing::Harm::Truncated, Testing::Harm::Zeroed, Testing::Harm::Flipped}) {
            // Both files are put back before each round, so that exactly one of them is damaged
            // when the child starts.
            Base::File::WriteAtomic(m_Path, m_Module);
            Base::File::WriteAtomic(versionFile, record);
            Testing::Damage(file, harm, random);
            EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0) << file << " " << Testing::NameOf(harm);
        }
    }
}

// A quit ends the loader while its check waits for the server: the answer that comes after it reads nothing of the
// ended loader, and neither it nor the download it would lead to stores anything for the next run.
TEST_F(SdkModuleUpdate, AnUpdateAnsweredAfterAQuitStoresNothing) {
    DiscoverWithUpdatesOn();
    DevServer::OfferSdkModule(Server(), "2", m_Module);
    Server().Inject("/sdkhotupdate", {.Stall = true});
    // The task is kept and not awaited, since its answer is held back until after the quit.
    const Base::Task<bool> update = m_Loader.SlientDownloadDll();
    ASSERT_TRUE(StepUntil([this] { return !Server().Requests("/sdkhotupdate").empty(); }, 60));
    QuitAndEndTheProcess();
    EnableLogs();

    Server().Release();
    EXPECT_FALSE(Await(update));
    EXPECT_TRUE(Logged(Engine::LogType::Log, "The run that asked for the update has ended"));
    EXPECT_TRUE(Server().Requests(SdkModuleArchivePath).empty());
    EXPECT_FALSE(Base::File::Exists(m_Path));
    EXPECT_EQ(StoredVersion(), "none");
}

// The quit comes once the module is downloaded, while the job that checks and stores it waits for a thread: the job
// finds the run ended and stores neither the module nor its version, and the next run's update stores both.
TEST_F(SdkModuleUpdate, ADownloadWhoseStoreWaitsPastAQuitStoresNothingAndTheNextRunStoresIt) {
    DiscoverWithUpdatesOn();
    EnableLogs();
    DevServer::OfferSdkModule(Server(), "2", m_Module);
    Server().Inject(SdkModuleArchivePath, {.Stall = true});
    const Base::Task<bool> update = m_Loader.SlientDownloadDll();
    ASSERT_TRUE(StepUntil([this] { return !Server().Requests(SdkModuleArchivePath).empty(); }, 60));
    // The threads must be taken before the server lets the archive go. Otherwise the job that
    // stores the module could finish before the quit, and the test would prove nothing.
    std::optional<Testing::PoolHeld> pool(std::in_place);
    ASSERT_TRUE(pool->AllTaken());
    Server().Release();
    ASSERT_TRUE(StepUntil([] { return Logged(Engine::LogType::Log, "Update downloaded, checking and storing it"); }));
    QuitAndEndTheProcess();
    EnableLogs();

    // Gives the threads back, so the waiting job runs now, after its run has ended.
    pool.reset();
    EXPECT_FALSE(Await(update));
    EXPECT_TRUE(Logged(Engine::LogType::Log, "The run that asked for the update has ended"));
    EXPECT_FALSE(Base::File::Exists(m_Path));
    EXPECT_EQ(StoredVersion(), "none");

    DiscoverWithUpdatesOn();
    // The fixture's reference was taken before the quit, so the new run asks for the loader again.
    EXPECT_TRUE(Await(HotUpdateLoader::Instance().SlientDownloadDll()));
    EXPECT_EQ(Base::File::ReadBytes(m_Path), m_Module);
    EXPECT_EQ(StoredVersion(), "2");
    EXPECT_EQ(Server().Requests(SdkModuleArchivePath).size(), 2u);
}

// A file with the wrong bytes is not replaced by the built-in module, while an empty one is.
// LoadLocalDll returns false both times, as it does not count the built-in module as a local one,
// so the log line of the module tells the two apart. The damaged file comes first, because a start
// once logged would spoil the check that none took place.
TEST_F(SdkModuleUpdate, TheBuiltInModuleStandsInForAnEmptyFileButNotForADamagedOne) {
    struct BuiltIn : IHotUpdateOriginLoader {
        Base::Task<Base::Bytes> GetOriginDllBytes() override {
            co_return Testing::ReadCodeModule("NYX.HotUpdate.dll.bytes");
        }
    };
    m_Loader.OriginLoader = std::make_shared<BuiltIn>();
    Await(HotUpdateLoader::WriteAllBytesAsync(m_Path, {1, 2, 3}));
    EXPECT_FALSE(Await(m_Loader.LoadLocalDll()));
    EXPECT_FALSE(Entered());

    Await(HotUpdateLoader::WriteAllBytesAsync(m_Path, {}));
    EXPECT_FALSE(Await(m_Loader.LoadLocalDll()));
    EXPECT_TRUE(Entered());
}

} // namespace
} // namespace NYX
