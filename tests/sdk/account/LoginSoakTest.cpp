// Logins killed at random moments and restarted: the session is either whole (a refresh token beside the platform
// that made it) or gone, and a restart with a session logs in silently with one refresh; only a token that the service
// had already replaced when the kill came is refused, and the channel's login then follows. Then the files that keep
// the session are damaged, one at a time: the next start logs in again, silently or anew, as the same account.
// scripts/soak runs it with many kills (KVN_SOAK_LOGIN_KILLS, seeded by KVN_SOAK_SEED, and every harm with
// KVN_SOAK_HARMS=all); the suite runs a few.
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/services/account/AccountService.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/login/AMLoginProxy.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"
#include "support/sdk/SdkServicesTest.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Login::Platform;

/// Game code that takes the first character and says when the login has ended, however it ended.
class Player final : public IAuthCallBack {
public:
    explicit Player(std::shared_ptr<bool> open) : m_Open(std::move(open)) {}
    Base::Task<std::optional<std::string>> FilterCharacter(std::vector<CharacterStruct>) override {
        co_return std::nullopt;
    }
    void OnSuccess(const std::string&) override { *m_Open = false; }
    void OnCancel() override { *m_Open = false; }
    void OnFail(Code, const std::string&) override { *m_Open = false; }

private:
    std::shared_ptr<bool> m_Open;
};

class LoginSoak : public Testing::SdkServicesTest {
protected:
    LoginSoak() { AMLoginProxy::BootstrapInit(); }

    static std::shared_ptr<SDKAuthInitparameter> Device() {
        return std::make_shared<SDKAuthInitparameter>(
            SDKAuthInitparameter{.Platform = Platform::Anonymous,
                                 .ClientInfo = Base::ValueMap{{"server_id", "1"}},
                                 .Account = "device-1@q9",
                                 .Password = "pw-device-1",
                                 .Udid = "udid-1"});
    }

    static void Start(const std::string& url) {
        const Answer started = StartSdk({.GameId = "q9",
                                         .GameVersion = "1.2.3",
                                         .ClientKey = "test-client-key",
                                         .NameAddress = url,
                                         .CDNUrls = {url}});
        ASSERT_TRUE(started.Success) << started.Message;
    }

    /// Logs out, logs in anonymously with a character (the character list and its authorisation), and refreshes
    /// twice, over and over, and dies `killAfterMs` milliseconds after the first began. The requests and the storage
    /// run on threads of their own, so the moment is one of real time.
    [[noreturn]] static void LogInUntilKilled(int killAfterMs) {
        auto open = std::make_shared<bool>(false);
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(killAfterMs);
        for (int step = 0;; Step()) {
            if (std::chrono::steady_clock::now() >= killAt) {
                std::raise(SIGKILL);
            }
            if (*open) {
                continue;
            }
            *open = true;
            // Past the throttle that refuses a second login in quick succession.
            AdvanceClock(1);
            switch (step++ % 4) {
            case 0:
                SDKAuth::LogOutV3([open](Code, const std::string&, const Base::Value&) { *open = false; });
                break;
            case 1:
                SDKAuth::UnifiedLogin(Device(), std::make_shared<Player>(open));
                break;
            default:
                SDKAuth::RefreshTokenV3(Platform::Anonymous,
                                        [open](Code, const std::string&, const Base::Value&) { *open = false; }, {});
                break;
            }
        }
    }

    /// The session that a start finds, and a login after it, which must end whole; "restored" names a file in which it
    /// notes whether the start found a session.
    void LogInAfterRestart(const std::string& restored) {
        const std::string token = Hub().RefreshToken();
        const std::string platform = Hub().LastLoginPalform();
        EXPECT_TRUE(token.empty() || platform == "Anonymous")
            << "A refresh token was kept without the login that made it: '" << platform << "'.";
        Base::File::WriteAtomic(restored, std::string_view(token.empty() ? "none" : token));

        auto open = std::make_shared<bool>(true);
        SDKAuth::UnifiedLogin(Device(), std::make_shared<Player>(open));
        ASSERT_TRUE(StepUntil([&] { return !*open; }, 120)) << "The login after the restart was not answered.";
        ASSERT_FALSE(Hub().AccountToken().empty()) << "The login after the restart failed.";
        EXPECT_EQ(Engine::ProtectedStorage::GetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY).value_or(""),
                  Hub().RefreshToken())
            << "The kept refresh token is not the session's.";
        // The account service honours the session's token.
        const Answer list =
            Ask([](Callback done) { SDKGateway::CharacterQueryOrCreate(std::move(done), {{"server_id", 1}}); });
        EXPECT_TRUE(list.Success) << list.Message;
        EXPECT_FALSE(Hub().CharacterInfo().CharacterId.empty()) << "The login after the restart has no character.";
        Base::File::WriteAtomic(restored + ".account", std::string_view(Hub().AccountId()));
    }

    size_t Count(const std::string& pattern) { return Server().Requests(pattern).size(); }

