#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "base/text/Escape.h"
#include "base/text/LenientJson.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "content/manifest/BundleManifest.h"
#include "devserver/Server.h"
#include "devserver/game/GameServer.h"
#include "devserver/services/Analytics.h"
#include "devserver/services/Gateway.h"
#include "devserver/services/SdkServices.h"
#include "devserver/services/account/AccountService.h"
#include "integrations/analytics/RecordUploader.h"
#include "integrations/analytics/Records.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "resources/bundles/BundleManager.h"
#include "support/draw/DrawTest.h"
#include "support/main/Eventually.h"
#include "support/main/Process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace Engine;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using Testing::ScratchDir;
namespace fs = std::filesystem;

namespace {

/// Places on the sample's boxes and first window, at 1280 x 720 from the top left.
struct Place {
    int X, Y;
};
/// A one-button box's button; the first of two buttons.
constexpr Place OnlyButton = {540, 492}, FirstButton = {420, 492};
/// The second of two buttons: retry on the network-error box.
constexpr Place SecondButton = {860, 492};
/// The first window's "Dev" button, and the developer window's button that opens the menu, beside their captions.
constexpr Place DevButton = {1135, 30}, DevMenuButton = {500, 556};
/// The first window's "City" button, in its bottom left.
constexpr Place CityButton = {110, 670};

Ref<Texture> Screenshot(std::string_view file) {
    return Texture::Decode(Base::File::ReadBytes(ScratchDir() / file));
}

Color32 ColorAt(const Texture& picture, Place place) {
    return picture.GetPixel(place.X, picture.Height() - 1 - place.Y);
}

/// The colours of the box's buttons, which nothing behind a box has.
bool IsBlueButton(Color32 color) {
    return color.B > color.R + 60 && color.B > color.G + 30;
}

bool IsGreenButton(Color32 color) {
    return color.G > color.R + 40 && color.G > color.B + 20;
}

/// The violet of the sample's developer buttons.
bool IsVioletButton(Color32 color) {
    return color.B > color.G + 50 && color.R > color.G + 20;
}

/// Whether the developer menu's frame-rate text shows: green, yellow or red letters in the top left, from 500 pixels
/// in, where the sample's own screens draw none of those colours.
bool ShowsRateText(const Texture& picture) {
    for (int y = 0; y < 36; ++y) {
        for (int x = 500; x < 800; ++x) {
            const Color32 color = ColorAt(picture, {x, y});
            const bool high[] = {color.R > 200, color.G > 200}, low[] = {color.R < 60, color.G < 60};
            const bool green = low[0] && high[1], yellow = high[0] && high[1], red = high[0] && low[1];
            if (color.B < 60 && (green || yellow || red)) {
                return true;
            }
        }
    }
    return false;
}

/// How wide the gold detail line of the first window's table row is drawn, in pixels.
int RowDetailWidth(const Texture& picture) {
    int left = picture.Width(), right = -1;
    for (int y = 356; y < 388; ++y) {
        for (int x = 320; x < 960; ++x) {
            const Color32 color = ColorAt(picture, {x, y});
            if (color.R > 150 && color.G > 110 && color.B + 60 < color.R) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right - left + 1;
}

/// The FIFO "input" in the scratch folder, for `--input input`, held open while it lives, so that a run which the
/// program starts again reads none of it twice.
class Taps {
public:
    Taps() {
        const fs::path input = ScratchDir() / "input";
        EXPECT_EQ(mkfifo(input.c_str(), 0600), 0);
        m_Fd = open(input.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(m_Fd, 0);
    }
    Taps(const Taps&) = delete;
    ~Taps() { close(m_Fd); }

    /// Taps there once the next frames have been drawn.
    [[nodiscard]] bool Press(Place place) const {
        const std::string line = fmt::format("frames 10\ntap {} {}\n", place.X, place.Y);
        return write(m_Fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }

private:
    int m_Fd = -1;
};

class Client : public Testing::EngineTest {
protected:
    /// The shell command that runs the real program in the scratch folder, with no display.
    /// `user` is a command that runs the program as another user.
    static std::string Command(std::string_view options, std::string_view environment = "",
                               std::string_view user = "") {
        return fmt::format("cd '{}' && exec {} env -u DISPLAY -u WAYLAND_DISPLAY {} '{}/bin/kvn-client' --data-dir "
                           "player {} >output 2>&1",
                           ScratchDir().string(), user, environment, Testing::BuildDir().string(), options);
    }

    /// Runs the real program and answers its exit code.
    int Run(std::string_view options, std::string_view environment = "", std::string_view user = "") {
        const std::string command = Command(options, environment, user);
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

    struct BootRecord {
        std::string Step;
        /// The client's clock when it made the record, in milliseconds.
        int64_t CreatedAt = 0;
    };

    /// The "Game Boot" records that have reached the cloud stream, as they arrived. Up to three are sent at once, so
    /// that order may differ from the order in which they were made.
    [[nodiscard]] std::vector<BootRecord> TimedBootRecords() const {
        std::vector<BootRecord> records;
        for (const auto& record : m_Analytics.StreamRecords()) {
            KVN::ClientApplicationLog log;
            if (record.Event == "pb_client_application_log") {
                KVN::CodedInputStream reader(Base::AsBytes(record.Data));
                log.Decode(reader);
            }
            if (const std::string* step = log.JsonAttrs.Find("EventParameter"); step && log.EventName == "Game Boot") {
                records.push_back({*step, log.CreatedAt});
            }
        }
        return records;
    }

    /// The steps alone.
    [[nodiscard]] std::vector<std::string> BootRecords() const {
        std::vector<std::string> steps;
        for (BootRecord& record : TimedBootRecords()) {
            steps.push_back(std::move(record.Step));
        }
        return steps;
    }

    /// A fresh copy of the sample's content, for a test to change and publish.
    static fs::path CopyOfTheContent() {
        const fs::path content = ScratchDir() / "content";
        fs::remove_all(content);
        fs::copy(Testing::BuildDir() / "app" / "content", content, fs::copy_options::recursive);
        return content;
    }

    /// The newest version of a source on the copy of the CDN.
    static int NewestVersion(std::string_view source = "hotfix") {
        int newest = 0;
        for (const auto& entry : fs::directory_iterator(CdnFolder() / "android/manifest" / source)) {
            newest = std::max(newest, std::stoi(entry.path().filename().string()));
        }
        return newest;
    }

    /// Packs the sample again as the next version, with a changed table row, onto the copy of the CDN; with
    /// `homeAndCity`, the home and city bundles change too.
    static void PublishChangedTables(bool homeAndCity = false) {
        const fs::path content = CopyOfTheContent();
        for (const char* folder : homeAndCity ? std::vector{"Home", "City"} : std::vector<const char*>()) {
            Base::File::WriteAtomic(content / "Assets/Q9/ResNew" / folder / "Next.txt", "next");
        }
        const fs::path table = content / "Assets/Q9/Config/Tables/Building.table";
        std::string rows = Base::File::ReadText(table);
        const size_t wood = rows.find(R"("Wood": 120)");
        ASSERT_NE(wood, std::string::npos) << rows;
        rows.replace(wood, 11, R"("Wood": 98765)");
        Base::File::WriteAtomic(table, rows);
        ASSERT_NO_FATAL_FAILURE(Publish(Testing::SourceDir() / "sample/content.json", content, NewestVersion() + 1));
    }

    /// Packs the content that a description names onto the copy of the CDN.
    static void Publish(const fs::path& description, const fs::path& root, int version) {
        const std::string command = fmt::format("'{}/bin/kvn-pack' content '{}' --root '{}' --cdn '{}' --version {}",
                                                Testing::BuildDir().string(), description.string(), root.string(),
                                                CdnFolder().string(), version);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    /// A copy of the installed sample in "app", with one settings asset of its resources written anew.
    static void InstallWithSettings(std::string_view asset, std::string_view settings) {
        const fs::path app = ScratchDir() / "app";
        Base::Directory::Create(app);
        for (const char* folder : {"data", "package"}) {
            fs::copy(Testing::BuildDir() / "app" / folder, app / folder, fs::copy_options::recursive);
        }
        Base::File::WriteAtomic(app / "data/Resources" / asset, settings);
    }

    /// Built to let debug links switch on a debug run.
    static void InstallAllowingDebugLinks() {
        InstallWithSettings("AppSettings.asset", R"({"$type": "KVN.AppSettings", "AllowDebugLinks": true})");
    }

    /// Gives up on a download once no byte has come for a second.
    static void InstallGivingUpOnStallsAtOnce() {
        InstallWithSettings("ResourceSettings.asset", R"({"$type": "KVN.ResourceManagement.ResourceSettings",
                                                          "projectRoot": "Assets/Q9/", "downloadStallTimeout": 1})");
    }

    /// Serves the copy of the CDN from a server of its own, which a test may stop, and starts it again at the same
    /// address, so that a client which is still running finds it back.
    void ServeTheCdnApart(std::optional<DevServer::Server>& cdn) {
        const int port = cdn ? cdn->Port() : 0;
        cdn.reset();
        cdn.emplace(DevServer::Options{.Port = port, .Content = CdnFolder()});
        m_Gateway.SetCdns({cdn->Url()});
    }

    /// A sound boot of the sample installed in "app", which gives up a stalled download at once, from a CDN served
    /// apart; its data folder is kept as "sound".
    void BootASoundFolderFromACdnApart(std::optional<DevServer::Server>& cdn) {
        InstallGivingUpOnStallsAtOnce();
        ServeTheCdnApart(cdn);
        ASSERT_EQ(Launch("--app-dir app"), 0) << m_Output;
        ASSERT_NO_FATAL_FAILURE(Restore(ScratchDir() / "player", ScratchDir() / "sound"));
    }

    /// Starts the real program in the background, against the services, with a fresh output file.
    pid_t Start(std::string_view options, std::string_view user = "") {
        fs::remove(ScratchDir() / "output");
        const std::string command =
            Command(fmt::format("--headless --server {} {}", m_Server.Url(), options), "", user);
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        pid_t client = 0;
        EXPECT_EQ(posix_spawn(&client, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        m_Started.push_back(client);
        return client;
    }

    /// What the program started last has printed so far.
    static std::string Output() {
        const fs::path file = ScratchDir() / "output";
        return fs::exists(file) ? Base::File::ReadText(file) : std::string();
    }

    /// Waits, for a minute at most unless told otherwise, until `done` answers true; the program's output is read at
    /// a gentler pace.
    static bool Eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::minutes(1)) {
        return Testing::Eventually(done, std::chrono::milliseconds(20), limit);
    }

    /// Waits until the output holds `text` that many times, for as long as the program makes progress: it fails once
    /// the output has not grown for `quiet` (a minute unless told otherwise), so that a boot slowed by a busy machine
    /// is waited for and a stuck one is not. Ten times `quiet` bounds the whole, for a program that logs on and never
    /// gets there.
    static bool WaitFor(std::string_view text, size_t times = 1, std::chrono::seconds quiet = std::chrono::minutes(1)) {
        return WaitWhileGrowing(text, times, quiet, quiet * 10);
    }

    /// Waits as WaitFor does, for `text` once, however long the whole takes, as for an emulated client on a busy
    /// machine.
    static bool WaitWhileProgressing(std::string_view text, std::chrono::seconds quiet) {
        return WaitWhileGrowing(text, 1, quiet, std::chrono::hours(24));
    }

    static bool WaitWhileGrowing(std::string_view text, size_t times, std::chrono::seconds quiet,
                                 std::chrono::seconds whole) {
        size_t length = 0;
        auto grewAt = Clock::now();
        return Testing::Eventually(
                   [&] {
                       const std::string output = Output();
                       if (output.size() != length) {
                           length = output.size();
                           grewAt = Clock::now();
                       }
                       return Occurrences(output, text) >= times || Clock::now() - grewAt > quiet;
                   },
                   std::chrono::milliseconds(20), whole) &&
               Occurrences(Output(), text) >= times;
    }

    static size_t Occurrences(std::string_view output, std::string_view text) {
        size_t count = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }

    /// Asks the program to quit and answers its wait status and how long it took; kills it after `patience`.
    std::pair<int, Clock::duration> Stop(pid_t client, std::chrono::seconds patience = std::chrono::seconds(5)) {
        kill(client, SIGTERM);
        return Await(client, patience);
    }

    /// Waits for the program to end and answers its wait status and how long it took; kills it after `patience`.
    std::pair<int, Clock::duration> Await(pid_t client, std::chrono::seconds patience) {
        std::erase(m_Started, client);
        int status = 0;
        const auto asked = Clock::now();
        while (waitpid(client, &status, WNOHANG) == 0 && Clock::now() - asked < patience) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto took = Clock::now() - asked;
        if (took >= patience) {
            kill(client, SIGKILL);
            waitpid(client, &status, 0);
        }
        return {status, took};
    }

    /// Replaces one folder by a copy of another, modes and owners kept.
    static void Restore(const fs::path& from, const fs::path& to) {
        const std::string command = fmt::format("rm -rf '{1}' && cp -a '{0}' '{1}'", from.string(), to.string());
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    ~Boot() override {
        for (const pid_t client : std::vector(m_Started)) {
            Stop(client);
        }
    }

    std::vector<pid_t> m_Started;
    DevServer::Server m_Server{{.Content = CopyOfTheSampleCdn()}};
    DevServer::SdkServices m_Services{m_Server, "kvn-dev-collector"};
    DevServer::GameServer m_Game;
    DevServer::Analytics m_Analytics{m_Server};
    DevServer::Gateway m_Gateway{m_Server};
    DevServer::AccountService m_Accounts{m_Server, m_Gateway};
};

/// The "Game Boot" records of a boot that reaches the game, but for the loading screen's.
const std::vector<std::string> CompleteBoot = {"Launch",
                                               "Initialize Runtime Environment",
                                               "Entrance Request start",
                                               "Entrance Requested",
                                               "SetLoginProcess EntranceFetched",
                                               "Version Checked",
                                               "GSHotFix Start. Await HotResourcesTask.",
                                               "Resource Manifests Pulled",
                                               "Code Patch Loaded",
                                               "StreamingManager Initialized",
                                               "HotResourcesProcess Done",
                                               "GSHotFix HotResourcesTask End True.",
                                               "GSHotFix HotFixMgr Initialize.",
                                               "GSHotFix HotFixMgr Initialize End."};

/// The line of each stage of a boot that reaches the game, in order.
constexpr std::string_view Stages[] = {"Identifying the device",      "Fetching the entrance",
                                       "Checking the download cache", "Updating the content from",
                                       "Applying the code patches",   "Starting the background downloads",
                                       "Loading the game code",       "Entering the game"};

/// The device's own identifier as the client keeps it, read as the client reads its preferences.
std::string KeptDeviceGuid(const fs::path& files) {
    using Engine::Application;
    const Engine::ApplicationConfig config = Application::Config();
    const Base::ScopeExit restore([&config] { Application::Configure(config); });
    Engine::ApplicationConfig there = config;
    there.PersistentDataPath = files;
    Application::Configure(there);
    return Engine::Preferences::GetString("player_guid");
}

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
    // Each step once, and made in order (within the clock's millisecond), whatever the order of arrival. The loading
    // screen's record comes whenever its first frame ends.
    const std::vector<BootRecord> records = TimedBootRecords();
    const auto printed = [&] {
        std::string text;
        for (const auto& [step, createdAt] : records) {
            text += fmt::format("{} {}\n", createdAt, step);
        }
        return text;
    };
    const auto times = [&](std::string_view step) { return std::ranges::count(records, step, &BootRecord::Step); };
    EXPECT_EQ(times("LoadLanguageAsync end"), 1) << printed();
    EXPECT_EQ(records.size(), CompleteBoot.size() + 1) << printed();
    int64_t previous = 0;
    for (const std::string& step : CompleteBoot) {
        EXPECT_EQ(times(step), 1) << step << "\n" << printed();
        if (const auto made = std::ranges::find(records, step, &BootRecord::Step); made != records.end()) {
            EXPECT_GE(made->CreatedAt, previous) << step << "\n" << printed();
            previous = made->CreatedAt;
        }
    }
    const size_t fetched = Bundles(m_Server).size();
    EXPECT_GT(fetched, 0u);
    // The log says once what runs and what the update fetched; a healthy boot has no error line.
    const auto contentLine = [&] {
        EXPECT_EQ(Occurrences(m_Output, "[Boot] Running content "), 1u) << m_Output;
        const size_t at = m_Output.find("[Boot] Running content ");
        return at == std::string::npos ? std::string() : m_Output.substr(at, m_Output.find('\n', at) - at);
    };
    EXPECT_THAT(contentLine(), AllOf(HasSubstr("hotfix "), HasSubstr(fmt::format("fetched {} bundles", fetched))));
    EXPECT_THAT(m_Output, Not(HasSubstr("[Error]"))) << m_Output;
    EXPECT_EQ(m_Server.Requests("/auth2/authorize/anonymous").size(), 1u);
    ASSERT_EQ(m_Server.Requests("/auth2/authorize").size(), 1u);

    // The next launch renews the stored session with one request and logs in through no channel.
    ASSERT_EQ(Launch("--screenshot home.png"), 0) << m_Output;
    EXPECT_EQ(Bundles(m_Server).size(), fetched);
    EXPECT_THAT(contentLine(), HasSubstr("the update fetched nothing"));
    EXPECT_EQ(m_Server.Requests("/auth2/authorize/anonymous").size(), 1u);
    ASSERT_EQ(m_Server.Requests("/auth2/authorize").size(), 2u);
    EXPECT_NE(m_Server.Requests("/auth2/authorize").back().Field("refresh_token"), "");

    // The row's cost of wood grows from 120 to 98765: its line, centred, grows by two digits.
    ASSERT_NO_FATAL_FAILURE(PublishChangedTables());
    ASSERT_EQ(Launch("--screenshot changed.png"), 0) << m_Output;
    EXPECT_EQ(Bundles(m_Server).size(), fetched + 1);
    EXPECT_THAT(contentLine(), HasSubstr("the update fetched 1 bundle,"));
    const int before = RowDetailWidth(*Screenshot("home.png")), after = RowDetailWidth(*Screenshot("changed.png"));
    EXPECT_GT(before, 200);
    EXPECT_THAT(after - before, ::testing::AllOf(::testing::Ge(20), ::testing::Le(32))) << before << " " << after;
}

TEST_F(Boot, ATextChangeRepackedAsTheGuideSaysShowsOnTheNextBootsWithEveryText) {
    // The installed application in "app", and a copy of its content to change.
    const fs::path app = ScratchDir() / "app", content = ScratchDir() / "content";
    Base::Directory::Create(app);
    for (const char* folder : {"data", "package"}) {
        fs::copy(Testing::BuildDir() / "app" / folder, app / folder, fs::copy_options::recursive);
    }
    ASSERT_EQ(Launch("--app-dir app"), 0) << m_Output;
    ASSERT_THAT(m_Output, Not(HasSubstr("Failed to load text asset"))) << m_Output;
    fs::copy(Testing::BuildDir() / "app" / "content", content, fs::copy_options::recursive);

    // A repack, as scripts/run makes one after a text changes: a new package, and the next version on the CDN.
    const fs::path texts = content / "Assets/Q9/Config/Gen/i18n/en.lang";
    std::string english = Base::File::ReadText(texts);
    const size_t welcome = english.find(R"("Welcome, commander {0}")");
    ASSERT_NE(welcome, std::string::npos) << english;
    english.replace(welcome, 24, R"("Greetings, commander {0}")");
    Base::File::WriteAtomic(texts, english);
    const int newest = NewestVersion();
    const std::string repack = fmt::format(
        "'{}/bin/kvn-pack' content '{}' --root '{}' --package '{}'", Testing::BuildDir().string(),
        (Testing::SourceDir() / "sample/content.json").string(), content.string(), (app / "package").string());
    ASSERT_EQ(std::system(repack.c_str()), 0) << repack;
    ASSERT_NO_FATAL_FAILURE(Publish(Testing::SourceDir() / "sample/content.json", content, newest + 1));

    // Both boots after it have their texts.
    for (const char* boot : {"first", "second"}) {
        ASSERT_EQ(Launch("--app-dir app"), 0) << boot << "\n" << m_Output;
        EXPECT_THAT(m_Output, Not(HasSubstr("Failed to load text asset"))) << boot << "\n" << m_Output;
        EXPECT_THAT(m_Output, Not(HasSubstr("[Error]"))) << boot << "\n" << m_Output;
        EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: Greetings, commander ")) << boot << "\n" << m_Output;
        EXPECT_THAT(m_Output, Not(HasSubstr("LC_SAMPLE_"))) << boot << "\n" << m_Output;
    }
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

TEST_F(Boot, ADeletedCachedManifestIsFetchedFromTheAnnouncedCdn) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    int deleted = 0;
    for (const auto& entry : fs::recursive_directory_iterator(ScratchDir() / "player")) {
        if (entry.is_regular_file() && entry.path().parent_path().filename() == "hotfix" &&
            entry.path().string().find("anifest") != std::string::npos) {
            fs::remove(entry.path());
            ++deleted;
        }
    }
    ASSERT_GT(deleted, 0);
    const size_t fetched = m_Server.Requests("*/android/manifest/hotfix/*").size();
    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_THAT(m_Output, ::testing::Not(HasSubstr("cdn.invalid")));
    EXPECT_GT(m_Server.Requests("*/android/manifest/hotfix/*").size(), fetched);
    EXPECT_EQ(Launch(), 0) << m_Output;
}

TEST_F(Boot, TheRepairButtonClearsTheManifestCacheAtTheNextStart) {
    constexpr const char* Manifests = "*/android/manifest/*";
    ASSERT_EQ(Launch(), 0) << m_Output;
    const size_t fetched = m_Server.Requests(Manifests).size();

    // The repair button at the top left, then, once the confirmation has appeared, its second button. A FIFO, so that
    // the run that the confirmation starts reads none of it again.
    const fs::path input = ScratchDir() / "input";
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    const int taps = open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(taps, 0);
    const Base::ScopeExit closeTaps([taps] { close(taps); });
    m_Server.Inject("/gateway2/*", {.Stall = true}, DevServer::Server::Always);
    // The button shows in the frame that sends the loading screen's record.
    const auto loadingScreens = [this] { return std::ranges::count(BootRecords(), "LoadLanguageAsync end"); };
    const auto earlier = loadingScreens();
    const pid_t client = Start("--input input");
    ASSERT_TRUE(Eventually([&] { return loadingScreens() > earlier; }));
    ASSERT_TRUE(WaitFor("Fetching the entrance")) << Output();
    constexpr std::string_view Presses = "tap 108 44\nframes 10\ntap 860 492\n";
    ASSERT_EQ(write(taps, Presses.data(), Presses.size()), static_cast<ssize_t>(Presses.size()));

    ASSERT_TRUE(WaitFor("Repairing: clearing the manifest cache")) << Output();
    m_Server.ClearFaults();
    m_Server.Release();
    ASSERT_TRUE(WaitFor("Entering the game")) << Output();
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
    EXPECT_GT(m_Server.Requests(Manifests).size(), fetched);
    EXPECT_EQ(Occurrences(Output(), "Repairing"), 1u);
    EXPECT_FALSE(fs::exists(ScratchDir() / "player/files/FIX_ASSET_FLAG"));
}

// A damaged cached manifest is pulled again in the same boot. Where the CDN cannot give it, the boot stops at a box,
// beside the repair button.
TEST_F(Boot, ADamagedCachedManifestIsPulledAgainElseStopsAtALocalizedRepairButtonThatWorks) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    const auto damage = [] {
        for (const auto& entry : fs::directory_iterator(ScratchDir() / "player/files/ManifestCache/hotfix")) {
            Base::File::WriteAtomic(entry.path(), "damaged");
        }
    };
    damage();
    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("it has been removed, to be pulled again")) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << m_Output;

    damage();
    m_Server.Inject("*/android/manifest/hotfix/*", {.Status = 404}, DevServer::Server::Always);
    ASSERT_EQ(Launch("--screenshot repair.png"), 1) << m_Output;
    // The caption reads "Repair", not its key, which is wider than the button.
    const auto repair = Screenshot("repair.png");
    int right = -1;
    for (int y = 30; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            const Color32 color = ColorAt(*repair, {x, y});
            if (color.B > 150 && color.R > 120) {
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GT(right, 40);
    EXPECT_LT(right, 110);

    // A FIFO, so that the run that the confirmation starts reads none of it again.
    const fs::path input = ScratchDir() / "input";
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    const int taps = open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(taps, 0);
    const Base::ScopeExit closeTaps([taps] { close(taps); });
    const pid_t client = Start("--input input");
    ASSERT_TRUE(WaitFor("Stopped: Network error: Failed to pull remote bundle manifest")) << Output();
    m_Server.ClearFaults();
    constexpr std::string_view Presses = "frames 10\ntap 60 44\nframes 10\ntap 860 492\n";
    ASSERT_EQ(write(taps, Presses.data(), Presses.size()), static_cast<ssize_t>(Presses.size()));
    ASSERT_TRUE(WaitFor("Repairing: clearing the manifest cache")) << Output();
    ASSERT_TRUE(WaitFor("Entering the game")) << Output();
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
}

TEST_F(Boot, StopsAtTheBoxThatSaysWhy) {
    m_Gateway.SetEntrance("min_compatible_version", "9.0.0");
    EXPECT_EQ(Launch("--screenshot update.png"), 1);
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Version 1.0.0 must be updated to 9.0.0"));
    EXPECT_THAT(m_Output, ::testing::Not(HasSubstr("load dll")));
    EXPECT_THAT(Bundles(m_Server), ::testing::IsEmpty());
    const auto update = Screenshot("update.png");
    EXPECT_TRUE(IsBlueButton(ColorAt(*update, OnlyButton)));
    EXPECT_FALSE(IsBlueButton(ColorAt(*update, SecondButton)));

    m_Gateway.SetEntrance("min_compatible_version", "1.0.0");
    m_Server.Inject("/gateway2/*", {.Status = 503}, DevServer::Server::Always);
    EXPECT_EQ(Launch("--screenshot box.png"), 1);
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Internal error: Entrance info is null"));
    const auto box = Screenshot("box.png");
    EXPECT_TRUE(IsGreenButton(ColorAt(*box, FirstButton)));
    EXPECT_TRUE(IsBlueButton(ColorAt(*box, SecondButton)));
}

// What the gateway says of its refusal reaches the log that a developer's terminal or script reads: escaped, and with
// its line breaks indented, so that it can neither drive the terminal nor forge a line of the client's own.
TEST_F(Boot, AGatewaysRefusalReachesTheDevelopersTerminalEscaped) {
    m_Gateway.Refuse(40001, "closed\x1b[2J\x07\r\xc2\x9b"
                            "31m\nready");
    EXPECT_EQ(Launch(), 1) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("[Error] No entrance: closed\\x1b[2J\\x07\\r\\u009b31m\n  ready\n")) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("kvn-client: the boot stopped. Internal error: Entrance info is null\n"))
        << m_Output;
    for (const std::string_view raw : {"\x1b", "\x07", "\r", "\xc2\x9b"}) {
        EXPECT_EQ(m_Output.find(raw), std::string::npos) << Base::Escaped(raw) << " in " << m_Output;
    }
    EXPECT_FALSE(m_Output.starts_with("ready\n") || m_Output.find("\nready\n") != std::string::npos) << m_Output;
}

// A first start whose content never comes has nothing to run: it says so, and from where, rather than enter a game
// without code; the next start, with the CDN back, gets through.
TEST_F(Boot, AFirstStartWhoseContentNeverArrivesStopsAtTheNetworkBox) {
    m_Server.Inject("*/android/content/*", {.Status = 404}, DevServer::Server::Always);
    EXPECT_EQ(Launch(), 1) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Network error: The content could not be downloaded from " +
                                    m_Server.Url() + "/"))
        << m_Output;
    EXPECT_THAT(m_Output, Not(HasSubstr("Game state resolver is null"))) << m_Output;
    m_Server.ClearFaults();
    EXPECT_EQ(Launch(), 0) << m_Output;
}

/// Whether the line that says which content the boot runs names that version of a source.
bool RunsVersion(const std::string& output, std::string_view source, int version) {
    const size_t at = output.find("[Boot] Running content ");
    const std::string line = at == std::string::npos ? std::string() : output.substr(at, output.find(" (", at) - at);
    return (line + ",").find(fmt::format(" {} {},", source, version)) != std::string::npos;
}

/// The same for the code and tables.
bool RunsHotfix(const std::string& output, int version) {
    return RunsVersion(output, "hotfix", version);
}

// A player with a complete version keeps playing it while a bundle of the next cannot be fetched, whatever the CDN
// does with it: the new version is not merged and the one in use keeps its manifests. Once the bundle comes, the next
// boot runs the new version.
TEST_F(Boot, ACompleteOlderVersionIsPlayedWhileABundleOfTheNewOneCannotBeFetched) {
    InstallGivingUpOnStallsAtOnce();
    const auto Launch = [this](std::string_view options = "") {
        return Boot::Launch(fmt::format("--app-dir app {}", options));
    };
    ASSERT_EQ(Launch(), 0) << m_Output;
    const int older = NewestVersion();
    ASSERT_NO_FATAL_FAILURE(PublishChangedTables());
    const fs::path olderManifest = ScratchDir() / "player/files/ManifestCache/hotfix" / std::to_string(older);
    ASSERT_TRUE(fs::is_regular_file(olderManifest));

    for (const DevServer::Fault& fault : {DevServer::Fault{.Status = 404}, DevServer::Fault{.Stall = true}}) {
        m_Server.Inject("*/android/content/*", fault, DevServer::Server::Always);
        EXPECT_EQ(Launch(), 0) << m_Output;
        EXPECT_TRUE(RunsHotfix(m_Output, older)) << m_Output;
        EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << m_Output;
        EXPECT_TRUE(fs::is_regular_file(olderManifest));
        m_Server.ClearFaults();
        m_Server.Release();
    }
    const std::vector<std::string> asked = Bundles(m_Server);
    ASSERT_FALSE(asked.empty());

    // The one new bundle, longer than its record says.
    const fs::path bundle = CdnFolder() / fs::path(asked.back()).relative_path();
    ASSERT_TRUE(fs::is_regular_file(bundle)) << bundle;
    const Base::Bytes whole = Base::File::ReadBytes(bundle);
    Base::File::Append(bundle, std::string(4096, 'x'));
    EXPECT_EQ(Launch(), 0) << m_Output;
    EXPECT_TRUE(RunsHotfix(m_Output, older)) << m_Output;
    EXPECT_TRUE(fs::is_regular_file(olderManifest));

    Base::File::WriteAtomic(bundle, whole);
    EXPECT_EQ(Launch(), 0) << m_Output;
    EXPECT_TRUE(RunsHotfix(m_Output, older + 1)) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("the update fetched 1 bundle,")) << m_Output;
}

// A new version whose bundles all stall costs a player with a complete older version the tries of one bundle, however
// many bundles it changes: one given up, the version cannot be merged, and none of its other bundles is asked for. A
// stall that passes is tried again, so a new version is not lost to one held answer. A first start has nothing else
// to play: it tries the bundle its five times, then stops at the network box.
TEST_F(Boot, ANewVersionThatStallsCostsAPlayerWithACompleteOlderVersionTheTriesOfOneBundle) {
    InstallGivingUpOnStallsAtOnce();
    const auto Launch = [this] { return Boot::Launch("--app-dir app"); };
    ASSERT_EQ(Launch(), 0) << m_Output;
    const int older = NewestVersion();
    ASSERT_NO_FATAL_FAILURE(PublishChangedTables(true));
    m_Server.Inject("*/android/content/*", {.Stall = true}, DevServer::Server::Always);

    size_t asked = Bundles(m_Server).size();
    EXPECT_EQ(Launch(), 0) << m_Output;
    EXPECT_TRUE(RunsHotfix(m_Output, older)) << m_Output;
    // The tries of the first bundle, and none of the others: the version cannot be merged once one is given up.
    EXPECT_EQ(Bundles(m_Server).size() - asked,
              static_cast<size_t>(KVN::ResourceManagement::BundleManager::MaxDownloadTryCount))
        << m_Output;

    fs::remove_all(ScratchDir() / "player");
    asked = Bundles(m_Server).size();
    EXPECT_EQ(Launch(), 1) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Network error: The content could not be downloaded from "))
        << m_Output;
    EXPECT_EQ(Bundles(m_Server).size() - asked,
              static_cast<size_t>(KVN::ResourceManagement::BundleManager::MaxDownloadTryCount))
        << m_Output;
    m_Server.ClearFaults();
    m_Server.Release();
}

// The same while the next version's manifest cannot be fetched, for what the logo fetches and for what the game
// fetches: the new version is neither merged nor saved, and the one in use keeps its manifests, so that a start with
// the CDN gone still finds it. A start asks for that manifest once: the boot's later pulls go on with the version in
// use, rather than wait for a stalled manifest's whole time limit again.
TEST_F(Boot, ACompleteOlderVersionIsPlayedWhileTheManifestOfTheNewOneCannotBeFetched) {
    std::optional<DevServer::Server> cdn;
    const auto serve = [&] { ServeTheCdnApart(cdn); };
    serve();
    // What the game fetches: the installed texts and windows, which the device holds whole in any version.
    const int dynamic = NewestVersion("dynamic");
    m_Gateway.SetSource("dynamic", std::to_string(dynamic), 3);
    ASSERT_EQ(Launch(), 0) << m_Output;
    const int hotfix = NewestVersion();
    ASSERT_TRUE(RunsVersion(m_Output, "dynamic", dynamic)) << m_Output;
    ASSERT_NO_FATAL_FAILURE(PublishChangedTables());
    ASSERT_EQ(NewestVersion("dynamic"), dynamic + 1);

    const struct {
        const char* Source;
        int Older;
        std::function<void()> Announce;
    } sources[] = {{"hotfix", hotfix, [] {}},
                   {"dynamic", dynamic, [&] { m_Gateway.SetSource("dynamic", std::to_string(dynamic + 1), 3); }}};
    for (const auto& [source, older, announce] : sources) {
        announce();
        const fs::path olderManifest = ScratchDir() / "player/files/ManifestCache" / source / std::to_string(older);
        ASSERT_TRUE(fs::is_regular_file(olderManifest)) << source;
        const std::string newManifest = fmt::format("*/android/manifest/{}/{}", source, older + 1);
        for (const DevServer::Fault& fault : {DevServer::Fault{.Status = 404}, DevServer::Fault{.Stall = true}}) {
            const std::string what = fmt::format("{} {}", source, fault.Stall ? "stalled" : "404");
            cdn->Inject(newManifest, fault, DevServer::Server::Always);
            const size_t asked = cdn->Requests(newManifest).size();
            EXPECT_EQ(Launch(), 0) << what << "\n" << m_Output;
            EXPECT_EQ(cdn->Requests(newManifest).size(), asked + 1) << what;
            EXPECT_TRUE(RunsVersion(m_Output, source, older)) << what << "\n" << m_Output;
            EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << what << "\n" << m_Output;
            EXPECT_TRUE(fs::is_regular_file(olderManifest)) << what;
            cdn->ClearFaults();
            cdn->Release();
        }
        cdn->Stop();
        EXPECT_EQ(Launch(), 0) << source << " without the CDN\n" << m_Output;
        EXPECT_TRUE(RunsVersion(m_Output, source, older)) << source << " without the CDN\n" << m_Output;
        serve();
    }
    // Once the manifests come, the new versions are played.
    EXPECT_EQ(Launch(), 0) << m_Output;
    EXPECT_TRUE(RunsHotfix(m_Output, hotfix + 1)) << m_Output;
    EXPECT_TRUE(RunsVersion(m_Output, "dynamic", dynamic + 1)) << m_Output;
}

// Services that name no content, on a first start, leave the client no game code to enter, whichever way they come to
// it: it stops at a box that says so rather than stay on the loading screen.
TEST_F(Boot, AFirstStartWithNoContentNamedStopsAtABoxThatSaysWhy) {
    const fs::path empty = ScratchDir() / "empty";
    Base::Directory::Create(empty);
    const std::pair<const char*, std::function<void()>> routes[] = {
        {"an empty content tree", [&] { m_Gateway.AnnounceContent(empty); }},
        {"the package folder as the content",
         [&] { m_Gateway.AnnounceContent(Testing::BuildDir() / "app" / "package"); }},
        // Last, as nothing takes it back.
        {"an entrance that names no bundle source", [&] { m_Gateway.SetEntrance("bundle_source", Base::ValueList()); }},
    };
    for (const auto& [route, make] : routes) {
        fs::remove_all(ScratchDir() / "player");
        make();
        EXPECT_EQ(Launch("--screenshot box.png"), 1) << route << "\n" << m_Output;
        EXPECT_THAT(m_Output, HasSubstr("the boot stopped. There is no game code to enter")) << route << "\n"
                                                                                             << m_Output;
        EXPECT_TRUE(IsBlueButton(ColorAt(*Screenshot("box.png"), SecondButton))) << route << "\n" << m_Output;
    }
}

// Two clients over one folder would spoil each other's downloads: the second says so and ends, and the folder is free
// again once the first has ended.
TEST_F(Boot, ASecondClientOnTheSameDataFolderSaysSoAndEnds) {
    const pid_t first = Start("");
    ASSERT_TRUE(WaitFor("Identifying the device")) << Output();
    std::string command = Command("--headless --exit-when-ready --server " + m_Server.Url());
    command.replace(command.rfind(">output"), 7, ">second");
    const int status = std::system(command.c_str());
    const std::string second = Base::File::ReadText(ScratchDir() / "second");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << second;
    EXPECT_EQ(second,
              "kvn-client: another client is using the data folder " + (ScratchDir() / "player").string() + "\n");
    Stop(first);
    EXPECT_EQ(Launch(), 0) << m_Output;
}

// A first client holds its data folder from the moment the folder stands, before it has made anything in it. A second
// started then changes nothing of the folder: the files folder is the holder's to make, not the second's.
TEST_F(Client, ASecondClientChangesNothingOfAFolderThatAnotherHoldsBeforeItMadeItsFiles) {
    const fs::path player = ScratchDir() / "player";
    Base::Directory::Create(player);
    const int held = open(player.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const Base::ScopeExit release([&] { close(held); });
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(Run("--headless --exit-when-ready"), 3) << m_Output;
    EXPECT_EQ(m_Output, "kvn-client: another client is using the data folder " + player.string() + "\n");
    EXPECT_TRUE(fs::is_empty(player)) << fs::directory_iterator(player)->path();
}

/// A command that runs the client with its manifest cache on a small disk of its own, which holds what the cache held
/// and is then full, as a filler takes the rest. Needs root, as CI runs, to mount it. From outside, the disk is seen at
/// /proc/<client>/root followed by the cache's path.
std::string OnAFullManifestCache() {
    const fs::path cache = ScratchDir() / "player/files/ManifestCache", kept = ScratchDir() / "kept";
    return fmt::format(
        "unshare -m sh -c 'rm -rf \"$1\" && cp -a \"$0\" \"$1\" && mount -t tmpfs -o size=16m tmpfs \"$0\" "
        "&& cp -a \"$1/.\" \"$0\" && {{ cat /dev/zero >\"$0/filler\" 2>/dev/null; shift 1; exec \"$@\"; }}' "
        "'{}' '{}'",
        cache.string(), kept.string());
}

// Every write on the boot's way that finds no room, the manifests' and the source list's too, stops at the
// out-of-space box. Once the player has made room its retry goes on from what came before: nothing is fetched again.
TEST_F(Boot, AFullDiskAtTheManifestsOrTheSourceListAsksForSpaceAndTheRetryGoesOn) {
    ASSERT_EQ(geteuid(), 0u) << "Only root can mount the small disk that fills up.";
    ASSERT_EQ(Launch(), 0) << m_Output;
    const fs::path input = ScratchDir() / "input";
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    const int taps = open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(taps, 0);
    const Base::ScopeExit closeTaps([taps] { close(taps); });
    // A boot that fetches no manifest still saves the source list; the next version's manifest is saved first.
    for (const char* kept : {"the source list", "a manifest"}) {
        if (kept == std::string_view("a manifest")) {
            ASSERT_NO_FATAL_FAILURE(PublishChangedTables());
        }
        const pid_t client = Start("--input input", OnAFullManifestCache());
        ASSERT_TRUE(WaitFor("Stopped: The disk is full")) << kept << "\n" << Output();
        EXPECT_THAT(Output(), Not(HasSubstr("Network error"))) << kept << "\n" << Output();
        EXPECT_THAT(Output(), Not(HasSubstr("Internal error"))) << kept << "\n" << Output();
        const size_t manifests = m_Server.Requests("*/android/manifest/*").size();
        const fs::path filler =
            fmt::format("/proc/{}/root{}/player/files/ManifestCache/filler", client, ScratchDir().string());
        ASSERT_TRUE(fs::remove(filler)) << filler;
        const std::string retry = fmt::format("frames 10\ntap {} {}\n", SecondButton.X, SecondButton.Y);
        ASSERT_EQ(write(taps, retry.data(), retry.size()), static_cast<ssize_t>(retry.size()));
        ASSERT_TRUE(WaitFor("Entering the game")) << kept << "\n" << Output();
        EXPECT_EQ(m_Server.Requests("*/android/manifest/*").size(), manifests) << kept;
        // Only what the stop came before: the new version's bundle.
        const std::vector<std::string> fetched = Bundles(m_Server);
        EXPECT_EQ(std::set<std::string>(fetched.begin(), fetched.end()).size(), fetched.size()) << kept;
        const auto [status, took] = Stop(client);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << kept << "\n" << Output();
    }
}

/// The number that the write faults gave the first operation on `path`, as a run that counted them logged it; 0 if
/// none.
long FaultNumberOf(const fs::path& log, std::string_view operation, const fs::path& path) {
    const std::string text = fs::exists(log) ? Base::File::ReadText(log) : std::string();
    for (const std::string_view line : Base::SplitLines(text)) {
        if (line.ends_with(fmt::format(" {} {} met", operation, path.string()))) {
            return Base::TryParse<long>(line.substr(0, line.find(' '))).value_or(0);
        }
    }
    return 0;
}

/// The command that runs the client with the write faults preloaded over the player's folder, logging to "faults" in
/// the scratch folder; in mode "until", the disk has room again once "space" is made there.
std::string WithWriteFaults(long at, std::string_view mode, std::string_view more = "") {
    return fmt::format("env LD_PRELOAD='{}' KVN_FAULT_ROOT='{}' KVN_FAULT_LOG='{}' KVN_FAULT_CUE='{}' KVN_FAULT_AT={} "
                       "KVN_FAULT_MODE={} {}",
                       (Testing::BuildDir() / "lib/libkvn_write_faults.so").string(),
                       (ScratchDir() / "player").string(), (ScratchDir() / "faults").string(),
                       (ScratchDir() / "space").string(), at, mode, more);
}

// The bundle cache's added folders are made as the boot starts, before the player can be shown anything. A full disk
// then does not stop the start: the first download into a folder makes it, and a full disk there is the out-of-space
// box, whose retry once the player has made room enters the game with the bundles cached in that folder.
TEST_F(Boot, ACacheFolderThatAFullDiskRefusesAtTheStartIsMadeByTheFirstDownload) {
    const fs::path player = ScratchDir() / "player", log = ScratchDir() / "faults", cue = ScratchDir() / "space";
    fs::path added;
    const auto faults = [](long at, std::string_view mode) { return WithWriteFaults(at, mode); };
    const auto cachedThere = [&] {
        return fs::is_directory(added) &&
               !Base::Directory::Files(added.string(), "__data", Base::Directory::Depth::Recursive).empty();
    };
    // A first start counts its operations, to find the one that makes an added folder which a bundle lands in.
    const std::string url = fmt::format("--headless --exit-when-ready --server {}", m_Server.Url());
    ASSERT_EQ(Run(url, "", faults(1, "list")), 0) << m_Output;
    for (int index = 0; index < 7 && added.empty(); ++index) {
        added = player / fmt::format("files/EngineCache{}", index);
        if (!cachedThere()) {
            added.clear();
        }
    }
    ASSERT_FALSE(added.empty()) << "No bundle landed in an added cache folder.";
    const long at = FaultNumberOf(log, "mkdir", added);
    ASSERT_GT(at, 0) << m_Output;

    // The disk refuses that one alone: the start goes on and the folder is made as a bundle lands in it.
    fs::remove_all(player);
    EXPECT_EQ(Run(url, "", faults(at, "once")), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("The bundle cache folder is made later")) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << m_Output;
    EXPECT_TRUE(cachedThere()) << m_Output;

    // The disk stays full from there on until the player makes room: the boot stops at the out-of-space box.
    fs::remove_all(player);
    EXPECT_EQ(Run(url + " --screenshot box.png", "", faults(at, "until")), 1) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. The disk is full")) << m_Output;
    EXPECT_TRUE(IsBlueButton(ColorAt(*Screenshot("box.png"), SecondButton))) << m_Output;
    // Its retry, once there is room, enters the game.
    fs::remove_all(player);
    const fs::path input = ScratchDir() / "input";
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    const int taps = open(input.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(taps, 0);
    const Base::ScopeExit closeTaps([taps] { close(taps); });
    const pid_t client = Start("--input input", faults(at, "until"));
    ASSERT_TRUE(WaitFor("Stopped: The disk is full")) << Output();
    EXPECT_THAT(Output(), Not(HasSubstr("Internal error"))) << Output();
    EXPECT_FALSE(cachedThere());
    Base::File::WriteAtomic(cue, "");
    const std::string retry = fmt::format("frames 10\ntap {} {}\n", SecondButton.X, SecondButton.Y);
    ASSERT_EQ(write(taps, retry.data(), retry.size()), static_cast<ssize_t>(retry.size()));
    ASSERT_TRUE(WaitFor("[Sample] Home: ")) << Output();
    EXPECT_TRUE(cachedThere()) << Output();
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
}

// A first start that has downloaded its bundles and then finds no room to save the source list stops at the
// out-of-space box. Its retry, once the player has made room, enters the game with what was downloaded: no bundle is
// fetched again.
TEST_F(Boot, ASourceListThatAFullDiskRefusesAfterTheDownloadsFetchesNothingAgainOnRetry) {
    const std::string url = fmt::format("--headless --exit-when-ready --server {}", m_Server.Url());
    ASSERT_EQ(Run(url, "", WithWriteFaults(1, "list")), 0) << m_Output;
    // The first operation on the saved source list that comes after a bundle has landed.
    long at = 0;
    bool downloaded = false;
    for (const std::string_view line : Base::SplitLines(Base::File::ReadText(ScratchDir() / "faults"))) {
        downloaded |= line.find("/__data") != std::string_view::npos;
        if (downloaded && line.find("/ManifestCache/sourceManifest_1_0_0") != std::string_view::npos) {
            at = Base::TryParse<long>(line.substr(0, line.find(' '))).value_or(0);
            break;
        }
    }
    ASSERT_GT(at, 0) << "The source list was not saved after a download.";
    fs::remove_all(ScratchDir() / "player");
    const Taps taps;
    const pid_t client = Start("--input input", WithWriteFaults(at, "until"));
    ASSERT_TRUE(WaitFor("Stopped: The disk is full")) << Output();
    EXPECT_THAT(Output(), Not(HasSubstr("Internal error"))) << Output();
    const size_t fetched = Bundles(m_Server).size();
    ASSERT_GT(fetched, 0u);
    Base::File::WriteAtomic(ScratchDir() / "space", "");
    ASSERT_TRUE(taps.Press(SecondButton));
    ASSERT_TRUE(WaitFor("[Sample] Home: ")) << Output();
    EXPECT_EQ(Bundles(m_Server).size(), fetched) << Output();
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
}

// A new version given up in a run is asked for again on the player's retry: the box that a later step of the same boot
// shows (the source list refused once by the device) starts a boot that pulls the stalled manifest once more. A
// manifest's time limit is fixed, so each stall costs its whole limit.
TEST_F(Boot, TheRetryOfABoxAsksAgainForANewVersionGivenUpInTheSameRun) {
    std::optional<DevServer::Server> cdn;
    ServeTheCdnApart(cdn);
    ASSERT_EQ(Launch(), 0) << m_Output;
    const int older = NewestVersion();
    ASSERT_NO_FATAL_FAILURE(PublishChangedTables());
    const std::string newManifest = fmt::format("*/android/manifest/hotfix/{}", older + 1);
    cdn->Inject(newManifest, {.Stall = true}, DevServer::Server::Always);
    const size_t asked = cdn->Requests(newManifest).size();
    const Taps taps;
    // The first write of the source list, which comes once the manifests are pulled.
    const fs::path list = ScratchDir() / "player/files/ManifestCache/sourceManifest_1_0_0";
    const pid_t client =
        Start("--input input",
              WithWriteFaults(1, "once", fmt::format("KVN_FAULT_ROOT='{}' KVN_FAULT_ERROR=EIO", list.string())));
    ASSERT_TRUE(WaitFor("Stopped: The device's storage failed")) << Output();
    EXPECT_THAT(Output(), HasSubstr("cannot be pulled; the complete version " + std::to_string(older) + " is kept"))
        << Output();
    EXPECT_EQ(cdn->Requests(newManifest).size(), asked + 1);
    ASSERT_TRUE(taps.Press(SecondButton));
    ASSERT_TRUE(WaitFor("[Sample] Home: ")) << Output();
    EXPECT_EQ(cdn->Requests(newManifest).size(), asked + 2);
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
    cdn->Release();
}

// A manifest that came whole, or the source list, whose copy the device refuses once with an I/O error is the device's
// storage failing, not the network: the player is told so, with a retry that writes what is kept in memory and fetches
// nothing again.
TEST_F(Boot, AKeptCopyThatTheDeviceRefusesIsToldAsItsStorageFailing) {
    const std::string url = fmt::format("--headless --exit-when-ready --server {}", m_Server.Url());
    ASSERT_EQ(Run(url, "", WithWriteFaults(1, "list", "KVN_FAULT_ERROR=EIO")), 0) << m_Output;
    const std::string counted = Base::File::ReadText(ScratchDir() / "faults");
    // The first operation on a pulled manifest's copy, and on the source list after a bundle has landed.
    const std::pair<const char*, std::function<bool(std::string_view, bool)>> kept[] = {
        {"a manifest",
         [](std::string_view line, bool) {
             return line.find("/ManifestCache/") != std::string_view::npos &&
                    line.find("/ManifestCache/sourceManifest_") == std::string_view::npos;
         }},
        {"the source list",
         [](std::string_view line, bool downloaded) {
             return downloaded && line.find("/ManifestCache/sourceManifest_") != std::string_view::npos;
         }},
    };
    for (const auto& [what, isIt] : kept) {
        long at = 0;
        bool downloaded = false;
        for (const std::string_view line : Base::SplitLines(counted)) {
            downloaded |= line.find("/__data") != std::string_view::npos;
            if (isIt(line, downloaded)) {
                at = Base::TryParse<long>(line.substr(0, line.find(' '))).value_or(0);
                break;
            }
        }
        ASSERT_GT(at, 0) << what << " was not kept.";
        fs::remove_all(ScratchDir() / "player");
        fs::remove(ScratchDir() / "input");
        // What this start asks for, each at most once.
        const auto askedOnce = [&, before = m_Server.Requests("*/android/*").size()] {
            std::vector<std::string> paths;
            for (const auto& request : m_Server.Requests("*/android/*")) {
                paths.push_back(request.Path);
            }
            paths.erase(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(before));
            return std::set<std::string>(paths.begin(), paths.end()).size() == paths.size();
        };
        const Taps taps;
        const pid_t client = Start("--input input", WithWriteFaults(at, "once", "KVN_FAULT_ERROR=EIO"));
        ASSERT_TRUE(WaitFor("Stopped: The device's storage failed")) << what << "\n" << Output();
        EXPECT_THAT(Output(), Not(HasSubstr("Network error"))) << what << "\n" << Output();
        ASSERT_TRUE(taps.Press(SecondButton));
        ASSERT_TRUE(WaitFor("[Sample] Home: ")) << what << "\n" << Output();
        EXPECT_TRUE(askedOnce()) << what << "\n" << Output();
        const auto [status, took] = Stop(client);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << "\n" << Output();
    }
}

// A bundle's download that the device refuses with an I/O error is its storage failing, not the network: the update
// stops at the storage box rather than try on and end at the network box, and its retry fetches the bundle and enters.
TEST_F(Boot, ADownloadThatTheDeviceRefusesIsToldAsItsStorageFailing) {
    const std::string url = fmt::format("--headless --exit-when-ready --server {}", m_Server.Url());
    ASSERT_EQ(Run(url, "", WithWriteFaults(1, "list", "KVN_FAULT_ERROR=EIO")), 0) << m_Output;
    // The first operation on a bundle's downloaded copy.
    long at = 0;
    for (const std::string_view line : Base::SplitLines(Base::File::ReadText(ScratchDir() / "faults"))) {
        if (line.find("/__data") != std::string_view::npos) {
            at = Base::TryParse<long>(line.substr(0, line.find(' '))).value_or(0);
            break;
        }
    }
    ASSERT_GT(at, 0) << "No bundle was downloaded.";
    fs::remove_all(ScratchDir() / "player");
    const Taps taps;
    const pid_t client = Start("--input input", WithWriteFaults(at, "once", "KVN_FAULT_ERROR=EIO"));
    ASSERT_TRUE(WaitFor("Stopped: The device's storage failed")) << Output();
    EXPECT_THAT(Output(), Not(HasSubstr("Network error"))) << Output();
    ASSERT_TRUE(taps.Press(SecondButton));
    ASSERT_TRUE(WaitFor("[Sample] Home: ")) << Output();
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
}

// Some network folders take no locks, refusing them in either of two ways: nothing then keeps a second client out,
// which the log says, and the start goes on.
TEST_F(Boot, AFolderThatCannotBeLockedIsLoggedAndTheStartGoesOn) {
    const std::string noLocks = "LD_PRELOAD=" + (Testing::BuildDir() / "lib/libtest-no-locks.so").string();
    for (const auto& [error, says] :
         {std::pair{"ENOLCK", "No locks available"}, std::pair{"EOPNOTSUPP", "Operation not supported"}}) {
        const std::string environment = fmt::format("{} KVN_NO_LOCKS_ERROR={}", noLocks, error);
        EXPECT_EQ(Run("--headless --exit-when-ready --server " + m_Server.Url(), environment), 0) << m_Output;
        EXPECT_THAT(m_Output, HasSubstr(fmt::format("[Warning] The data folder {} cannot be locked ({})",
                                                    (ScratchDir() / "player").string(), says)))
            << error << "\n"
            << m_Output;
        EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << error << "\n" << m_Output;
    }
}

/// A player's folder that lies elsewhere, or has something in its way.
struct MovedFolder {
    const char* What;
    /// Where the data folder's files are to be found once the client has run.
    fs::path (*Arrange)(const fs::path& player);
};

const MovedFolder MovedFolders[] = {
    {"the data folder as a link to another disk",
     [](const fs::path& player) {
         fs::create_directories(ScratchDir() / "disk/data");
         fs::create_directory_symlink(ScratchDir() / "disk/data", player);
         return ScratchDir() / "disk/data/files";
     }},
    {"the files folder as a link to another disk",
     [](const fs::path& player) {
         fs::create_directories(ScratchDir() / "disk/files");
         fs::create_directories(player);
         fs::create_directory_symlink(ScratchDir() / "disk/files", player / "files");
         return ScratchDir() / "disk/files";
     }},
    {"the data folder as a relative link",
     [](const fs::path& player) {
         fs::create_directories(ScratchDir() / "disk/data");
         fs::create_directory_symlink("disk/data", player);
         return ScratchDir() / "disk/data/files";
     }},
};

// A player who moved the game's data to another disk and left a link in its place keeps it all: the link is followed
// and stays, the device keeps its identifier, and nothing is fetched again.
TEST_F(Boot, ADataFolderThatIsALinkIsFollowedAndKept) {
    const fs::path player = ScratchDir() / "player";
    for (const MovedFolder& moved : MovedFolders) {
        fs::remove_all(player);
        fs::remove_all(ScratchDir() / "disk");
        const fs::path files = moved.Arrange(player);
        ASSERT_EQ(Launch(), 0) << moved.What << "\n" << m_Output;
        const std::string guid = KeptDeviceGuid(files);
        ASSERT_FALSE(guid.empty()) << moved.What;
        const size_t fetched = Bundles(m_Server).size();
        ASSERT_EQ(Launch(), 0) << moved.What << "\n" << m_Output;
        EXPECT_THAT(m_Output, HasSubstr("the update fetched nothing")) << moved.What << "\n" << m_Output;
        EXPECT_EQ(Bundles(m_Server).size(), fetched) << moved.What;
        EXPECT_EQ(KeptDeviceGuid(files), guid) << moved.What;
        EXPECT_TRUE(fs::is_symlink(player) || fs::is_symlink(player / "files")) << moved.What;
    }
}

// A link whose target is gone, as a removed disk leaves it, is still the player's: no start, a line that says why, and
// the link kept for the disk's return.
TEST_F(Boot, ADataFolderLinkThatLeadsNowhereStopsTheStartWithALine) {
    const fs::path player = ScratchDir() / "player", gone = ScratchDir() / "disk/data";
    for (const fs::path& link : {player, player / "files"}) {
        fs::remove_all(player);
        Base::Directory::CreateParent(link);
        fs::create_directory_symlink(gone, link);
        EXPECT_EQ(Launch(), 1) << link << "\n" << m_Output;
        EXPECT_EQ(m_Output,
                  fmt::format("kvn-client: The folder '{}' is a symbolic link to '{}', which is not a folder.\n",
                              link.string(), gone.string()));
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_FALSE(fs::exists(gone)) << link;
    }
}

// A file where the data folder or its files folder must be is not the client's to delete: it is moved aside, the log
// says where, and the start goes on.
TEST_F(Boot, AFileInPlaceOfTheDataFolderIsSetAsideAndSaidSo) {
    const fs::path player = ScratchDir() / "player";
    for (const fs::path& folder : {player, player / "files"}) {
        fs::remove_all(player);
        Base::Directory::CreateParent(folder);
        Base::File::WriteAtomic(folder, "the player's own");
        ASSERT_EQ(Launch(), 0) << folder << "\n" << m_Output;
        EXPECT_THAT(m_Output, HasSubstr("A file stood in place of the folder '" + folder.string() +
                                        "' and has been set aside as '" + folder.string() + ".damaged'"))
            << m_Output;
        EXPECT_EQ(Base::File::ReadText(folder.string() + ".damaged"), "the player's own");
        EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << m_Output;
    }
}

TEST_F(Boot, ARetryOnTheErrorBoxBootsOnceTheGatewayIsUp) {
    // On the retry button, beside its caption, once the box that the line announces has had frames to open.
    const auto tapRetry = [] {
        std::ofstream(ScratchDir() / "input", std::ios::app)
            << fmt::format("frames 10\ntap {} {}\n", SecondButton.X, SecondButton.Y);
    };
    constexpr const char* Stopped = "Stopped: Internal error";
    m_Server.Inject("/gateway2/*", {.Status = 503}, DevServer::Server::Always);
    EXPECT_EQ(Launch("--screenshot box.png"), 1);
    EXPECT_TRUE(IsBlueButton(ColorAt(*Screenshot("box.png"), SecondButton))) << m_Output;

    Base::File::WriteAtomic(ScratchDir() / "input", "");
    const size_t earlier = BootRecords().size();
    const pid_t client = Start("--input input");
    ASSERT_TRUE(WaitFor(Stopped)) << Output();
    tapRetry();
    ASSERT_TRUE(WaitFor(Stopped, 2)) << Output();
    m_Server.ClearFaults();
    // The stream answers the next three records late, so that later ones overtake them and wait in memory meanwhile.
    constexpr const char* Stream = DevServer::Analytics::StreamRoute;
    const size_t streamed = m_Server.Requests(Stream).size();
    m_Server.Inject(Stream, {.Stall = true}, 3);
    tapRetry();
    ASSERT_TRUE(WaitFor("Entering the game")) << Output();
    ASSERT_TRUE(m_Server.WaitForRequests(Stream, streamed + 3));
    m_Server.Release();
    const auto records = [&] {
        std::vector<std::string> all = BootRecords();
        all.erase(all.begin(), all.begin() + static_cast<ptrdiff_t>(earlier));
        return all;
    };
    const auto checked = std::ranges::find(CompleteBoot, "Version Checked");
    const auto expected = [&](std::vector<std::string>::const_iterator step) { return step < checked ? 3 : 1; };
    // Records travel side by side and any may be late, so the last step's arriving says nothing of the rest: wait until
    // every count holds.
    const auto countsHold = [&] {
        const std::vector<std::string> sent = records();
        for (auto step = CompleteBoot.begin(); step != CompleteBoot.end(); ++step) {
            if (std::ranges::count(sent, *step) < expected(step)) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(Eventually(countsHold)) << ::testing::PrintToString(records());
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
    // The boot's boxes show before any sound can be played, so their buttons ask for none.
    EXPECT_THAT(Output(), ::testing::Not(HasSubstr("Sound bank of event")));

    // One boot for each tap. A second would cancel the first at once. After the last box each stage comes once; of the
    // three attempts' records, those before the version check come three times, the rest once.
    const std::string output = Output();
    EXPECT_EQ(Occurrences(output, "OperationCanceledException"), 0u);
    const std::string afterBox = output.substr(output.rfind(Stopped));
    for (const std::string_view stage : Stages) {
        EXPECT_EQ(Occurrences(afterBox, stage), 1u) << stage << "\n" << output;
    }
    const std::vector<std::string> sent = records();
    for (auto step = CompleteBoot.begin(); step != CompleteBoot.end(); ++step) {
        EXPECT_EQ(std::ranges::count(sent, *step), expected(step)) << *step << "\n" << ::testing::PrintToString(sent);
    }
}

TEST_F(Boot, ATamperedModuleNeverRunsTheBoxSaysSoAndTheNextLaunchRecovers) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    // The next version publishes the module with a byte changed, which its signature no longer covers.
    const fs::path content = CopyOfTheContent();
    const fs::path module = content / "Assets/Domain/Game.dll.bytes";
    const Base::Bytes good = Base::File::ReadBytes(module);
    Base::Bytes bad = good;
    bad[bad.size() / 2] ^= 1;
    Base::File::WriteAtomic(module, bad);
    const int newest = NewestVersion();
    ASSERT_NO_FATAL_FAILURE(Publish(Testing::SourceDir() / "sample/content.json", content, newest + 1));

    EXPECT_EQ(Launch("--screenshot refused.png"), 1);
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Load assembly failed"));
    EXPECT_THAT(m_Output, ::testing::Not(HasSubstr("Invoke assembly = Game")));
    const auto box = Screenshot("refused.png");
    EXPECT_TRUE(IsGreenButton(ColorAt(*box, FirstButton)));
    EXPECT_TRUE(IsBlueButton(ColorAt(*box, SecondButton)));

    Base::File::WriteAtomic(module, good);
    ASSERT_NO_FATAL_FAILURE(Publish(Testing::SourceDir() / "sample/content.json", content, newest + 2));
    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Invoke assembly = Game"));
}

TEST_F(Boot, ADamagedCopyOfAModuleIsTakenAgainFromItsWholeBundleInTheSameBoot) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    // The copies taken out of the module's bundle, which are what the loader reads.
    std::vector<fs::path> modules;
    for (const auto& entry : fs::recursive_directory_iterator(ScratchDir() / "player")) {
        if (entry.is_regular_file() && entry.path().parent_path().filename() == "Game.dll") {
            modules.push_back(entry.path());
        }
    }
    ASSERT_FALSE(modules.empty());
    std::map<fs::path, Base::Bytes> whole;
    for (const fs::path& module : modules) {
        Base::Bytes bytes = whole[module] = Base::File::ReadBytes(module);
        bytes[bytes.size() / 2] ^= 1;
        Base::File::WriteAtomic(module, bytes);
    }

    const size_t fetched = Bundles(m_Server).size();
    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Invoke assembly = Game"));
    EXPECT_THAT(m_Output, Not(HasSubstr("Load assembly failed")));
    EXPECT_EQ(Bundles(m_Server).size(), fetched) << "the whole code bundle was fetched again";
    for (const auto& [module, bytes] : whole) {
        EXPECT_EQ(Base::File::ReadBytes(module), bytes) << module;
    }
}

/// Damage that leaves a cached bundle's entry unreadable to the client, which owns its data folder.
struct EntryDamage {
    const char* What;
    void (*Apply)(const fs::path& entry);
};

const EntryDamage EntryDamages[] = {
    {"an unreadable data file", [](const fs::path& entry) { fs::permissions(entry / "__data", fs::perms::none); }},
    {"an unreadable info file", [](const fs::path& entry) { fs::permissions(entry / "__info", fs::perms::none); }},
    {"an unreadable entry folder", [](const fs::path& entry) { fs::permissions(entry, fs::perms::none); }},
    {"a folder in place of the data file",
     [](const fs::path& entry) {
         fs::remove(entry / "__data");
         fs::create_directories(entry / "__data/inside");
     }},
    {"a folder in place of the info file",
     [](const fs::path& entry) {
         fs::remove(entry / "__info");
         fs::create_directory(entry / "__info");
     }},
};

/// The entry folders of the bundle cache, by hash.
std::map<std::string, fs::path> CacheEntries(const fs::path& files) {
    std::map<std::string, fs::path> entries;
    for (const auto& cache : fs::directory_iterator(files)) {
        const std::string name = cache.path().filename();
        if (cache.is_directory() && (name == "BundleCache" || name.starts_with("EngineCache"))) {
            for (const auto& prefix : fs::directory_iterator(cache)) {
                for (const auto& entry : fs::directory_iterator(prefix)) {
                    entries[entry.path().filename()] = entry.path();
                }
            }
        }
    }
    return entries;
}

/// Root reads whatever the modes say, so these boots run the client as a user of its own over a data folder it owns.
class UnprivilegedBoot : public Boot {
protected:
    UnprivilegedBoot() {
        // It must reach the data folder through the test's scratch folders too.
        for (fs::path folder = ScratchDir(); folder != fs::temp_directory_path() && folder != folder.parent_path();
             folder = folder.parent_path()) {
            fs::permissions(folder, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
        }
        Base::Directory::Create(m_Player);
        if (geteuid() == 0) {
            EXPECT_EQ(chown(m_Player.c_str(), 65534, 65534), 0);
        }
    }

    int LaunchUnprivileged() {
        return Run(fmt::format("--headless --exit-when-ready --server {}", m_Server.Url()), "", m_User);
    }

    /// What the damage made is the client's as well.
    void GiveThePlayerFolderToTheClient() const {
        if (geteuid() == 0) {
            ASSERT_EQ(std::system(fmt::format("chown -R 65534:65534 '{}'", m_Player.string()).c_str()), 0);
        }
    }

    const std::string m_User = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    const fs::path m_Player = ScratchDir() / "player", m_Sound = ScratchDir() / "sound";
};

TEST_F(UnprivilegedBoot, ACachedBundleThatCannotBeReadIsFetchedAgainInTheSameBoot) {
    ASSERT_EQ(LaunchUnprivileged(), 0) << m_Output;
    ASSERT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << m_Output;
    ASSERT_NO_FATAL_FAILURE(Restore(m_Player, m_Sound));
    const std::map<std::string, fs::path> entries = CacheEntries(m_Sound / "files");
    ASSERT_GT(entries.size(), 2u);

    for (const EntryDamage& damage : EntryDamages) {
        ASSERT_NO_FATAL_FAILURE(Restore(m_Sound, m_Player));
        for (const auto& [hash, entry] : CacheEntries(m_Player / "files")) {
            damage.Apply(entry);
        }
        ASSERT_NO_FATAL_FAILURE(GiveThePlayerFolderToTheClient());
        const size_t earlier = Bundles(m_Server).size();
        EXPECT_EQ(LaunchUnprivileged(), 0) << damage.What << "\n" << m_Output;
        EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << damage.What << "\n" << m_Output;
        for (const char* failure : {"go == null", "Failed to load text asset", "the boot stopped"}) {
            EXPECT_THAT(m_Output, Not(HasSubstr(failure))) << damage.What << "\n" << m_Output;
        }
        // Each damaged bundle once, and nothing that was whole.
        std::vector<std::string> fetched = Bundles(m_Server);
        fetched.erase(fetched.begin(), fetched.begin() + static_cast<ptrdiff_t>(earlier));
        std::multiset<std::string> hashes;
        for (const std::string& path : fetched) {
            hashes.insert(fs::path(path).filename());
        }
        std::multiset<std::string> damaged;
        for (const auto& [hash, entry] : entries) {
            damaged.insert(hash);
        }
        EXPECT_EQ(hashes, damaged) << damage.What;
        // What the boot left is whole again.
        for (const auto& [hash, entry] : CacheEntries(m_Player / "files")) {
            EXPECT_TRUE(fs::is_regular_file(entry / "__data") && fs::is_regular_file(entry / "__info"))
                << damage.What << " " << entry;
        }
    }
}

/// Damage to the data folder, beyond the bundle cache, that leaves a file or folder unreadable to its owner.
struct FolderDamage {
    const char* What;
    void (*Apply)(const fs::path& files);
};

void Unreadable(const fs::path& path) {
    fs::permissions(path, fs::perms::none);
}

const FolderDamage FolderDamages[] = {
    {"an unreadable preferences file with a sound copy",
     [](const fs::path& files) { Unreadable(files / "preferences.bin"); }},
    {"an unreadable preferences file and copy",
     [](const fs::path& files) {
         Unreadable(files / "preferences.bin");
         Unreadable(files / "preferences.bin.last");
     }},
    {"a folder in place of the preferences file",
     [](const fs::path& files) {
         fs::remove(files / "preferences.bin");
         fs::create_directories(files / "preferences.bin/inside");
     }},
    {"unreadable two-digit cache folders",
     [](const fs::path& files) {
         for (const auto& cache : fs::directory_iterator(files)) {
             if (cache.is_directory() && cache.path().filename().string().starts_with("EngineCache")) {
                 for (const auto& prefix : fs::directory_iterator(cache)) {
                     Unreadable(prefix.path());
                 }
             }
         }
     }},
    {"an unreadable manifest cache, with the repair flag",
     [](const fs::path& files) {
         Base::File::WriteAtomic(files / "FIX_ASSET_FLAG", "");
         Unreadable(files / "ManifestCache");
     }},
    {"an unreadable folder of the player's files", [](const fs::path& files) { Unreadable(files); }},
    {"an unreadable log folder", [](const fs::path& files) { Unreadable(files / "log"); }},
    {"a data folder without its owner's rights", [](const fs::path& files) { Unreadable(files.parent_path()); }},
    {"a data folder that its owner can only enter and change",
     [](const fs::path& files) {
         fs::permissions(files.parent_path(), fs::perms::owner_write | fs::perms::owner_exec);
     }},
    {"a file in place of the manifest cache",
     [](const fs::path& files) {
         fs::remove_all(files / "ManifestCache");
         Base::File::WriteAtomic(files / "ManifestCache", "");
     }},
    {"an unreadable folder of the extracted code",
     [](const fs::path& files) {
         for (const auto& entry : fs::recursive_directory_iterator(files / "extract")) {
             if (entry.is_directory() && entry.path().filename() == "Game.dll") {
                 Unreadable(entry.path());
             }
         }
     }},
    {"a folder in place of the extracted code",
     [](const fs::path& files) {
         for (const auto& entry : fs::recursive_directory_iterator(files / "extract")) {
             if (entry.is_regular_file() && entry.path().parent_path().filename() == "Game.dll") {
                 fs::remove(entry.path());
                 fs::create_directories(entry.path() / "inside");
             }
         }
     }},
    {"a file in place of a two-digit cache folder",
     [](const fs::path& files) {
         fs::path prefix;
         for (const auto& cache : fs::directory_iterator(files)) {
             if (cache.is_directory() && cache.path().filename().string().starts_with("EngineCache")) {
                 for (const auto& folder : fs::directory_iterator(cache)) {
                     prefix = folder.path();
                 }
             }
         }
         ASSERT_FALSE(prefix.empty());
         fs::remove_all(prefix);
         Base::File::WriteAtomic(prefix, "");
     }},
    {"a folder in place of the saved source list",
     [](const fs::path& files) {
         const fs::path list = files / "ManifestCache/sourceManifest_1_0_0";
         ASSERT_TRUE(fs::remove(list));
         fs::create_directories(list / "inside");
     }},
    {"a folder in place of a cached manifest",
     [](const fs::path& files) {
         for (const auto& entry : fs::directory_iterator(files / "ManifestCache/hotfix")) {
             fs::remove(entry.path());
             fs::create_directories(entry.path() / "inside");
         }
     }},
    {"a file in place of the extract folder",
     [](const fs::path& files) {
         fs::remove_all(files / "extract");
         Base::File::WriteAtomic(files / "extract", "");
     }},
};

// Each recovers in the same boot: the player reaches the home window, logged in, and no whole bundle is fetched again
// but for those that the damage took away or whose folder could not be read.
TEST_F(UnprivilegedBoot, ADamagedDataFolderRecoversInTheSameBoot) {
    ASSERT_EQ(LaunchUnprivileged(), 0) << m_Output;
    ASSERT_NO_FATAL_FAILURE(Restore(m_Player, m_Sound));
    const std::map<std::string, fs::path> cached = CacheEntries(m_Sound / "files");
    ASSERT_FALSE(cached.empty());
    for (const FolderDamage& damage : FolderDamages) {
        ASSERT_NO_FATAL_FAILURE(Restore(m_Sound, m_Player));
        damage.Apply(m_Player / "files");
        // Gone, or in a folder of the cache that its owner cannot read: the cache's scan passes those by.
        std::set<std::string> lost;
        for (const auto& [hash, entry] : cached) {
            const fs::path there = m_Player / fs::relative(entry, m_Sound);
            const fs::perms folder = fs::status(there.parent_path()).permissions();
            if (!fs::is_directory(there) || (folder & fs::perms::owner_read) == fs::perms::none) {
                lost.insert(hash);
            }
        }
        ASSERT_NO_FATAL_FAILURE(GiveThePlayerFolderToTheClient());
        const size_t asked = Bundles(m_Server).size();
        EXPECT_EQ(LaunchUnprivileged(), 0) << damage.What << "\n" << m_Output;
        const std::vector<std::string> bundles = Bundles(m_Server);
        for (size_t next = asked; next < bundles.size(); ++next) {
            EXPECT_TRUE(lost.contains(fs::path(bundles[next]).filename())) << damage.What << ": " << bundles[next];
        }
        EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << damage.What << "\n" << m_Output;
        for (const char* failure : {"Load assembly failed", "the boot stopped"}) {
            EXPECT_THAT(m_Output, Not(HasSubstr(failure))) << damage.What << "\n" << m_Output;
        }
        EXPECT_FALSE(fs::exists(m_Player / "files/FIX_ASSET_FLAG")) << damage.What;
    }
}

/// Preferences of which nothing whole can be read: the file holds no preferences, and neither does the copy of its
/// last save. (Rights alone are no such damage: the owner's are mended before the file is read.)
const FolderDamage UnreadablePreferences[] = {
    {"a garbled copy",
     [](const fs::path& files) {
         Base::File::WriteAtomic(files / "preferences.bin", "garbage");
         Base::File::WriteAtomic(files / "preferences.bin.last", "garbage");
     }},
    {"a folder in place of the copy",
     [](const fs::path& files) {
         Base::File::WriteAtomic(files / "preferences.bin", "garbage");
         fs::remove(files / "preferences.bin.last");
         fs::create_directories(files / "preferences.bin.last/inside");
     }},
    {"no copy",
     [](const fs::path& files) {
         Base::File::WriteAtomic(files / "preferences.bin", "garbage");
         fs::remove(files / "preferences.bin.last");
     }},
};

// The boot and the login go on over empty preferences, which say so once; the file is set aside, not lost, and the new
// identifier that the device is given is kept by the next start.
TEST_F(UnprivilegedBoot, PreferencesOfWhichNothingCanBeReadStartEmptyAndAreKept) {
    ASSERT_EQ(LaunchUnprivileged(), 0) << m_Output;
    ASSERT_NO_FATAL_FAILURE(Restore(m_Player, m_Sound));
    const std::string sound = KeptDeviceGuid(m_Sound / "files");
    ASSERT_FALSE(sound.empty());
    for (const FolderDamage& damage : UnreadablePreferences) {
        ASSERT_NO_FATAL_FAILURE(Restore(m_Sound, m_Player));
        damage.Apply(m_Player / "files");
        ASSERT_NO_FATAL_FAILURE(GiveThePlayerFolderToTheClient());
        EXPECT_EQ(LaunchUnprivileged(), 0) << damage.What << "\n" << m_Output;
        EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << damage.What << "\n" << m_Output;
        EXPECT_EQ(Occurrences(m_Output, "the store starts empty"), 1u) << damage.What << "\n" << m_Output;
        EXPECT_TRUE(fs::is_regular_file(m_Player / "files/preferences.bin.damaged")) << damage.What;
        const std::string made = KeptDeviceGuid(m_Player / "files");
        EXPECT_FALSE(made.empty()) << damage.What;
        EXPECT_NE(made, sound) << damage.What;

        EXPECT_EQ(LaunchUnprivileged(), 0) << damage.What << "\n" << m_Output;
        EXPECT_THAT(m_Output, Not(HasSubstr("preferences file"))) << damage.What << "\n" << m_Output;
        EXPECT_EQ(KeptDeviceGuid(m_Player / "files"), made) << damage.What;
    }
}

// An unreadable manifest cache is mended in the boot that meets it. A repair that cannot mend it, as the cache is not
// the client's to change, says so once and clears its flag, so that it does not stop every later boot the same way.
TEST_F(UnprivilegedBoot, AnUnreadableManifestCacheIsMendedAndARepairThatFailsEndsOnce) {
    ASSERT_EQ(LaunchUnprivileged(), 0) << m_Output;
    Unreadable(m_Player / "files/ManifestCache");
    ASSERT_NO_FATAL_FAILURE(GiveThePlayerFolderToTheClient());
    EXPECT_EQ(LaunchUnprivileged(), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << m_Output;
    // As the suite's other tests of what only root can set up, this part needs root, as CI runs.
    ASSERT_EQ(geteuid(), 0u) << "Only root can make a folder that the client may not change.";
    const fs::path flag = m_Player / "files/FIX_ASSET_FLAG", cache = m_Player / "files/ManifestCache";
    Base::File::WriteAtomic(flag, "");
    ASSERT_NO_FATAL_FAILURE(GiveThePlayerFolderToTheClient());
    ASSERT_EQ(chown(cache.c_str(), 0, 0), 0);
    Unreadable(cache);
    EXPECT_EQ(LaunchUnprivileged(), 1) << m_Output;
    size_t said = 0;
    for (size_t at = m_Output.find("Failed to fix asset"); at != std::string::npos;
         at = m_Output.find("Failed to fix asset", at + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 1u) << m_Output;
    EXPECT_FALSE(fs::exists(flag));
}

/// Spoils a byte of a cached bundle, which its check finds as it loads.
void Garble(const fs::path& entry) {
    Base::Bytes bytes = Base::File::ReadBytes(entry / "__data");
    bytes[bytes.size() / 2] ^= 1;
    Base::File::WriteAtomic(entry / "__data", bytes);
}

/// Spoils a byte of a cached bundle and leaves its times as they were, as a failing storage cell does: nothing tells
/// the boot of it, and only a read of the copy finds it.
void Rot(const fs::path& entry) {
    const auto written = fs::last_write_time(entry / "__data");
    Garble(entry);
    fs::last_write_time(entry / "__data", written);
}

/// Ways in which something outside the client spoils a cached bundle's data file.
const struct {
    const char* Name;
    void (*Harm)(const fs::path& data);
} Harms[] = {
    {"zeroed", [](const fs::path& data) { Base::File::WriteAtomic(data, std::string(fs::file_size(data), '\0')); }},
    {"halved", [](const fs::path& data) { fs::resize_file(data, fs::file_size(data) / 2); }},
    {"flipped", [](const fs::path& data) { Garble(data.parent_path()); }},
};

/// The cache entry of that bundle of the game's source, by the newest of its manifests that the folder keeps, or
/// nothing. A search of the entries' bytes for an asset's path would not do: the code names the paths it reads.
std::optional<fs::path> CachedEntryOf(const fs::path& files, const std::string& bundle) {
    long newest = -1;
    for (const auto& manifest : fs::directory_iterator(files / "ManifestCache/hotfix")) {
        newest = std::max(newest, Base::TryParse<long>(manifest.path().filename().string()).value_or(-1));
    }
    const auto manifest = KVN::ResourceManagement::BundleManifest::CreateFromFile(
        (files / "ManifestCache/hotfix" / std::to_string(newest)).string());
    const auto record = manifest ? manifest->GetBundleData(bundle) : nullptr;
    const std::map<std::string, fs::path> entries = CacheEntries(files);
    const auto entry = record ? entries.find(record->bundleHash) : entries.end();
    return entry == entries.end() ? std::nullopt : std::optional(entry->second);
}

// A cached bundle written to since the cache kept it is read before it is trusted: the boot that finds it damaged
// fetches it again, whether or not that boot reads it, so the game never meets the damage later.
TEST_F(Boot, ACachedBundleChangedSinceItWasKeptIsFetchedAgainByTheNextBoot) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    const fs::path files = ScratchDir() / "player/files", sound = ScratchDir() / "sound";
    ASSERT_NO_FATAL_FAILURE(Restore(files, sound));
    // One bundle of each kind that the game reads: code, tables, windows and the city's world.
    for (const char* kind : {"code.ab", "tables.ab", "home.ab", "city.ab"}) {
        for (const auto& [name, harm] : Harms) {
            const std::string what = fmt::format("{} {}", kind, name);
            ASSERT_NO_FATAL_FAILURE(Restore(sound, files));
            const std::optional<fs::path> entry = CachedEntryOf(files, kind);
            ASSERT_TRUE(entry) << what;
            harm(*entry / "__data");
            EXPECT_EQ(Launch(), 0) << what << "\n" << m_Output;
            EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << what << "\n" << m_Output;
            EXPECT_THAT(m_Output, HasSubstr("The cached copy of ")) << what << "\n" << m_Output;
            for (const auto& [hash, cached] : CacheEntries(files)) {
                const fs::path published = CdnFolder() / "android/content" / hash.substr(0, 2) / hash;
                EXPECT_EQ(Base::File::ReadBytes(cached / "__data"), Base::File::ReadBytes(published))
                    << what << ": " << cached;
            }
        }
    }
}

TEST_F(Boot, AGameWhoseFirstWindowCannotLoadIsNotReady) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    // Every cached bundle is spoiled, and the CDN serves none: the code and the tables run from their extracted copies.
    for (const auto& [hash, entry] : CacheEntries(ScratchDir() / "player/files")) {
        Rot(entry);
    }
    m_Server.Inject("*/android/content/*", {.Status = 404}, DevServer::Server::Always);
    EXPECT_EQ(Launch("--screenshot box.png"), 1) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Network error: The bundle ")) << m_Output;
    EXPECT_THAT(m_Output, Not(HasSubstr("\nready\n"))) << m_Output;
    // The player sees the network box, whose retry starts the game again, rather than a blank screen.
    EXPECT_TRUE(IsBlueButton(ColorAt(*Screenshot("box.png"), SecondButton))) << m_Output;
}

TEST_F(Boot, AGameWhoseTableCannotLoadIsNotReadyAndNamesIt) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    // The bundles that hold the tables (the code's too, which runs from its extracted copy) are spoiled, and the CDN
    // serves no bundle: the tables can be read from nowhere.
    int spoiled = 0;
    for (const auto& [hash, entry] : CacheEntries(ScratchDir() / "player/files")) {
        if (Base::AsText(Base::File::ReadBytes(entry / "__data")).find("Config/Tables/") != std::string_view::npos) {
            Rot(entry);
            ++spoiled;
        }
    }
    ASSERT_GT(spoiled, 0);
    m_Server.Inject("*/android/content/*", {.Status = 404}, DevServer::Server::Always);
    EXPECT_EQ(Launch("--screenshot box.png"), 1) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Network error: The bundle tables.ab ")) << m_Output;
    EXPECT_THAT(m_Output, Not(HasSubstr("\nready\n"))) << m_Output;
    EXPECT_TRUE(IsBlueButton(ColorAt(*Screenshot("box.png"), SecondButton))) << m_Output;
}

// A first window whose layout the content does not hold fails no bundle, and no download mends it: the player is told
// that the content is missing or broken rather than left a blank screen, and a run that waits for the game fails.
TEST_F(Boot, AGameWhoseFirstWindowIsMissingFromTheContentStopsAtABoxThatSaysSo) {
    const fs::path content = CopyOfTheContent();
    ASSERT_TRUE(fs::remove(content / "Assets/Q9/ResNew/UI/Prefab/Home.prefab"));
    ASSERT_NO_FATAL_FAILURE(Publish(Testing::SourceDir() / "sample/content.json", content, NewestVersion() + 1));
    EXPECT_EQ(Launch("--screenshot box.png"), 1) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. The window ")) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Home.prefab is missing from the content or broken")) << m_Output;
    EXPECT_THAT(m_Output, Not(HasSubstr("Network error"))) << m_Output;
    const auto box = Screenshot("box.png");
    EXPECT_TRUE(IsGreenButton(ColorAt(*box, FirstButton))) << m_Output;
    EXPECT_TRUE(IsBlueButton(ColorAt(*box, SecondButton))) << m_Output;
}

/// Spoils the code's cached bundle out of sight and loses its extracted copies, so that only a read of the bundle can
/// give the code. Gives the bundle's entry, if there is one.
std::optional<fs::path> SpoilTheCode(const fs::path& files) {
    const std::optional<fs::path> code = CachedEntryOf(files, "code.ab");
    if (code) {
        Rot(*code);
        fs::remove_all(files / "extract");
    }
    return code;
}

// The code's bundle spoiled with nothing to show it and its extracted copies lost, the CDN healthy: the read that finds
// the damage fetches the bundle again, and the boot waits for that copy rather than judge the bundle lost.
TEST_F(Boot, GameCodeWhoseBundleIsSpoiledIsFetchedAgainAndTheGameEnters) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    const std::optional<fs::path> code = SpoilTheCode(ScratchDir() / "player/files");
    ASSERT_TRUE(code);
    const size_t fetched = Bundles(m_Server).size();
    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << m_Output;
    EXPECT_THAT(m_Output, Not(HasSubstr("the boot stopped"))) << m_Output;
    EXPECT_EQ(Bundles(m_Server).size(), fetched + 1);
}

// A window's bundle, the tables' or the city's spoiled out of sight, the CDN healthy: the synchronous read that finds
// the damage fails at once and fetches the bundle again in the background. The player sees no box; the first window
// comes out once its new copy is in place, its table row is filled once the tables are back, and one tap on City shows
// the whole city, every building and soldier.
TEST_F(Boot, ABundleSpoiledOutOfSightIsFetchedAgainWithNoBoxWhileTheCdnWorks) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    const fs::path files = ScratchDir() / "player/files", sound = ScratchDir() / "sound";
    ASSERT_NO_FATAL_FAILURE(Restore(files, sound));
    const Taps taps;
    const struct {
        const char* Bundle;
        bool OpensTheCity = false;
    } rows[] = {{"home.ab"}, {"tables.ab"}, {"city.ab", true}};
    for (const auto& [bundle, opensTheCity] : rows) {
        ASSERT_NO_FATAL_FAILURE(Restore(sound, files));
        const std::optional<fs::path> entry = CachedEntryOf(files, bundle);
        ASSERT_TRUE(entry) << bundle;
        Rot(*entry);
        const fs::path published =
            CdnFolder() / "android/content" / entry->filename().string().substr(0, 2) / entry->filename();
        // Whole, as the cache renames a finished copy into place.
        const auto healed = [&] {
            std::error_code error;
            return fs::file_size(*entry / "__data", error) == fs::file_size(published) && !error &&
                   Base::File::ReadBytes(*entry / "__data") == Base::File::ReadBytes(published);
        };
        const size_t fetched = Bundles(m_Server).size();
        const pid_t client = Start("--input input");
        ASSERT_TRUE(WaitFor("[Sample] Home: ")) << bundle << "\n" << Output();
        EXPECT_TRUE(WaitFor("[Sample] Home row: ")) << bundle << "\n" << Output();
        if (opensTheCity) {
            ASSERT_TRUE(taps.Press(CityButton)) << Output();
            EXPECT_TRUE(WaitFor("[Sample] City: 4 buildings, 6 soldiers")) << Output();
        }
        EXPECT_TRUE(Eventually(healed)) << bundle << "\n" << Output();
        const auto [status, took] = Stop(client);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bundle << "\n" << Output();
        EXPECT_THAT(Output(), Not(HasSubstr("Stopped:"))) << bundle << "\n" << Output();
        EXPECT_EQ(Bundles(m_Server).size(), fetched + 1) << bundle;
    }
}

