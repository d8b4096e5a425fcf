#include "base/io/File.h"
#include "devserver/Server.h"
#include "devserver/game/GameServer.h"
#include "devserver/services/Analytics.h"
#include "devserver/services/Gateway.h"
#include "devserver/services/SdkServices.h"
#include "integrations/analytics/Records.h"
#include "support/draw/DrawTest.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Engine;
using ::testing::HasSubstr;
using Testing::IsColor;
using Testing::ScratchDir;
namespace fs = std::filesystem;

namespace {

class Client : public Testing::EngineTest {
protected:
    /// The shell command that runs the real program in the scratch folder, with no display.
    static std::string Command(std::string_view options, std::string_view environment = "") {
        return fmt::format("cd '{}' && exec env -u DISPLAY -u WAYLAND_DISPLAY {} '{}/bin/kvn-client' --data-dir player "
                           "{} >output 2>&1",
                           ScratchDir().string(), environment, Testing::BuildDir().string(), options);
    }

    /// Runs the real program and answers its exit code.
    int Run(std::string_view options, std::string_view environment = "") {
        const std::string command = Command(options, environment);
        const int status = std::system(command.c_str());
        m_Output = Base::File::ReadText(ScratchDir() / "output");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_Output;
};

/// The local services as kvn-devserver runs them, announcing a copy of the sample's CDN.
class Boot : public Client {
protected:
    using Clock = std::chrono::steady_clock;

    Boot() {
        m_Gateway.SetEntrance("gate_addr", fmt::format("127.0.0.1:{}", m_Game.Port()));
        m_Gateway.AnnounceContent(CdnFolder());
    }

    static fs::path CdnFolder() { return ScratchDir() / "cdn"; }

    static std::string CopyOfTheSampleCdn() {
        fs::remove_all(CdnFolder());
        fs::copy(Testing::BuildDir() / "app" / "cdn", CdnFolder(), fs::copy_options::recursive);
        return CdnFolder();
    }

    int Launch(std::string_view options = "") {
        return Run(fmt::format("--headless --exit-when-ready --server {} {}", m_Server.Url(), options));
    }

    /// The bundles that a server has been asked for, by path.
    static std::vector<std::string> Bundles(const DevServer::Server& server) {
        std::vector<std::string> paths;
        for (const auto& request : server.Requests("*/android/content/*")) {
            paths.push_back(request.Path);
        }
        return paths;
    }

    /// The steps of the "Game Boot" records that have reached the cloud stream, oldest first.
    [[nodiscard]] std::vector<std::string> BootRecords() const {
        std::vector<std::string> steps;
        for (const auto& record : m_Analytics.StreamRecords()) {
            KVN::ClientApplicationLog log;
            if (record.Event == "pb_client_application_log") {
                KVN::CodedInputStream reader(Base::AsBytes(record.Data));
                log.Decode(reader);
            }
            if (const std::string* step = log.JsonAttrs.Find("EventParameter"); step && log.EventName == "Game Boot") {
                steps.push_back(*step);
            }
        }
        return steps;
    }

