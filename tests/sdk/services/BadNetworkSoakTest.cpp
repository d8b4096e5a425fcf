// Every service that the SDK asks, on a bad network: the services spoil a share of their answers at random (errors,
// stalls, drops, cut and changed bodies), and each call must still answer once, in time, whether it succeeded or
// failed; once the network is good again every call succeeds. The cached avatar and the stored SDK module are damaged
// before each download, and an avatar shown is always the one the server holds, a module kept always the one it offers.
// Key steps queued for the collector all reach it once the network is good.
// scripts/soak runs it with its share and seed (KVN_SOAK_FAULT_SHARE, KVN_SOAK_BAD_ROUNDS, KVN_SOAK_SEED); the suite
// runs a few rounds.
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/services/SdkModule.h"
#include "devserver/services/account/AccountService.h"
#include "devserver/services/antiaddiction/AntiAddiction.h"
#include "devserver/services/files/FileService.h"
#include "devserver/services/filter/FilterService.h"
#include "devserver/services/mail/MailService.h"
#include "devserver/services/message/MessageService.h"
#include "devserver/services/oauth/OAuthServer.h"
#include "devserver/services/partnerprofile/PartnerProfile.h"
#include "devserver/services/pay/PayService.h"
#include "devserver/services/riskgate/IpAllow.h"
#include "devserver/services/translate/TranslateService.h"
#include "devserver/services/wechat/WechatOAuth.h"
#include "host/simulated/SystemBrowser.h"
#include "platform/vendors/FacebookLogin.h"
#include "platform/vendors/Vendor.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/chat/SDKChat.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/hotupdate/HotUpdateLoader.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/names/Names.h"
#include "sdk/device/channel/QuolbaRealNameManager.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/device/risk/RiskControl.h"
#include "sdk/login/AMLoginProxy.h"
#include "sdk/login/FBLoginProxy.h"
#include "sdk/login/WechatLoginProxy.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/TestChannel.h"
#include "sdk/services/files/SDKFileServer.h"
#include "sdk/services/mail/SDKMail.h"
#include "sdk/services/push/SDKPush.h"
#include "sdk/services/translate/Translation.h"
#include "support/assets/Assets.h"
#include "support/main/Soak.h"
#include "support/sdk/SdkServicesTest.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <utility>

namespace NYX {
namespace {

constexpr const char* PartnerToken = "partner-secret-7";
/// Born on 2000-01-01: an adult on any calendar the soak runs on.
constexpr const char* AdultId = "110101200001011234";

/// One service, the requests that reach it, and a call of the SDK that asks it; the call says once how it ended.
struct Probe {
    const char* Service;
    const char* Requests;
    std::function<void(std::function<void(bool)>)> Call;
};

struct Tally {
    int Succeeded = 0;
    int Failed = 0;
};

class BadNetworkSoak : public Testing::SdkServicesTest {
protected:
    BadNetworkSoak() {
        AMLoginProxy::BootstrapInit();
        FBLoginProxy::BootstrapInit();
        WechatLoginProxy::BootstrapInit();
        // Facebook signs in through the system browser against the local authorisation server, which answers at once;
        // a sign-in whose redirect a fault lost fails after the time limit, well within a probe's wait.
        Simulated::InstallSystemBrowser();
        Vendors::Vendor<Vendors::FacebookLogin>::Install(nullptr);
        m_OAuth.AddClient("facebook", {"100000000000001", "fb-secret"});
        SDKSettings& settings = *SDKSettings::Instance();
        settings.FacebookOAuthAuthorizeUrl = Server().Url("/oauth/facebook/authorize");
        settings.FacebookOAuthTokenUrl = Server().Url("/oauth/facebook/token");
        settings.FacebookOAuthUserInfoUrl = Server().Url("/oauth/facebook/userinfo");
        settings.OAuthSignInTimeoutSeconds = 20;
        settings.WechatOAuthUrl = Server().Url(DevServer::WechatOAuth::Root);
        SDKAuthParameterTool::SetValue(AuthParameterKey::CheckVietnamRealName, "TRUE");
        SDKAuthParameterTool::SetValue(AuthParameterKey::VietnamRealNameToken, PartnerToken);
        SDKAuthParameterTool::SetValue(QuolbaRealNameManager::ConfigDomain, Server().Url() + "//");
        // The start fetches the offered SDK module, as updates are switched on.
        Testing::TrustDevelopmentKey();
        Services().SetSwitch("enable_hotupdate", true);
        // Key steps are queued for the collector and sent in batches.
        Services().SetSwitch("enable_batchlog", "true");
        DevServer::OfferSdkModule(Server(), "2", m_Module);
        EXPECT_TRUE(StartSdk().Success);
        LogIn();
        m_Character = Hub().CharacterInfo().CharacterId;
        m_Files.SetAvatar(m_Character, m_Avatar);
        m_Mails.DeliverMany(m_Character, 5);
        m_Pay.SetProducts({Base::ValueMap{{"cp_product", "gems"}, {"price", "4.99"}}});
        m_Translations.AddPhrase("en", "Hello", "fr", "Bonjour");
        Testing::TestChannel::Instance();
        auto ready = std::make_shared<bool>(false);
        SDKPayV3::Init("q9:1.2.3", Testing::TestChannel::Name, "1001",
                       [ready](SDKPayV3ErrorCode, const std::string&, const Base::Value&) { *ready = true; });
        EXPECT_TRUE(StepUntil([&] { return *ready; }, 120));
    }
    ~BadNetworkSoak() override { SDKMailImplement::Instance().DeInit(); }