// The code's bundle spoiled with nothing to show it, its extracted copies lost and the CDN unreachable: the code can be
// had from nowhere, which the player is told as a network failure, not as broken code. The retry, with the CDN back,
// fetches the bundle and enters the game.
TEST_F(Boot, GameCodeWhoseBundleCanNeitherBeReadNorFetchedStopsAtTheNetworkBoxWhoseRetryEnters) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    const std::optional<fs::path> code = SpoilTheCode(ScratchDir() / "player/files");
    ASSERT_TRUE(code);
    m_Server.Inject("*/android/content/*", {.Hangup = true}, DevServer::Server::Always);
    const Taps taps;
    const pid_t client = Start("--input input");
    ASSERT_TRUE(WaitFor("Stopped: Network error: The game code ")) << Output();
    EXPECT_THAT(Output(), Not(HasSubstr("Load assembly failed"))) << Output();
    m_Server.ClearFaults();
    const size_t fetched = Bundles(m_Server).size();
    ASSERT_TRUE(taps.Press(SecondButton));
    ASSERT_TRUE(WaitFor("[Sample] Home: ")) << Output();
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
    // Only the code is fetched again, not the whole content.
    const std::vector<std::string> bundles = Bundles(m_Server);
    EXPECT_THAT(std::vector(bundles.begin() + static_cast<ptrdiff_t>(fetched), bundles.end()),
                ElementsAre(EndsWith(code->filename().string())));
    EXPECT_EQ(Base::File::ReadBytes(*code / "__data"),
              Base::File::ReadBytes(CdnFolder() / "android/content" / code->filename().string().substr(0, 2) /
                                    code->filename()));
}