    /// Packs the sample again as the next version, with one more table file, onto the copy of the CDN.
    static void PublishChangedTables() {
        const fs::path content = ScratchDir() / "content";
        fs::remove_all(content);
        fs::copy(Testing::BuildDir() / "app" / "content", content, fs::copy_options::recursive);
        Base::File::WriteAtomic(content / "Assets/Q9/Config/Tables/Notice.txt", "new");
        int newest = 0;
        for (const auto& entry : fs::directory_iterator(CdnFolder() / "android/manifest/hotfix")) {
            newest = std::max(newest, std::stoi(entry.path().filename().string()));
        }
        const std::string command =
            fmt::format("'{}/bin/kvn-pack' content '{}' --root '{}' --cdn '{}' --version {}",
                        Testing::BuildDir().string(), (Testing::SourceDir() / "sample/content.json").string(),
                        content.string(), CdnFolder().string(), newest + 1);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    DevServer::Server m_Server{{.Content = CopyOfTheSampleCdn()}};
    DevServer::SdkServices m_Services{m_Server, "kvn-dev-collector"};
    DevServer::GameServer m_Game;
    DevServer::Analytics m_Analytics{m_Server};
    DevServer::Gateway m_Gateway{m_Server};
};

/// Whether each text appears in `output`, each after the one before.
bool InOrder(const std::string& output, std::initializer_list<std::string_view> texts) {
    size_t at = 0;
    for (const std::string_view text : texts) {
        at = output.find(text, at);
        if (at == std::string::npos) {
            return false;
        }
    }
    return true;
}

TEST_F(Boot, ReachesTheGameAndTheNextLaunchesFetchOnlyWhatChanged) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_TRUE(InOrder(m_Output, {"Reading the installed content", "Starting the SDK", "Identifying the device",
                                   "Fetching the entrance", "Checking the download cache", "Updating the content from",
                                   "Applying the code patches", "Starting the background downloads", "ready"}))
        << m_Output;
    // The loading screen's record comes whenever its first frame ends.
    std::vector<std::string> records = BootRecords();
    EXPECT_EQ(std::erase(records, "LoadLanguageAsync end"), 1u);
    EXPECT_THAT(records,
                ::testing::ElementsAre("Launch", "Initialize Runtime Environment", "Entrance Request start",
                                       "Entrance Requested", "SetLoginProcess EntranceFetched", "Version Checked",
                                       "GSHotFix Start. Await HotResourcesTask.", "Resource Manifests Pulled",
                                       "Code Patch Loaded", "StreamingManager Initialized", "HotResourcesProcess Done",
                                       "GSHotFix HotResourcesTask End True.", "GSHotFix HotFixMgr Initialize.",
                                       "GSHotFix HotFixMgr Initialize End."));
    const size_t fetched = Bundles(m_Server).size();
    EXPECT_GT(fetched, 0u);

    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_EQ(Bundles(m_Server).size(), fetched);