    /// Runs the call and steps until it has answered, and a little longer: false when it answered never or twice. Its
    /// answers are kept, to be counted again at the end.
    bool AnsweredOnce(const Probe& probe, Tally& tally) {
        auto answers = std::make_shared<std::vector<bool>>();
        m_Answers.emplace_back(probe.Service, answers);
        probe.Call([answers](bool success) { answers->push_back(success); });
        // A stall lasts a few seconds; the calls' own time limits are longer.
        const bool answered = StepUntil([&] { return !answers->empty(); }, 120);
        StepFor(0.5);
        if (!answered || answers->size() != 1) {
            return false;
        }
        ++(answers->front() ? tally.Succeeded : tally.Failed);
        return true;
    }

    /// Queues a batch of key steps for the collector, each named by its message.
    void SaveKeySteps() {
        for (size_t i = 0; i < UploadLogUtil::MaxUploadLOGCount; ++i) {
            m_KeySteps.push_back(Base::Format("soak step {0}", m_KeySteps.size()));
            UploadLogUtil::Instance().SaveBatchLog("soak", m_KeySteps.back(), "");
        }
    }

    /// How often the collector took each queued key step.
    [[nodiscard]] std::map<std::string, int> KeyStepsTaken() {
        std::map<std::string, int> taken;
        for (const Base::Value& step : Services().KeySteps()) {
            if (step["action"] == "soak") {
                ++taken[step["message"].AsText()];
            }
        }
        return taken;
    }

    /// Fetches the SDK module's update, and says whether the stored module is now the one the server offers.
    Base::Task<> UpdateModule(std::string path, std::function<void(bool)> done) {
        const bool updated = co_await HotUpdateLoader::Instance().SlientDownloadDll();
        const bool same = Base::File::Exists(path) && Base::File::ReadBytes(path) == m_Module;
        m_WrongModules += updated && !same ? 1 : 0;
        done(updated && same);
    }

    /// The logins of other accounts that some probes make let the character go: the probes that need one run in the
    /// session of the start, made again with the network good.
    void KeepTheSession(int share) {
        if (Hub().AccountId() == "42" && !Hub().CharacterInfo().CharacterId.empty()) {
            return;
        }
        Server().SpoilAnswers(0);
        LogIn();
        Server().SpoilAnswers(share);
    }

    static std::shared_ptr<SDKAuthInitparameter> Device() {
        return std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = Login::Platform::Anonymous,
                                                                           .Account = "device-1@q9",
                                                                           .Password = "pw-device-1",
                                                                           .Udid = "udid-1"});
    }