// A cached copy spoiled out of sight, which the game reads once it runs, whose fetch again the device refuses from its
// first write on, for want of room or with an I/O error: the player is told so, not of a network failure, and the
// retry, once the device takes the copy, enters the game with that bundle alone fetched once more.
TEST_F(Boot, ABundleFetchedAgainThatTheDeviceRefusesIsToldAsSuchAndTheRetryEnters) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    const fs::path files = ScratchDir() / "player/files", sound = ScratchDir() / "sound";
    ASSERT_NO_FATAL_FAILURE(Restore(files, sound));
    const struct {
        const char* Bundle;
        const char* Error;
        const char* Stop;
    } rows[] = {
        {"home.ab", "ENOSPC", "Stopped: The disk is full: The bundle home.ab "},
        {"home.ab", "EIO", "Stopped: The device's storage failed: The bundle home.ab "},
        {"code.ab", "ENOSPC", "Stopped: The disk is full: The game code "},
        {"code.ab", "EIO", "Stopped: The device's storage failed: The game code "},
    };
    for (const auto& [bundle, error, stop] : rows) {
        const std::string what = fmt::format("{} {}", bundle, error);
        ASSERT_NO_FATAL_FAILURE(Restore(sound, files));
        const std::optional<fs::path> entry =
            bundle == std::string_view("code.ab") ? SpoilTheCode(files) : CachedEntryOf(files, bundle);
        ASSERT_TRUE(entry) << what;
        if (bundle != std::string_view("code.ab")) {
            Rot(*entry);
        }
        fs::remove(ScratchDir() / "space");
        fs::remove(ScratchDir() / "input");
        const Taps taps;
        // Every write into the bundle's cache entry fails until there is room again.
        const pid_t client = Start(
            "--input input",
            WithWriteFaults(1, "until", fmt::format("KVN_FAULT_ROOT='{}' KVN_FAULT_ERROR={}", entry->string(), error)));
        ASSERT_TRUE(WaitFor(stop)) << what << "\n" << Output();
        EXPECT_THAT(Output(), Not(HasSubstr("Network error"))) << what << "\n" << Output();
        const size_t fetched = Bundles(m_Server).size();
        Base::File::WriteAtomic(ScratchDir() / "space", "");
        ASSERT_TRUE(taps.Press(SecondButton));
        ASSERT_TRUE(WaitFor("[Sample] Home: ")) << what << "\n" << Output();
        const auto [status, took] = Stop(client);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << "\n" << Output();
        const std::vector<std::string> bundles = Bundles(m_Server);
        EXPECT_THAT(std::vector(bundles.begin() + static_cast<ptrdiff_t>(fetched), bundles.end()),
                    ElementsAre(EndsWith(entry->filename().string())))
            << what;
    }
}