private:
    DevServer::AccountService m_Accounts{Server(), Gateway(), {.ClientKey = "test-client-key"}};
};

TEST_F(LoginSoak, EveryKillLeavesTheSessionWholeOrGoneAndARestartRefreshesItOnce) {
    const std::string restored = (Testing::ScratchDir() / "restored").string();
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        const std::vector<std::string> parts = Base::Split(role, ' ');
        Start(parts.at(1));
        if (parts.at(0) == "player") {
            LogInUntilKilled(std::atoi(parts.at(2).c_str()));
        }
        LogInAfterRestart(restored);
        return;
    }
    const int kills = Testing::SoakNumber("KVN_SOAK_LOGIN_KILLS", 3);
    std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    // A round of logout, login and two refreshes takes some tens of milliseconds here.
    std::uniform_int_distribution<int> moment(0, 400);
    int whole = 0;
    int replaced = 0;
    int gone = 0;
    for (int round = 0; round < kills; ++round) {
        const int status = Testing::RunInNewProcess("player " + Server().Url() + " " + std::to_string(moment(random)));
        ASSERT_EQ(status, 128 + SIGKILL) << "The player ended by itself in round " << round;
        const size_t channelLogins = Count("/auth2/authorize/anonymous");
        const size_t authorisations = Count("/auth2/authorize");
        // The service takes each refresh token once and answers a new one, so a kill between its answer and the
        // device's write leaves a token that it has already taken.
        std::set<std::string> taken;
        for (const DevServer::Request& request : Server().Requests("/auth2/authorize")) {
            taken.insert(request.Field("refresh_token"));
        }
        ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0) << "in round " << round;
        const std::string token = Base::File::ReadText(restored);
        if (token == "none") {
            ++gone;
            continue;
        }
        const std::vector<DevServer::Request> asked = Server().Requests("/auth2/authorize");
        ASSERT_GT(asked.size(), authorisations) << "in round " << round;
        EXPECT_EQ(asked[authorisations].Field("refresh_token"), token) << "in round " << round;
        if (taken.contains(token)) {
            // Refused, and the channel's login follows, for the same account.
            ++replaced;
            EXPECT_EQ(Count("/auth2/authorize/anonymous"), channelLogins + 1) << "in round " << round;
            EXPECT_EQ(asked.size(), authorisations + 2) << "in round " << round;
            continue;
        }
        ++whole;
        // A kept session is refreshed, once, and no channel login is asked for.
        EXPECT_EQ(Count("/auth2/authorize/anonymous"), channelLogins) << "in round " << round;
        EXPECT_EQ(asked.size(), authorisations + 1) << "in round " << round;
    }

    // Each file that keeps the session, damaged after a whole login: the next one is whole again, for the same account.
    ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0);
    const std::string account = Base::File::ReadText(restored + ".account");
    int damaged = 0;
    for (const std::string& file : {Engine::Preferences::FilePath(), Engine::KeyStore::KeyPath()}) {
        for (const Testing::Harm harm : Testing::HarmsToDo(random)) {
            ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0);
            Testing::Damage(file, harm, random);
            ASSERT_EQ(Testing::RunInNewProcess("restarted " + Server().Url()), 0)
                << file << " " << Testing::NameOf(harm);
            EXPECT_EQ(Base::File::ReadText(restored + ".account"), account)
                << "The account changed after " << file << " was " << Testing::NameOf(harm);
            ++damaged;
        }
    }
    std::printf("Logins: %d kills, %d left a whole session that one refresh restored, %d one whose token the service "
                "had already replaced, which logged in again as the same account, %d left none; %d damaged session "
                "files logged in again as the same account\n",
                kills, whole, replaced, gone, damaged);
    std::fflush(stdout);
}

} // namespace
} // namespace NYX