    ASSERT_NO_FATAL_FAILURE(PublishChangedTables());
    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_EQ(Bundles(m_Server).size(), fetched + 1);
}

TEST_F(Boot, TheRepairFlagClearsTheManifestCacheAtTheNextStart) {
    constexpr const char* Manifests = "*/android/manifest/*";
    ASSERT_EQ(Launch(), 0) << m_Output;
    const size_t fetched = m_Server.Requests(Manifests).size();
    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_EQ(m_Server.Requests(Manifests).size(), fetched) << "the cached manifests serve";

    const fs::path flag = ScratchDir() / "player/files/FIX_ASSET_FLAG";
    Base::File::WriteAtomic(flag, "");
    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Repairing: clearing the manifest cache"));
    EXPECT_GT(m_Server.Requests(Manifests).size(), fetched);
    EXPECT_FALSE(fs::exists(flag));
}

TEST_F(Boot, StopsAtTheBoxThatSaysWhy) {
    m_Gateway.SetEntrance("min_compatible_version", "9.0.0");
    EXPECT_EQ(Launch(), 1);
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Version 1.0.0 must be updated to 9.0.0"));
    EXPECT_THAT(m_Output, ::testing::Not(HasSubstr("load dll")));
    EXPECT_THAT(Bundles(m_Server), ::testing::IsEmpty());

    m_Gateway.SetEntrance("min_compatible_version", "1.0.0");
    m_Server.Inject("/gateway2/*", {.Status = 503}, DevServer::Server::Always);
    EXPECT_EQ(Launch("--screenshot box.png"), 1);
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Network error: Entrance info is null"));
    const auto picture = Texture::Decode(Base::File::ReadBytes(ScratchDir() / "box.png"));
    EXPECT_THAT(picture->GetPixel(640, 360), ::testing::Not(IsColor(0, 0, 0)));
}

TEST_F(Boot, DownloadsFromTheCdnThatAnsweredFirst) {
    const int dead = DevServer::Server().Port();
    DevServer::Server slow({.Content = CdnFolder()});
    slow.Inject("*/manifest/*", {.Stall = true}, DevServer::Server::Always);
    m_Gateway.SetCdns({fmt::format("http://127.0.0.1:{}", dead), slow.Url(), m_Server.Url()});

    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_THAT(Bundles(slow), ::testing::IsEmpty());
    EXPECT_THAT(Bundles(m_Server), ::testing::Not(::testing::IsEmpty()));
    slow.Release();
}

TEST_F(Boot, QuitsWithinASecondAtAnyStage) {
    const std::pair<const char*, const char*> stages[] = {
        {"/gateway2/*", "Fetching the entrance"},
        {"*/android/content/*", "Updating the content from"},
        {"", "Entering the game"},
    };
    for (const auto& [stalled, stage] : stages) {
        m_Server.ClearFaults();
        fs::remove_all(ScratchDir() / "player");
        fs::remove(ScratchDir() / "output");
        if (*stalled) {
            m_Server.Inject(stalled, {.Stall = true}, DevServer::Server::Always);
        }
        const std::string command = Command("--headless --server " + m_Server.Url());
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t client = 0;
        ASSERT_EQ(posix_spawn(&client, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        const auto output = [] {
            const fs::path file = ScratchDir() / "output";
            return fs::exists(file) ? Base::File::ReadText(file) : std::string();
        };
        for (const auto limit = Clock::now() + std::chrono::seconds(60);
             output().find(stage) == std::string::npos && Clock::now() < limit;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_THAT(output(), HasSubstr(stage));

        kill(client, SIGTERM);
        int status = 0;
        const auto asked = Clock::now();
        while (waitpid(client, &status, WNOHANG) == 0 && Clock::now() - asked < std::chrono::seconds(5)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto took = Clock::now() - asked;
        if (took >= std::chrono::seconds(5)) {
            kill(client, SIGKILL);
            waitpid(client, &status, 0);
        }
        m_Server.Release();
        EXPECT_LT(took, std::chrono::seconds(1)) << stage;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << stage << "\n" << output();
    }
}

TEST_F(Client, SaysWhyTheBootStoppedAndDrawsTheBox) {
    DevServer::Server server;
    const DevServer::SdkServices services(server, "kvn-dev-collector");
    DevServer::Gateway gateway(server);
    gateway.SetEntrance("min_compatible_version", "9.0.0");

    EXPECT_EQ(Run("--headless --exit-when-ready --screenshot out.png --url 'kvn://open?a=1' --server " + server.Url()),
              1);

    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Version 1.0.0 must be updated to 9.0.0"));
    EXPECT_THAT(m_Output, HasSubstr("kvn://open?a=1"));
    const auto picture = Texture::Decode(Base::File::ReadBytes(ScratchDir() / "out.png"));
    EXPECT_THAT(picture->GetPixel(640, 360), ::testing::Not(IsColor(0, 0, 0)));
}

TEST_F(Client, GoesHeadlessByItselfAndNeedsNoDriverWithoutAScreenshot) {
    constexpr std::string_view NoDriver = "__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null";
    EXPECT_EQ(Run("--frames 2", NoDriver), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Running headless: there is no display."));

    EXPECT_EQ(Run("--frames 2 --screenshot out.png", NoDriver), 1);
    EXPECT_THAT(m_Output, HasSubstr("EGL could not"));
}

TEST_F(Client, SaysWhatIsWrongAndFails) {
    const std::pair<const char*, const char*> cases[] = {
        {"--frames 0", "--frames"},
        {"--frames 1 --app-dir nowhere", "Boot"},
        {"--frames 1 --screenshot nowhere/out.png", "nowhere/out.png"},
    };
    for (const auto& [options, complaint] : cases) {
        EXPECT_GT(Run(options), 0) << options;
        EXPECT_THAT(m_Output, HasSubstr(complaint));
    }
}

} // namespace