// A cached copy spoiled out of sight, which the game reads once it runs, and a CDN that cannot give it again: whatever
// the bundle and however the CDN fails, the player is shown the network box, never a crash, a frozen frame or a
// half-window. One test a bundle and a failure, each of its own: every row boots the client, many times slower on an
// emulated processor.
class SpoiledOutOfSight : public Boot, public testing::WithParamInterface<std::tuple<size_t, size_t>> {};

TEST_P(SpoiledOutOfSight, ABundleThatTheCdnCannotGiveAgainEndsAtTheNetworkBox) {
    std::optional<DevServer::Server> cdn;
    const auto serve = [&] { ServeTheCdnApart(cdn); };
    ASSERT_NO_FATAL_FAILURE(BootASoundFolderFromACdnApart(cdn));
    const fs::path player = ScratchDir() / "player", sound = ScratchDir() / "sound";
    // Each bundle by an asset path it holds (the code's names the tables too), and the stop line of the load that finds
    // it spoiled. The code runs from its extracted copies, which are lost too. The city loads only once the player
    // taps it on the first window.
    const struct {
        const char* Path;
        const char* Stop;
        bool OpensTheCity = false;
    } bundles[] = {{"Assets/Domain/", "Network error: The game code "},
                   {"Config/Tables/", "Network error: The bundle tables.ab "},
                   {"ResNew/Home/", "Network error: The bundle home.ab "},
                   {"ResNew/City/", "Network error: The bundle city.ab ", true}};
    const std::pair<const char*, std::function<void()>> failures[] = {
        {"404", [&] { cdn->Inject("*/android/content/*", {.Status = 404}, DevServer::Server::Always); }},
        {"stalled", [&] { cdn->Inject("*/android/content/*", {.Stall = true}, DevServer::Server::Always); }},
        {"offline", [&] { cdn->Stop(); }},
    };
    const auto& [path, stop, opensTheCity] = bundles[std::get<0>(GetParam())];
    std::optional<Taps> taps;
    if (opensTheCity) {
        taps.emplace();
    }
    const auto& [failure, fail] = failures[std::get<1>(GetParam())];
    const std::string what = fmt::format("{} {}", path, failure);
    ASSERT_NO_FATAL_FAILURE(Restore(sound, player));
    for (const auto& [hash, entry] : CacheEntries(player / "files")) {
        if (Base::AsText(Base::File::ReadBytes(entry / "__data")).find(path) != std::string_view::npos) {
            Rot(entry);
        }
    }
    if (path == std::string_view("Assets/Domain/")) {
        fs::remove_all(player / "files/extract");
    }
    serve();
    fail();
    if (!opensTheCity) {
        EXPECT_EQ(Launch("--app-dir app --screenshot box.png"), 1) << what << "\n" << m_Output;
        EXPECT_THAT(m_Output, HasSubstr(std::string("the boot stopped. ") + stop)) << what << "\n" << m_Output;
        EXPECT_TRUE(IsBlueButton(ColorAt(*Screenshot("box.png"), SecondButton))) << what << "\n" << m_Output;
        cdn->Release();
        return;
    }
    // The player taps the city; its load tells of the spoiled bundle, and the box's retry, with the CDN back,
    // starts the game again, whose update fetches the bundle anew.
    const pid_t client = Start("--app-dir app --input input");
    ASSERT_TRUE(WaitFor("[Sample] Home: ")) << what << "\n" << Output();
    ASSERT_TRUE(taps->Press(CityButton));
    EXPECT_TRUE(WaitFor(std::string("Stopped: ") + stop)) << what << "\n" << Output();
    cdn->Release();
    serve();
    ASSERT_TRUE(taps->Press(SecondButton));
    EXPECT_TRUE(WaitFor("[Sample] Home: ", 2)) << what << "\n" << Output();
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << "\n" << Output();
}