    std::vector<Probe> Probes() {
        const std::string character = m_Character;
        return {
            {"account", "/auth2/*",
             [](auto done) {
                 // Past the throttle that refuses a second login in quick succession.
                 AdvanceClock(1);
                 SDKAuth::InitAndLoginV3(
                     Device(),
                     [done](AuthV3CallbackCode code, const std::string&, const Base::Value&) {
                         done(code == AuthV3CallbackCode::AUTH_SUCCESS ||
                              code == AuthV3CallbackCode::AUTH_EMPTY_CHARACTER);
                     },
                     false);
             }},
            {"gateway", "/gateway2/*",
             [](auto done) {
                 SDKGateway::CharacterQueryOrCreate(
                     [done](bool success, const std::string&, const auto&) { done(success); }, {{"server_id", 1}});
             }},
            {"mail", "/mailserver/*",
             [](auto done) {
                 SDKMailImplement::Instance().DeInit();
                 // The start-up synchronisation ends once, however its requests end; the box then holds the mails.
                 SDKMail::Init(
                     "client", nullptr, std::nullopt, false, nullptr,
                     [done] {
                         int32_t total = 0;
                         SDKMailImplement::Instance().GetBoxInfo([&](bool, int, const std::string&, const auto& boxes) {
                             for (const BoxInfo& box : boxes.value_or(std::vector<BoxInfo>())) {
                                 total += box.TotalNum;
                             }
                         });
                         done(total == 5);
                     },
                     nullptr);
             }},
            {"pay", "/pay2/*",
             [](auto done) {
                 SDKPayV3::GetProductList(
                     Testing::TestChannel::Name,
                     [done](SDKPayV3ErrorCode code, const std::string&, const auto&) {
                         done(code == SDKPayV3ErrorCode::IAS_SUCCESS);
                     },
                     "", {}, "");
             }},
            {"files", "*/avatar*",
             [this, character](auto done) {
                 // The cached copy is damaged each time, so that each call asks the server again or finds the damage.
                 // A folder that an earlier harm left in the file's place is damage still there.
                 const std::optional<std::string> cached = SDKFileServer::FetchAvatarCacheFilePath(character);
                 if (cached && std::filesystem::is_regular_file(*cached)) {
                     const std::vector<Testing::Harm> harms = Testing::HarmsToDo(m_Random);
                     Testing::Damage(*cached, harms[m_Random() % harms.size()], m_Random);
                 }
                 SDKFileServer::DownloadAvatar(
                     character, 0, [this, done](bool success, int, const std::string&, const auto& avatar) {
                         const Base::Bytes shown = avatar ? avatar->data.value_or(Base::Bytes()) : Base::Bytes();
                         // Plain HTTP cannot tell a picture changed on the way.
                         m_ChangedAvatars += success && shown != m_Avatar ? 1 : 0;
                         m_LastAvatar = shown;
                         done(success);
                     });
             }},
            {"translate", "/translate/*",
             [](auto done) {
                 SDKTranslate::Translate(std::make_shared<const SDKTranslate::Request>(
                                             SDKTranslate::Request{.sourceText = "Hello", .destinationLanguage = "fr"}),
                                         [done](const SDKTranslate::Response& response) { done(response.success); });
             }},
            {"filter", "/cproxyapi/filter/*",
             [](auto done) {
                 Chat::SDKChat::FilterText(
                     "a scam", "chat", "world", "from-1", std::nullopt,
                     [done](bool replied, int, const std::string&, const auto&) { done(replied); });
             }},
            {"risk gate", DevServer::IpAllow::Route,
             [](auto done) {
                 RiskControl::ClearBannedCache();
                 RiskControl::CheckRisk(R"({"ipAllow":{"enabled":true}})",
                                        [done](const RiskCheckResult& result) { done(result.Passed()); });
             }},
            {"push", "/message/*",
             [](auto done) {
                 // The registration of the device's token for the current character, which the automatic upload makes.
                 const SDKCharacterInfo& who = V3SDKManager::Instance().CharacterInfo();
                 SDKPush::RegisterPushTokenToSNS(std::make_shared<Push::DeviceRegisterSNSArgs>(
                                                     Push::DeviceRegisterSNSArgs{.DeviceType = "fcm",
                                                                                 .DeviceToken = "soak-1",
                                                                                 .Language = "en",
                                                                                 .UserID = who.CharacterId,
                                                                                 .UserName = who.CharacterId,
                                                                                 .UserAccount = "42"}),
                                                 [done](Push::ResultCode code, const std::string&, const Base::Value&) {
                                                     done(code == Push::ResultCode::OK);
                                                 });
             }},
            {"anti-addiction", "/antiaddiction/*",
             [](auto done) {
                 SDKAuthImplement::Instance().MakeCertification(
                     "Li Lei", AdultId, [done](AuthV3CallbackCode code, const std::string&, const Base::Value&) {
                         done(code == AuthV3CallbackCode::AUTH_SUCCESS);
                     });
             }},
            {"partner profile", DevServer::PartnerProfile::CheckRoute,
             [this](auto done) {
                 // The account logged in last, which an earlier probe of the round may have changed.
                 m_Partner.SetComplete(V3SDKManager::Instance().AuthResultInfo().account_id_str, true);
                 SDKRealName::CheckUserInfo([done](bool verified, const std::string&) { done(verified); });
             }},
            {"OAuth", "/oauth/*",
             [](auto done) {
                 SDKAuth::InitAndLoginV3(
                     std::make_shared<SDKAuthInitparameter>(
                         SDKAuthInitparameter{.Platform = Login::Platform::Facebook,
                                              .Udid = "udid-1",
                                              .AppKey = "fb-secret",
                                              .RedirectURL = "kvn-sample://oauth/facebook",
                                              .Args = {{"UrlScheme", "kvn-sample"}}}),
                     [done](AuthV3CallbackCode code, const std::string&, const Base::Value&) {
                         done(code == AuthV3CallbackCode::AUTH_SUCCESS);
                     },
                     false);
             }},
            {"WeChat's OAuth", "/wechat/*",
             [](auto done) {
                 // The app's code is traded at the account service; the renewal of its token asks WeChat itself.
                 SDKAuth::InitAndLoginV3(
                     std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{
                         .Platform = Login::Platform::OpenWeixin, .Udid = "udid-1", .AppId = "wx-app-1"}),
                     [done](AuthV3CallbackCode code, const std::string&, const Base::Value&) {
                         if (code != AuthV3CallbackCode::AUTH_SUCCESS) {
                             done(false);
                             return;
                         }
                         SDKLogin::RefreshAccessToken(
                             Login::Platform::OpenWeixin,
                             [done](Login::ResultCode refreshed, const std::string&, const Base::Value&) {
                                 done(refreshed == Login::ResultCode::OK);
                             });
                     },
                     false);
             }},
            {"switches", "/sdkswitch",
             [this](auto done) {
                 const SDKAppInfo app = AppInfo();
                 Names& names = Names::SharedInstance();
                 names.GetSDKSwitch(
                     app.GameId, app.GameVersion, names.env,
                     [done](bool success, const std::string&, const std::string&) { done(success); }, app.NameAddress);
             }},
            {"SDK module", "/sdk[hm]*",
             [this](auto done) {
                 // The stored module is damaged each time, so that each call finds the damage and fetches it again.
                 const std::string path = HotUpdateLoader::Instance().UpdateDllPath + "/NYX.HotUpdate.dll.bytes";
                 if (std::filesystem::is_regular_file(path)) {
                     const std::vector<Testing::Harm> harms = Testing::HarmsToDo(m_Random);
                     Testing::Damage(path, harms[m_Random() % harms.size()], m_Random);
                 }
                 UpdateModule(path, std::move(done)).Forget();
             }},
        };
    }

    std::string m_Character;
    std::mt19937 m_Random{static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1))};
    Base::Bytes m_LastAvatar;
    int m_ChangedAvatars = 0;
    const Base::Bytes m_Avatar = DevServer::FileService::SamplePng(32, 32, 0xCC3333FF);
    /// The key steps queued for the collector.
    std::vector<std::string> m_KeySteps;
    /// Each call made, by its service, and every answer it gave.
    std::vector<std::pair<std::string, std::shared_ptr<std::vector<bool>>>> m_Answers;
    /// Updates that said the stored module is the server's when it was not.
    int m_WrongModules = 0;
    const Base::Bytes m_Module = Testing::ReadCodeModule("NYX.HotUpdate.dll.bytes");