INSTANTIATE_TEST_SUITE_P(Boot, SpoiledOutOfSight,
                         testing::Combine(testing::Values(0, 1, 2, 3), testing::Values(0, 1, 2)));

/// A button of the first window that opens another window, as the sample's content lays them out: each child of the
/// first window's layout that takes taps and is named as a layout beside it, at the centre of its rectangle on a
/// 1280 x 720 screen from the top left (its anchors are at a corner of the screen).
struct WindowButton {
    std::string Window;
    Place At;
    /// The layout, each asset it names and the window's own folder of the content, by path ("/" at a folder's end),
    /// whose bundles the window reads as it opens.
    std::vector<std::string> Reads;
};

std::vector<WindowButton> WindowButtonsOfTheSample() {
    const fs::path layouts = Testing::SourceDir() / "sample/content/Assets/Q9/ResNew/UI/Prefab";
    const Base::Value home = Base::LenientJson::Read(Base::File::ReadText(layouts / "Home.prefab"));
    const auto number = [](const Base::Value& value) {
        return value.IsInt() ? static_cast<double>(value.AsInt()) : value.AsDouble();
    };
    std::vector<WindowButton> buttons;
    for (const Base::Value& child : home["children"].AsList()) {
        const std::string& name = child["name"].AsText();
        const fs::path layout = layouts / (name + ".prefab");
        const Base::Value* rectangle = nullptr;
        bool taps = false;
        for (const Base::Value& component : child["components"].AsList()) {
            const std::string& type = component["$type"].AsText();
            rectangle = type == "RectTransform" ? &component : rectangle;
            taps = taps || type == "KVN.EventTriggerListener";
        }
        if (!taps || !rectangle || !fs::exists(layout) || !(*rectangle).Find("AnchorMin")) {
            continue;
        }
        const Base::ValueList& anchor = (*rectangle)["AnchorMin"].AsList();
        const Base::ValueList& position = (*rectangle)["AnchoredPosition"].AsList();
        WindowButton button{name,
                            {static_cast<int>(number(anchor[0]) * 1280 + number(position[0])),
                             static_cast<int>(720 - (number(anchor[1]) * 720 + number(position[1])))},
                            {"Assets/Q9/ResNew/UI/Prefab/" + name + ".prefab", "Assets/Q9/ResNew/" + name + "/"}};
        // Every asset path that the layout names, a sprite's without its name in the atlas.
        const std::string text = Base::File::ReadText(layout);
        for (size_t at = text.find("\"Assets/"); at != std::string::npos; at = text.find("\"Assets/", at + 1)) {
            const size_t end = text.find_first_of("\"#", at + 1);
            button.Reads.push_back(text.substr(at + 1, end - at - 1));
        }
        buttons.push_back(std::move(button));
    }
    return buttons;
}

/// The cache entries of the bundles that hold those assets, by the newest manifest that the folder keeps, with each
/// bundle's name.
std::map<fs::path, std::string> EntriesHolding(const fs::path& files, const std::vector<std::string>& assets) {
    std::map<fs::path, std::string> entries;
    long newest = -1;
    for (const auto& manifest : fs::directory_iterator(files / "ManifestCache/hotfix")) {
        newest = std::max(newest, Base::TryParse<long>(manifest.path().filename().string()).value_or(-1));
    }
    const auto manifest = KVN::ResourceManagement::BundleManifest::CreateFromFile(
        (files / "ManifestCache/hotfix" / std::to_string(newest)).string());
    if (!manifest) {
        return entries;
    }
    // An asset that the window names, or one in a folder that it names (the window's own, which its code reads from).
    for (const auto& [path, bundle] : manifest->Names()) {
        const bool read = std::ranges::any_of(assets, [&](const std::string& asset) {
            return Base::EqualsIgnoreCase(path, asset) ||
                   (asset.ends_with('/') && Base::StartsWithIgnoreCase(path, asset));
        });
        const std::optional<fs::path> entry = read && bundle ? CachedEntryOf(files, bundle->bundleName) : std::nullopt;
        if (entry) {
            entries.emplace(*entry, bundle->bundleName);
        }
    }
    return entries;
}