private:
    std::shared_ptr<DevServer::WechatOAuth> m_Wechat = std::make_shared<DevServer::WechatOAuth>(Server());
    DevServer::AccountService m_Accounts{
        Server(), Gateway(), {.ClientKey = "test-client-key", .Wechat = m_Wechat, .UrlScheme = "kvn-sample"}};
    DevServer::MailService m_Mails{Server(), Gateway()};
    DevServer::PayService m_Pay{Server(), Gateway()};
    DevServer::FileService m_Files{Server(), Gateway()};
    DevServer::TranslateService m_Translations{Server(), Gateway()};
    DevServer::FilterService m_Filter{Server(), Gateway()};
    DevServer::IpAllow m_IpAllow{Server()};
    DevServer::MessageService m_Messages{Server(), Gateway()};
    DevServer::AntiAddiction m_AntiAddiction{Server()};
    DevServer::OAuthServer m_OAuth{Server()};
    DevServer::PartnerProfile m_Partner{Server(), PartnerToken};
};

TEST_F(BadNetworkSoak, EveryServiceAnswersEachCallOnceAndServesAgainOnceTheNetworkIsGood) {
    const int share = Testing::SoakNumber("KVN_SOAK_FAULT_SHARE", 30);
    const int rounds = Testing::SoakNumber("KVN_SOAK_BAD_ROUNDS", 3);
    const std::vector<Probe> probes = Probes();
    std::map<std::string, Tally> tallies;
    Server().SpoilAnswers(share, static_cast<uint64_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
    // Every service must see its answers spoiled: past the rounds asked for, the services that have not yet are asked
    // again, until each has or until the bound. A service asked once a round, at a share of 10%, goes unspoiled
    // through 40 rounds one time in 70.
    const auto spoiled = [&](const Probe& probe) { return Server().Spoiled(probe.Requests) > 0; };
    constexpr const char* Collector = "/collector/sdklog/batchupload";
    int round = 0;
    for (; round < rounds || (!std::ranges::all_of(probes, spoiled) && round < rounds * 50); ++round) {
        for (const Probe& probe : probes) {
            if (round >= rounds && spoiled(probe)) {
                continue;
            }
            KeepTheSession(share);
            EXPECT_TRUE(AnsweredOnce(probe, tallies[probe.Service]))
                << "The " << probe.Service << " call did not answer once on a bad network, in round " << round;
        }
        SaveKeySteps();
    }
    Server().SpoilAnswers(0);
    const int changedInTransit = std::exchange(m_ChangedAvatars, 0);
    std::string summary;
    for (const Probe& probe : probes) {
        KeepTheSession(0);
        Tally clean;
        EXPECT_TRUE(AnsweredOnce(probe, clean) && clean.Succeeded == 1)
            << "The " << probe.Service << " call failed once the network was good again.";
        EXPECT_GT(Server().Spoiled(probe.Requests), 0u)
            << "No answer of the " << probe.Service << " service was spoiled.";
        const Tally& tally = tallies[probe.Service];
        summary += Base::Format("{0}{1} {2} spoiled, {3} ok, {4} failed", summary.empty() ? "" : "; ", probe.Service,
                                Server().Spoiled(probe.Requests), tally.Succeeded, tally.Failed);
    }
    // Every key step queued reaches the collector once the network is good; one is sent twice only with a batch whose
    // answer was spoiled after the collector had taken it.
    SaveKeySteps();
    const auto allTaken = [&] {
        const std::map<std::string, int> taken = KeyStepsTaken();
        return std::ranges::all_of(m_KeySteps, [&](const std::string& step) { return taken.contains(step); });
    };
    // A batch goes every 20 seconds while the queue is long.
    EXPECT_TRUE(StepUntil(allTaken, 3000, 1)) << "Key steps queued on the bad network never reached the collector.";
    size_t twice = 0;
    for (const auto& [step, times] : KeyStepsTaken()) {
        twice += static_cast<size_t>(times - 1);
    }
    const size_t collectorSpoiled = Server().Spoiled(Collector);
    EXPECT_GT(collectorSpoiled, 0u) << "No answer of the collector was spoiled.";
    EXPECT_LE(twice, collectorSpoiled * UploadLogUtil::MaxUploadLOGCount) << "Key steps were sent twice unasked.";
    // A call could answer again well after its first answer, as when its time limit fires anyway: once the calls' own
    // limits have passed, every call made must still have answered once.
    StepPaced(60);
    for (const auto& [service, answers] : m_Answers) {
        EXPECT_EQ(answers->size(), 1u) << "A " << service << " call answered " << answers->size() << " times.";
    }
    // The clean round damaged the cached copy too; what it showed must be the server's picture.
    EXPECT_EQ(m_ChangedAvatars, 0) << "A damaged cached avatar was shown once the network was good.";
    EXPECT_EQ(m_LastAvatar, m_Avatar) << "The avatar shown once the network was good is not the server's.";
    EXPECT_EQ(m_WrongModules, 0) << "An update kept an SDK module that is not the one the server offers.";
    std::printf("Services on a bad network: %d rounds, each call answered once (%s); all served again after, each "
                "damaged avatar cache and SDK module refetched; %d avatars changed on the way were shown; collector "
                "%zu spoiled, its %zu key steps all taken, %zu of them twice\n",
                round, summary.c_str(), changedInTransit, collectorSpoiled, m_KeySteps.size(), twice);
    std::fflush(stdout);
}

} // namespace
} // namespace NYX