// The game is up, and the player opens a window whose cached bundles were damaged after the boot (gone, zeroed,
// halved, flipped), while the CDN cannot give them again: the player sees either the window whole, from what the game
// already holds, or the network box, never a crash, a frozen frame or a half-window; and once the CDN is back, the
// box's retry leads to the first window, from which the window opens whole. Each window of the sample is found from
// its content, so that a window a later change adds joins by itself. One test a window and a failure of the CDN:
// every row boots the client.
class DamagedWhileAWindowLoads : public Boot, public testing::WithParamInterface<std::tuple<size_t, size_t>> {};

TEST_P(DamagedWhileAWindowLoads, TheWindowComesWholeOrTheNetworkBoxWhoseRetryLeadsToItWhole) {
    const std::vector<WindowButton> buttons = WindowButtonsOfTheSample();
    ASSERT_LT(std::get<0>(GetParam()), buttons.size());
    const WindowButton& button = buttons[std::get<0>(GetParam())];
    std::optional<DevServer::Server> cdn;
    const auto serve = [&] { ServeTheCdnApart(cdn); };
    ASSERT_NO_FATAL_FAILURE(BootASoundFolderFromACdnApart(cdn));
    // A debug run, so that the developer's window has its button too.
    Base::File::WriteAtomic(ScratchDir() / "app/data/Resources/AppSettings.asset",
                            R"({"$type": "KVN.AppSettings", "AllowDebugLinks": true})");
    const std::string options = "--app-dir app --url 'kvn://open?lumoraxtest=true' --input input";
    const fs::path player = ScratchDir() / "player", sound = ScratchDir() / "sound";
    std::string bundles;
    for (const auto& [entry, bundle] : EntriesHolding(sound / "files", button.Reads)) {
        bundles += (bundles.empty() ? "" : " ") + bundle;
    }
    ASSERT_FALSE(bundles.empty()) << button.Window << " reads no cached bundle";
    const std::pair<const char*, std::function<void()>> failures[] = {
        {"offline", [&] { cdn->Stop(); }},
        {"stalled", [&] { cdn->Inject("*/android/content/*", {.Stall = true}, DevServer::Server::Always); }},
    };
    const auto& [failure, fail] = failures[std::get<1>(GetParam())];
    const std::pair<const char*, void (*)(const fs::path&)> damages[] = {
        {"missing", [](const fs::path& data) { fs::remove(data); }},
        {Harms[0].Name, Harms[0].Harm},
        {Harms[1].Name, Harms[1].Harm},
        {Harms[2].Name, Harms[2].Harm},
    };
    const std::string loaded = fmt::format("[UIBase] The window {}Window is loaded", button.Window);
    for (const auto& [damage, harm] : damages) {
        const std::string what = fmt::format("{} {} {}", button.Window, damage, failure);
        ASSERT_NO_FATAL_FAILURE(Restore(sound, player));
        fs::remove(ScratchDir() / "input");
        serve();
        const Taps taps;
        const pid_t client = Start(options);
        ASSERT_TRUE(WaitFor("[Sample] Home: ")) << what << "\n" << Output();
        for (const auto& [entry, bundle] : EntriesHolding(player / "files", button.Reads)) {
            harm(entry / "__data");
        }
        fail();
        const size_t tapped = Output().size();
        ASSERT_TRUE(taps.Press(button.At));
        // The window, or the box; the frames go on either way, which the box's tap below needs.
        ASSERT_TRUE(Eventually([&] {
            const std::string output = Output();
            return Base::Contains(output, loaded) || Base::Contains(output, "Stopped: ");
        })) << what
            << "\n"
            << Output();
        // A window that waits for a copy fetched again, which the CDN cannot give, ends at the box, not half-drawn.
        if (Output().find(" is fetched again", tapped) != std::string::npos) {
            EXPECT_TRUE(WaitFor("Stopped: ")) << what << "\n" << Output();
        }
        const bool boxed = Base::Contains(Output(), "Stopped: ");
        std::cout << what << " (" << bundles << "): " << (boxed ? "the box, then its retry" : "the window") << "\n";
        cdn->Release();
        serve();
        if (boxed) {
            EXPECT_THAT(Output(), HasSubstr("Stopped: Network error: The bundle ")) << what << "\n" << Output();
            ASSERT_TRUE(taps.Press(SecondButton));
            ASSERT_TRUE(WaitFor("[Sample] Home: ", 2)) << what << "\n" << Output();
            const size_t shown = Occurrences(Output(), loaded), retried = Output().size();
            ASSERT_TRUE(taps.Press(button.At));
            EXPECT_TRUE(WaitFor(loaded, shown + 1)) << what << "\n" << Output();
            // Whole: what it waits for came back.
            if (Output().find(" is fetched again", retried) != std::string::npos) {
                EXPECT_TRUE(WaitFor(" was fetched again")) << what << "\n" << Output();
            }
        }
        const auto [status, took] = Stop(client);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what << "\n" << Output();
        EXPECT_THAT(Output(), Not(HasSubstr("Sanitizer"))) << what << "\n" << Output();
        EXPECT_EQ(Occurrences(Output(), "Stopped: "), boxed ? 1U : 0U) << what << "\n" << Output();
    }
}

// The sample's first window has at least its city, chat, shop, mail, widgets and developer buttons.
TEST(SampleWindows, AreFoundFromItsContent) {
    std::vector<std::string> names;
    for (const WindowButton& button : WindowButtonsOfTheSample()) {
        names.push_back(button.Window);
    }
    EXPECT_THAT(names, testing::IsSupersetOf({"City", "Chat", "Shop", "Mail", "Widgets", "Dev"}));
    EXPECT_THAT(
        WindowButtonsOfTheSample(),
        testing::Contains(testing::Field(&WindowButton::At, testing::AllOf(testing::Field(&Place::X, CityButton.X),
                                                                           testing::Field(&Place::Y, CityButton.Y)))));
}

INSTANTIATE_TEST_SUITE_P(Boot, DamagedWhileAWindowLoads,
                         testing::Combine(testing::Range<size_t>(0, WindowButtonsOfTheSample().size()),
                                          testing::Values(0, 1)),
                         [](const auto& info) {
                             return WindowButtonsOfTheSample()[std::get<0>(info.param)].Window +
                                    (std::get<1>(info.param) == 0 ? "Offline" : "Stalled");
                         });

// A write of an extracted copy of the code that the device refuses once, not for want of space, leaves nothing in its
// place: the modules are taken from their bundles once more, and the game is entered.
TEST_F(Boot, AnExtractedCopyOfTheCodeWhoseWriteFailsOnceIsWrittenAgain) {
    const fs::path player = ScratchDir() / "player", log = ScratchDir() / "faults";
    const auto faults = [](long at, std::string_view mode) { return WithWriteFaults(at, mode, "KVN_FAULT_ERROR=EIO"); };
    const std::string url = fmt::format("--headless --exit-when-ready --server {}", m_Server.Url());
    ASSERT_EQ(Run(url, "", faults(1, "list")), 0) << m_Output;
    long at = 0;
    for (const std::string_view line : Base::SplitLines(Base::File::ReadText(log))) {
        if (line.find(" rename ") != std::string_view::npos && line.find("/extract/") != std::string_view::npos &&
            line.find(".dll") != std::string_view::npos) {
            at = Base::TryParse<long>(line.substr(0, line.find(' '))).value_or(0);
            break;
        }
    }
    ASSERT_GT(at, 0) << "No extracted copy of the code was renamed into place.";
    fs::remove_all(player);
    EXPECT_EQ(Run(url, "", faults(at, "once")), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("[Sample] Home: ")) << m_Output;
    EXPECT_THAT(m_Output, Not(HasSubstr("Load assembly failed"))) << m_Output;
}

// Refused a second time, as the modules are taken from their bundles once more, the extracted copy of the code is the
// device's storage failing, not the code: the storage box tells the player, and its retry starts the game again in the
// same process, which meets a sound disk and enters without another box, from the code's bundle it kept.
TEST_F(Boot, AnExtractedCopyOfTheCodeRefusedTwiceIsToldAsTheStorageFailingAndItsRetryEnters) {
    const std::string copy = R"(<data>/files/extract/Assets/Domain/Game\.dll/[0-9a-f]+\.bytes\.tmp$)";
    const Taps taps;
    const pid_t client =
        Start("--input input", WithWriteFaults(1, "once",
                                               fmt::format("KVN_FAULT_ERROR=EIO KVN_FAULT_MATCH='^write {0}' "
                                                           "KVN_FAULT_THEN='2 ^open {0}'",
                                                           copy)));
    ASSERT_TRUE(WaitFor("Stopped: ")) << Output();
    EXPECT_THAT(Output(), HasSubstr("Stopped: The device's storage failed: The game code ")) << Output();
    EXPECT_THAT(Output(), Not(HasSubstr("Load assembly failed"))) << Output();
    const std::string faults = Base::File::ReadText(ScratchDir() / "faults");
    ASSERT_THAT(faults, HasSubstr(" write ")) << faults;
    ASSERT_THAT(faults, HasSubstr("then open ")) << faults;
    // The code's bundle is kept: the retry extracts the modules from it and downloads no bundle.
    const size_t fetched = Bundles(m_Server).size();
    ASSERT_GT(fetched, 0U);
    ASSERT_TRUE(taps.Press(SecondButton));
    ASSERT_TRUE(WaitFor("[Sample] Home: ")) << Output();
    EXPECT_EQ(Occurrences(Output(), "Stopped: "), 1U) << Output();
    EXPECT_EQ(Bundles(m_Server).size(), fetched) << "the code's bundle was downloaded again\n" << Output();
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
}

// The boot's screens read their texts before the CDN is named, so a damaged copy of their bundle cannot be fetched
// again then: the update fetches it, and the game reads its texts from that copy in the same boot.
TEST_F(Boot, ADamagedBundleOfTextsIsFetchedAgainAndReadInTheSameBoot) {
    ASSERT_EQ(Launch(), 0) << m_Output;
    // A version whose texts differ from the installed ones, which are then read from the cache.
    const fs::path content = CopyOfTheContent();
    const fs::path texts = content / "Assets/Q9/Config/Gen/i18n/en.lang";
    Base::File::WriteAtomic(texts, Base::Replace(Base::File::ReadText(texts), "\"Welcome, commander {0}\"",
                                                 "\"Welcome back, commander {0}\""));
    ASSERT_NO_FATAL_FAILURE(Publish(Testing::SourceDir() / "sample/content.json", content, NewestVersion() + 1));
    ASSERT_EQ(Launch(), 0) << m_Output;
    const std::string home = "[Sample] Home: Welcome back, commander";
    ASSERT_THAT(m_Output, HasSubstr(home)) << m_Output;
    for (const auto& [name, harm] : Harms) {
        // Every cached bundle, among them that of the texts.
        for (const auto& [hash, entry] : CacheEntries(ScratchDir() / "player/files")) {
            harm(entry / "__data");
        }
        EXPECT_EQ(Launch(), 0) << name << "\n" << m_Output;
        EXPECT_THAT(m_Output, HasSubstr("Failed to load text asset")) << name << "\n" << m_Output;
        EXPECT_THAT(m_Output, HasSubstr(home)) << name << "\n" << m_Output;
        EXPECT_THAT(m_Output, Not(HasSubstr("the boot stopped"))) << name << "\n" << m_Output;
    }
}

TEST_F(Boot, ADeferredModuleLoadsWhenItsGroupArrives) {
    // The app fetches the group "Chapter2" in the background from the start; its module is not in "Main".
    const fs::path app = ScratchDir() / "app";
    Base::Directory::Create(app);
    for (const char* folder : {"data", "package"}) {
        fs::copy(Testing::BuildDir() / "app" / folder, app / folder, fs::copy_options::recursive);
    }
    Base::File::WriteAtomic(app / "data/Resources/HotUpdateConfig.asset",
                            R"({"$type": "KVN.HotUpdateConfig", "HotupdateDllNames": ["Game", "Camp"]})");
    Base::File::WriteAtomic(app / "data/Resources/StreamingSettings.asset",
                            R"({"$type": "KVN.StreamingSettings", "streamingGroups": {
                                "m_keys": ["Chapter2"], "m_values": [{"retrieveType": "Background"}]}})");
    const fs::path content = ScratchDir() / "chapter2";
    Base::Directory::Create(content / "Assets/Domain");
    fs::copy(Testing::BuildDir() / "modules/Camp.dll.bytes", content / "Assets/Domain");
    Base::File::WriteAtomic(content / "content.json", R"({"sources": [{"name": "ondemand", "update": "onDemand",
        "bundles": [{"name": "camp.ab", "assets": ["Assets/Domain"], "groups": ["Chapter2"], "packaged": false}]}]})");
    const auto bundles = [] {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(CdnFolder() / "android/content")) {
            if (entry.is_regular_file()) {
                names.insert(entry.path().filename());
            }
        }
        return names;
    };
    const std::set<std::string> before = bundles();
    ASSERT_NO_FATAL_FAILURE(Publish(content / "content.json", content, 1));
    std::vector<std::string> added;
    std::ranges::set_difference(bundles(), before, std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    m_Gateway.SetSource("ondemand", "1", 1);
    const std::string module = "*/android/content/*" + added[0] + "*";
    m_Server.Inject(module, {.Stall = true}, DevServer::Server::Always);

    const pid_t client = Start("--app-dir app");
    ASSERT_TRUE(WaitFor("Entering the game")) << Output();
    ASSERT_TRUE(m_Server.WaitForRequests(module));
    EXPECT_THAT(Output(), ::testing::Not(HasSubstr("Camp runs")));

    m_Server.ClearFaults();
    m_Server.Release();
    EXPECT_TRUE(WaitFor("Camp runs")) << Output();
    const auto [status, took] = Stop(client);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
    EXPECT_EQ(Occurrences(Output(), "Camp runs"), 1u);
}

TEST_F(Boot, DownloadsFromTheCdnThatAnsweredFirst) {
    const int dead = DevServer::Server().Port();
    DevServer::Server slow({.Content = CdnFolder()}), fast({.Content = CdnFolder()});
    slow.Inject("*/manifest/*", {.Stall = true}, DevServer::Server::Always);
    m_Gateway.SetCdns({fmt::format("http://127.0.0.1:{}", dead), slow.Url(), fast.Url()});

    ASSERT_EQ(Launch(), 0) << m_Output;
    EXPECT_THAT(Bundles(slow), ::testing::IsEmpty());
    EXPECT_THAT(Bundles(fast), ::testing::Not(::testing::IsEmpty()));
    // The client's own settings name the services' address as a CDN too; the choice holds over them.
    EXPECT_THAT(Bundles(m_Server), ::testing::IsEmpty());
    slow.Release();
}

/// How long the client said its quit took, from the request to the end of its shutdown; none if it said nothing.
std::optional<double> QuitSeconds(const std::string& output) {
    constexpr std::string_view Said = "Quit in ";
    const size_t at = output.rfind(Said);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return Base::TryParse<double>(Base::Split(output.substr(at + Said.size()), ' ').front());
}

// Where the server stalls a request, it holds it until the client has ended: the quit must not wait for it.
TEST_F(Boot, QuitsAtAnyStageWithoutWaitingForTheServices) {
    struct Stage {
        const char* Spoiled;
        DevServer::Fault Fault;
        const char* Line;
    };
    const Stage stages[] = {
        {"/gateway2/*", {.Stall = true}, "Fetching the entrance"},
        {"/gateway2/*", {.Status = 503}, "Stopped: Internal error"},
        {"*/android/content/*", {.Stall = true}, "Updating the content from"},
        {"", {}, "Entering the game"},
    };
    for (const auto& [spoiled, fault, stage] : stages) {
        m_Server.ClearFaults();
        fs::remove_all(ScratchDir() / "player");
        if (*spoiled) {
            m_Server.Inject(spoiled, fault, DevServer::Server::Always);
        }
        const pid_t client = Start("");
        ASSERT_TRUE(WaitFor(stage)) << Output();

        // The bound is on progress only: the process's end (a sanitizer's leak check at exit among it) takes as long
        // as the machine is busy.
        const auto [status, took] = Stop(client, std::chrono::minutes(2));
        m_Server.Release();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << stage << "\n" << Output();
        // The client times its own quit, through its whole shutdown. The figure is printed, not held to a limit: the
        // preferences' synced write is part of that shutdown, and a busy disk can stretch it alone.
        const std::optional<double> quit = QuitSeconds(Output());
        ASSERT_TRUE(quit) << stage << "\n" << Output();
        fmt::print("{}: quit in {:.3f} s\n", stage, *quit);
    }
}

/// The folder of the analytics records that wait for the next start.
fs::path RecordCache() {
    return ScratchDir() / "player/files/KinesisCachedData";
}

struct CachedRecord {
    std::string File;
    /// What its send carries.
    std::string Bytes;
};

/// The records that the client left in the cache, by record id. Read while no client runs; a kill may have left a
/// temporary copy, which the next start clears.
std::map<int64_t, CachedRecord> CachedRecords(bool killed = false) {
    constexpr std::string_view Prefix = "KinesisRecord_";
    std::map<int64_t, CachedRecord> records;
    for (const auto& entry : fs::directory_iterator(RecordCache())) {
        const std::string name = entry.path().filename().string();
        if (killed && name.starts_with('.') && name.ends_with(".tmp")) {
            continue;
        }
        // Anything else is a write that a quit left unfinished.
        const std::optional<int64_t> id =
            name.starts_with(Prefix) && name.ends_with(".bin")
                ? Base::TryParse<int64_t>(Base::Split(name.substr(Prefix.size()), ';').front())
                : std::nullopt;
        EXPECT_TRUE(id) << name;
        if (id) {
            const Base::Bytes bytes = Base::File::ReadBytes(entry.path());
            records.emplace(*id, CachedRecord{name, std::string(bytes.begin(), bytes.end())});
        }
    }
    return records;
}

// However the client is told to quit while the stream holds every answer, each record made so far waits in a request
// or in memory: the quit writes each to the cache, whole, and the next start sends each of them once.
TEST_F(Boot, AQuitWhileRecordsWaitKeepsThemAndTheNextStartSendsEachOnce) {
    constexpr const char* Stream = DevServer::Analytics::StreamRoute;
    struct Quit {
        const char* Name;
        const char* Options;
        /// Sent, one after the other, once the game is entered; none where the client quits by itself.
        std::vector<int> Signals;
        /// Kills the client once the quit has written its first record.
        bool KillMidWrite = false;
        /// Lets the held requests be refused just as the signal is sent.
        bool RefuseAtQuit = false;
    };
    const Quit quits[] = {
        {"a signal", "", {SIGTERM}},
        {"a second signal during the quit", "", {SIGTERM, SIGTERM}},
        // As a closed window does, the ready boot asks the application to quit, here with its records undelivered.
        {"the application's quit", "--exit-when-ready", {}},
        // Whatever the quit had written when the kill came is whole, and sent once.
        {"a kill as the quit writes", "", {SIGTERM}, true},
        {"refusals that come as the quit starts", "", {SIGTERM}, false, true},
    };
    for (const auto& [name, options, signals, killed, refuse] : quits) {
        SCOPED_TRACE(name);
        m_Server.ClearFaults();
        fs::remove_all(ScratchDir() / "player");
        // Held while the client runs; once let go, refused before it takes effect, for good.
        const size_t asked = m_Server.Requests(Stream).size();
        m_Server.Inject(Stream, {.Status = 400, .Stall = true}, DevServer::Server::Always);
        const pid_t client = Start(options);
        // The first three records take every request, and the later ones wait in memory.
        ASSERT_TRUE(m_Server.WaitForRequests(Stream, asked + KVN::RecordUploader::MaxRunningRequests));
        ASSERT_TRUE(WaitFor("Entering the game")) << Output();
        if (refuse) {
            m_Server.Release();
        }
        for (const int signal : signals) {
            kill(client, signal);
        }
        if (killed) {
            // A record is whole once it has its own name: each is written to a temporary copy first, then renamed.
            EXPECT_TRUE(Eventually([] {
                std::error_code error;
                for (fs::directory_iterator entry(RecordCache(), error), end; !error && entry != end;
                     entry.increment(error)) {
                    const std::string name = entry->path().filename().string();
                    if (name.starts_with("KinesisRecord_") && name.ends_with(".bin")) {
                        return true;
                    }
                }
                return false;
            }));
            kill(client, SIGKILL);
        }
        const auto [status, took] = Await(client, std::chrono::minutes(2));
        if (!killed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
            EXPECT_TRUE(QuitSeconds(Output())) << Output();
        }
        m_Server.ClearFaults();
        m_Server.Release();
        const std::map<int64_t, CachedRecord> kept = CachedRecords(killed);
        ASSERT_FALSE(kept.empty());
        if (!killed) {
            // Ids are given from 1 as records are made, so a gap is a record dropped.
            ASSERT_GT(kept.size(), KVN::RecordUploader::MaxRunningRequests);
            EXPECT_EQ(kept.begin()->first, 1);
            EXPECT_EQ(kept.rbegin()->first, static_cast<int64_t>(kept.size()));
        }
        std::map<std::string, size_t> expected;
        for (const auto& [id, record] : kept) {
            ++expected[record.Bytes];
        }

        const size_t earlier = m_Analytics.StreamRecords().size();
        const auto arrived = [&] {
            std::map<std::string, size_t> counts;
            const auto records = m_Analytics.StreamRecords();
            for (auto record = records.begin() + static_cast<ptrdiff_t>(earlier); record != records.end(); ++record) {
                if (expected.contains(record->Data)) {
                    ++counts[record->Data];
                }
            }
            return counts;
        };
        // The client has heard that a record arrived once its file is gone.
        const auto heard = [&] {
            return std::ranges::none_of(kept, [](const auto& record) {
                std::error_code error;
                return fs::exists(RecordCache() / record.second.File, error) || error;
            });
        };
        const pid_t again = Start("");
        ASSERT_TRUE(WaitFor("Entering the game")) << Output();
        EXPECT_TRUE(Eventually([&] { return arrived().size() == expected.size() && heard(); })) << Output();
        const auto [stopped, stopping] = Stop(again, std::chrono::minutes(2));
        EXPECT_TRUE(WIFEXITED(stopped) && WEXITSTATUS(stopped) == 0) << Output();
        EXPECT_EQ(arrived(), expected);
        // Nor is any of them left for a third start to send again.
        for (const auto& [id, record] : CachedRecords()) {
            EXPECT_FALSE(kept.contains(id)) << record.File;
        }
    }
}

TEST_F(Boot, TheDeveloperMenuAndTheEvaluatorStartOnlyWhereTheBuildLetsALinkAskForThem) {
    const std::string link = "--url 'kvn://open?lumoraxtest=true&remote-debug=true'";
    ASSERT_EQ(Launch(link + " --screenshot release.png"), 0) << m_Output;
    EXPECT_THAT(m_Output, ::testing::Not(HasSubstr("Udp detector"))) << m_Output;
    EXPECT_THAT(m_Output, ::testing::Not(HasSubstr(":9999, backlog"))) << m_Output;

    InstallAllowingDebugLinks();
    ASSERT_EQ(Launch("--app-dir app --url 'kvn://open?lumoraxtest=true' --screenshot debug.png"), 0) << m_Output;
    // Another program on this machine may hold the service's port; the boot has started it either way.
    EXPECT_TRUE(m_Output.find(":9999, backlog") != std::string::npos ||
                m_Output.find("Evaluation service cannot listen") != std::string::npos)
        << m_Output;
    // The frame-rate button of the menu, in the top left corner, over what the game draws there.
    EXPECT_TRUE(ShowsRateText(*Screenshot("debug.png")));
    EXPECT_FALSE(ShowsRateText(*Screenshot("release.png")));
    // The sample's own way into the tools shows only beside them.
    EXPECT_TRUE(IsVioletButton(ColorAt(*Screenshot("debug.png"), DevButton)));
    EXPECT_FALSE(IsVioletButton(ColorAt(*Screenshot("release.png"), DevButton)));
}

TEST_F(Boot, KvnEvalFindsTheSampleInADebugRunAndReadsTheGameThroughItsDeveloperWindow) {
    // The service listens on its fixed port, which only a network of the test's own keeps free.
    if (!Testing::InsideNetworkNamespace()) {
        return;
    }
    InstallAllowingDebugLinks();
    // An emulated client on a busy machine may take long for the whole way; each of its steps prints a line, and a
    // wait fails only once no line has come for this long.
    constexpr std::chrono::minutes Quiet(5);
    Base::File::WriteAtomic(ScratchDir() / "input", "");
    // Discovery is answered only with the network on.
    const pid_t client =
        Start("--app-dir app --eval-network --url 'kvn://open?lumoraxtest=true' --input input --screenshot dev.png");
    ASSERT_TRUE(WaitWhileProgressing("[Sample] Playing as ", Quiet)) << Output();
    const std::string output = Output();
    const size_t named = output.find("[Sample] Playing as ") + std::string_view("[Sample] Playing as ").size();
    const std::string name = output.substr(named, output.find('\n', named) - named);
    ASSERT_FALSE(name.empty());

    // The tool's time-out bounds each of its steps: discovery, the connection, each answer.
    const std::string command =
        fmt::format("printf 'Sample.Character.Name\\nNoSuch.Name\\n' | '{}/bin/kvn-eval' --timeout 120 > '{}'",
                    Testing::BuildDir().string(), (ScratchDir() / "eval").string());
    const int evaluated = std::system(command.c_str());
    // A failed evaluation is printed as such, and makes the tool fail once every line is answered.
    EXPECT_TRUE(WIFEXITED(evaluated) && WEXITSTATUS(evaluated) == 6) << Base::File::ReadText(ScratchDir() / "eval");
    const std::vector<std::string> answers = Base::Split(Base::File::ReadText(ScratchDir() / "eval"), '\n');
    ASSERT_GE(answers.size(), 4u) << Base::File::ReadText(ScratchDir() / "eval");
    EXPECT_THAT(answers[0],
                ::testing::AllOf(::testing::StartsWith("found "), ::testing::EndsWith(" at 127.0.0.1:9999")));
    EXPECT_EQ(answers[1], "connected");
    EXPECT_EQ(answers[2], "\"" + name + "\"");
    EXPECT_EQ(answers[3], "error: Symbol 'NoSuch' not found");

    // The first window, shown as the chat starts, offers the tools; their window says where the service listens.
    ASSERT_TRUE(WaitWhileProgressing("[Sample] Chat: logging in", Quiet)) << Output();
    std::ofstream(ScratchDir() / "input", std::ios::app) << fmt::format("tap {} {}\n", DevButton.X, DevButton.Y);
    ASSERT_TRUE(WaitWhileProgressing("[Sample] Dev: The evaluation service listens on port 9999.", Quiet)) << Output();
    // The last frame drawn, which the client saves as it stops, has the window in it.
    ASSERT_TRUE(WaitWhileProgressing("[Sample] Dev: shown", Quiet)) << Output();
    const auto [status, took] = Stop(client, Quiet);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Output();
    EXPECT_TRUE(IsVioletButton(ColorAt(*Screenshot("dev.png"), DevMenuButton)));
}

/// kvn-devserver run as a program, ended with the scope.
class DevServerProgram {
public:
    explicit DevServerProgram(std::vector<std::string> options) {
        options.insert(options.begin(), (Testing::BuildDir() / "bin/kvn-devserver").string());
        std::vector<char*> argv;
        for (std::string& option : options) {
            argv.push_back(option.data());
        }
        argv.push_back(nullptr);
        int out[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        m_Output = out[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // Its first line is its address; it prints it once it listens.
        for (char c = 0; c != '\n';) {
            pollfd ready{.fd = m_Output, .events = POLLIN};
            if (poll(&ready, 1, 30'000) != 1 || read(m_Output, &c, 1) != 1) {
                ADD_FAILURE() << "kvn-devserver printed no address";
                return;
            }
            m_Url += c == '\n' ? "" : std::string(1, c);
        }
    }
    DevServerProgram(const DevServerProgram&) = delete;
    DevServerProgram& operator=(const DevServerProgram&) = delete;

    ~DevServerProgram() {
        if (m_Pid > 0) {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
        close(m_Output);
    }

    [[nodiscard]] const std::string& Url() const noexcept { return m_Url; }

private:
    pid_t m_Pid = -1;
    int m_Output = -1;
    std::string m_Url;
};

TEST_F(Client, TheLocalServicesServeOnTheirPortAndCanAnnounceAnotherServerAsTheCdn) {
    const fs::path content = ScratchDir() / "cdn";
    fs::copy(Testing::BuildDir() / "app" / "cdn", content, fs::copy_options::recursive);
    const int port = DevServer::Server().Port();
    const DevServerProgram cdn({"--content", content, "--port", std::to_string(port)});
    ASSERT_EQ(cdn.Url(), fmt::format("http://127.0.0.1:{}", port));
    const DevServerProgram services({"--content", content, "--cdn", cdn.Url()});
    ASSERT_THAT(services.Url(), ::testing::StartsWith("http://127.0.0.1:"));

    EXPECT_EQ(Run("--headless --exit-when-ready --server " + services.Url()), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Updating the content from " + cdn.Url() + "\n"));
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
    // The force-update box: its one button, where a two-button box has neither of its own.
    const auto picture = Screenshot("out.png");
    EXPECT_TRUE(IsBlueButton(ColorAt(*picture, OnlyButton)));
    EXPECT_FALSE(IsGreenButton(ColorAt(*picture, FirstButton)));
    EXPECT_FALSE(IsBlueButton(ColorAt(*picture, SecondButton)));
}

TEST_F(Client, GoesHeadlessByItselfAndNeedsNoDriverWithoutAScreenshot) {
    constexpr std::string_view NoDriver = "__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null";
    EXPECT_EQ(Run("--frames 2", NoDriver), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Running headless: there is no display."));

    EXPECT_EQ(Run("--frames 2 --screenshot out.png", NoDriver), 1);
    EXPECT_THAT(m_Output, HasSubstr("EGL could not"));
}

TEST_F(Client, ThePackerRefusesAFrameworkClassThatNoCodeRegistersEvenInOtherLetters) {
    const fs::path root = ScratchDir() / "art";
    Base::Directory::Create(root / "UI");
    const auto pack = [&](std::string_view type) {
        Base::File::WriteAtomic(root / "UI/Panel.prefab",
                                fmt::format(R"({{"components": [{{"$type": "{}"}}]}})", type));
        const std::string command =
            fmt::format("'{}/bin/kvn-pack' bundle --root '{}' -o '{}' UI > '{}' 2>&1", Testing::BuildDir().string(),
                        root.string(), (ScratchDir() / "ui.ab").string(), (ScratchDir() / "pack").string());
        const int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    // The loader matches case, so a namespace of the framework's in other letters names no class.
    for (const char* unknown : {"KVN.DevelopTool", "kvn.DevelopTools", "Kvn.Image", "Imagee"}) {
        EXPECT_FALSE(pack(unknown)) << unknown;
        EXPECT_THAT(Base::File::ReadText(ScratchDir() / "pack"),
                    HasSubstr(fmt::format("UI/Panel.prefab: no code registers the class '{}'", unknown)));
    }
    // The framework's and the engine's own, and a downloaded module's.
    for (const char* known : {"KVN.DevelopTools", "Image", "Game.Panel", "Game:Panel"}) {
        EXPECT_TRUE(pack(known)) << known << ": " << Base::File::ReadText(ScratchDir() / "pack");
    }
}

TEST_F(Client, SaysWhatIsWrongAndFails) {
    const std::pair<const char*, const char*> cases[] = {
        {"--frames 0", "--frames"},
        {"--frames 1 --app-dir nowhere", "Boot"},
        {"--frames 1 --screenshot nowhere/out.png", "nowhere/out.png"},
        {"--frames 1 --input nowhere/in", "nowhere/in"},
        {"--frames 1 --input .", "input from .: it is a folder"},
        // What a failure names reaches the terminal escaped.
        {"--frames 1 --input 'nowhere/\x1b]0;owned\x07in'", "nowhere/\\x1b]0;owned\\x07in"},
        {"--frames 1 --android-id 7C3E91A4B05D62F8", "--android-id: 16 hex digits, in lower case"},
        {"--check-options --bogus", "--bogus"},
        {"--check-options --server htp://x", "--server: an http:// or https:// address with a host"},
        {"--check-options --server 127.0.0.1:8080", "--server: an http:// or https:// address with a host"},
    };
    for (const auto& [options, complaint] : cases) {
        EXPECT_GT(Run(options), 0) << options;
        EXPECT_THAT(m_Output, HasSubstr(complaint));
        EXPECT_EQ(m_Output.find('\x1b'), std::string::npos) << m_Output;
    }
    // What a script asks before it starts the services for the client: nothing starts, nothing is written.
    fs::remove_all(ScratchDir() / "player");
    EXPECT_EQ(Run("--check-options --headless --frames 3"), 0) << m_Output;
    EXPECT_EQ(m_Output, "");
    EXPECT_FALSE(fs::exists(ScratchDir() / "player"));
}

} // namespace
