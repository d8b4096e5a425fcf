#include "base/codec/Json.h"
#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/Server.h"
#include "devserver/chat/ChatServer.h"
#include "devserver/game/GameServer.h"
#include "devserver/services/Analytics.h"
#include "devserver/services/Gateway.h"
#include "devserver/services/Owners.h"
#include "devserver/services/SdkModule.h"
#include "devserver/services/SdkServices.h"
#include "devserver/services/account/AccountService.h"
#include "devserver/services/antiaddiction/AntiAddiction.h"
#include "devserver/services/files/FileService.h"
#include "devserver/services/filter/FilterService.h"
#include "devserver/services/gm/GmService.h"
#include "devserver/services/mail/MailService.h"
#include "devserver/services/message/MessageService.h"
#include "devserver/services/oauth/OAuthServer.h"
#include "devserver/services/partnerprofile/PartnerProfile.h"
#include "devserver/services/pay/PayService.h"
#include "devserver/services/riskgate/IpAllow.h"
#include "devserver/services/translate/TranslateService.h"
#include "devserver/services/wechat/WechatOAuth.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <csignal>
#include <utility>

namespace {

struct Arguments {
    DevServer::Options Server{.KeepLog = false};
    DevServer::GameOptions Game;
    std::vector<std::string> Cdns;
    std::string LogKey = "kvn-dev-collector";
    std::vector<std::pair<std::string, std::string>> Switches;
    std::vector<std::pair<std::string, std::string>> DayLogs;
    std::string LogFolder;
    std::string EntranceFile;
    std::string SdkModuleFile;
    std::string GmTokenFile;
    std::string PartnerToken = "kvn-dev-partner";
    DevServer::ChatOptions Chat;
    std::string ChatCertificateFile;
    bool FaultsPaused = false;
    std::vector<std::string> Holds;
    bool WelcomeMail = false;
    std::string BuyListFile;
    DevServer::AccountSettings Accounts;
};

void AddOptions(CLI::App& app, Arguments& args) {
    app.add_option("--port", args.Server.Port, "Port to listen on; a free one by default")->check(CLI::Range(0, 65535));
    app.add_option("--content", args.Server.Content, "A tree published by kvn-pack, to serve and to announce")
        ->check(CLI::ExistingDirectory);
    app.add_option("--cdn", args.Cdns, "Announces this server as the CDN instead; give it again for several")
        ->type_name("URL");
    app.add_option(
           "--faults", args.Server.FaultPercent,
           "Spoils this share of the answers, in percent, at random: an error, a drop, a stall, a cut, a change; "
           "the chat proxy's frames and the game server's messages likewise")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
    app.add_flag("--faults-paused", args.FaultsPaused,
                 "Spoils nothing until SIGUSR1, which turns the faults on and off and prints 'faults on' or 'off'");
    app.add_option("--fault-seed", args.Server.FaultSeed, "Chooses the spoiled answers and their faults")
        ->capture_default_str();
    app.add_flag(
        "--control", args.Server.Control,
        "Answers the control routes, never held or spoiled themselves: POST /-/hold?route=PATTERN&count=N "
        "holds the next N answers (1 by default) of the routes that match ('*' stands for any run of "
        "characters), each before it takes effect, or after it with &at=answer; GET /-/held tells how many wait, "
        "by path; POST /-/release lets every one go");
    app.add_option("--hold", args.Holds,
                   "Holds the first answer of the routes that match this pattern until POST /-/release; give it "
                   "again for several. Turns on --control")
        ->type_name("PATTERN");
    app.add_option("--game-port", args.Game.Port, "Port of the game server, printed on the second line")
        ->check(CLI::Range(0, 65535));
    app.add_option("--game-key", args.Game.KeyFile, "The game server's private key; this build's by default")
        ->check(CLI::ExistingFile);
    app.add_option("--log-key", args.LogKey, "The collector's signing key: the client's LogSecretKey")
        ->capture_default_str();
    app.add_option("--client-key", args.Accounts.ClientKey, "The client key that anonymous logins must present");
    app.add_option("--token-life", args.Accounts.TokenLifeSeconds, "Seconds that an account token is valid")
        ->check(CLI::PositiveNumber);
    app.add_option("--switch", args.Switches, "A remote switch and its value, such as: enable_log true");
    app.add_option("--request-log", args.DayLogs,
                   "Asks clients for a day's log: a request id and the day, as yyyyMMdd");
    app.add_option("--log-folder", args.LogFolder, "Where the day logs are saved")->check(CLI::ExistingDirectory);
    app.add_option("--entrance", args.EntranceFile,
                   "A JSON object whose members replace those of the gateway's entrance")
        ->check(CLI::ExistingFile);
    app.add_option("--sdk-module", args.SdkModuleFile, "A signed module to offer as the SDK's update")
        ->check(CLI::ExistingFile);
    app.add_option("--gm-token", args.GmTokenFile, "A file whose text is the token that the GM service asks for")
        ->check(CLI::ExistingFile);
    app.add_option("--rate", args.Server.BytesPerSecond, "Sends every body at about this many bytes a second")
        ->check(CLI::PositiveNumber);
    app.add_option("--access-log", args.Server.AccessLog,
                   "Appends a line for each request to this file: method, path and range, or '-'");
    app.add_option("--owners-log", args.Server.OwnersLog,
                   "Appends a line for each request that bears a token of these services to this file: method, path "
                   "and whose each token is, never the token (account-token=ACCOUNT, "
                   "character-token=ACCOUNT/CHARACTER, refresh-token=ACCOUNT)");
    app.add_option("--partner-token", args.PartnerToken,
                   "The token the partner's real-name profile service expects: the client's vietnam_real_name_token")
        ->capture_default_str();
    app.add_option("--chat-port", args.Chat.Port, "Port of the chat proxy, printed on the third line")
        ->check(CLI::Range(0, 65535));
    app.add_option("--chat-cert", args.ChatCertificateFile,
                   "Writes the chat proxy's certificate, made at start, to this file: the client's "
                   "ChatTrustedCertificateFile");
    app.add_option("--buy-list", args.BuyListFile, "A JSON array of the products that the pay service sells")
        ->check(CLI::ExistingFile);
    app.add_flag("--welcome-mail", args.WelcomeMail,
                 "Puts a welcome mail with an attachment in each character's box that is empty when it is first read");
}

// A stalled CDN: each of these holds the next answer for a bundle, after its headers or after the first bytes of its
// body, and lets go the one held before, whose client has long given up on it.
int StallAfterHeaders() {
    return SIGRTMIN;
}

int StallInBody() {
    return SIGRTMIN + 1;
}

constexpr uint64_t StalledBodyBytes = 4096;

void ArmStall(DevServer::Server& server, int signal) {
    server.ClearFaults();
    server.Release();
    server.Inject("/*/content/*", {.StallAfter = signal == StallInBody() ? StalledBodyBytes : 0});
    fmt::print("stall armed\n");
}

// Blocked before any thread starts, so that only the wait in Serve takes them.
sigset_t BlockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGUSR2);
    sigaddset(&signals, StallAfterHeaders());
    sigaddset(&signals, StallInBody());
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

void ConfigureEntrance(DevServer::Gateway& gateway, const Arguments& args, int gamePort) {
    gateway.SetEntrance("gate_addr", fmt::format("127.0.0.1:{}", gamePort));
    gateway.AnnounceContent(args.Server.Content);
    if (!args.Cdns.empty()) {
        gateway.SetCdns(args.Cdns);
    }
    if (!args.EntranceFile.empty()) {
        const Base::Value entrance = Base::Json::Parse(Base::File::ReadText(args.EntranceFile));
        for (const auto& [member, value] : entrance.AsMap()) {
            gateway.SetEntrance(member, value);
        }
    }
}

// Waits for SIGINT or SIGTERM. SIGUSR1 turns the faults on and off: a bad network that comes and goes, on the same
// server, since clients keep the addresses they were given. SIGUSR2 likewise turns ranges off and on. SIGRTMIN and
// SIGRTMIN+1 stall the next bundle.
int WaitForStop(DevServer::Server& server, DevServer::ChatServer& chat, DevServer::GameServer& game,
                const sigset_t& signals, int faultPercent, uint64_t seed, bool spoiling) {
    int received = 0;
    int status = 0;
    bool ignoringRanges = false;
    while ((status = sigwait(&signals, &received)) == 0 && received != SIGINT && received != SIGTERM) {
        if (received == StallAfterHeaders() || received == StallInBody()) {
            ArmStall(server, received);
        } else if (received == SIGUSR1) {
            spoiling = !spoiling;
            server.SpoilAnswers(spoiling ? faultPercent : 0);
            chat.SpoilFrames(spoiling ? faultPercent : 0, seed);
            game.SpoilMessages(spoiling ? faultPercent : 0, seed);
            fmt::print("faults {}\n", spoiling ? "on" : "off");
        } else {
            ignoringRanges = !ignoringRanges;
            server.IgnoreRanges(ignoringRanges);
            fmt::print("ranges {}\n", ignoringRanges ? "ignored" : "honoured");
        }
        std::fflush(stdout);
    }
    return status;
}

// Runs every service until SIGINT or SIGTERM arrives.
int Serve(const Arguments& args, const sigset_t& signals) {
    DevServer::Options options = args.Server;
    options.Control = options.Control || !args.Holds.empty();
    const int faultPercent = std::exchange(options.FaultPercent, args.FaultsPaused ? 0 : options.FaultPercent);
    DevServer::Server server(options);
    for (const std::string& pattern : args.Holds) {
        server.Inject(pattern, {.Stall = true});
    }
    DevServer::SdkServices services(server, args.LogKey, args.LogFolder);
    for (const auto& [key, value] : args.Switches) {
        services.SetSwitch(key, value);
    }
    for (const auto& [id, day] : args.DayLogs) {
        services.RequestDayLog(id, day);
    }
    DevServer::GameServer game(args.Game);
    const DevServer::Analytics analytics(server);
    DevServer::Gateway gateway(server);
    const std::string gmToken = args.GmTokenFile.empty()
                                    ? std::string()
                                    : std::string(Base::TrimEnd(Base::File::ReadText(args.GmTokenFile), "\r\n"));
    const DevServer::GmService gm(server, gmToken);
    const DevServer::IpAllow ipAllow(server);
    const DevServer::AntiAddiction antiAddiction(server);
    const DevServer::PartnerProfile partnerProfile(server, args.PartnerToken);
    const DevServer::OAuthServer oauth(server);
    ConfigureEntrance(gateway, args, game.Port());
    DevServer::AccountSettings accountSettings = args.Accounts;
    accountSettings.Wechat = std::make_shared<const DevServer::WechatOAuth>(server);
    const DevServer::AccountService accounts(server, gateway, accountSettings);
    // Copies share the services' state, which the server's threads may read as long as they run.
    // The partner's and the GM tool's tokens are set as the services start; the OAuth and WeChat stand-ins issue
    // theirs as the players sign in.
    server.TellOwners([gateway, accounts, oauth, wechat = accountSettings.Wechat, partner = args.PartnerToken,
                       gmToken](const DevServer::Request& request) {
        return DevServer::TokenOwners(gateway, accounts, request, [&](const std::string& token) -> std::string {
            if (token == partner) {
                return "partner-token=partner";
            }
            if (!gmToken.empty() && token == gmToken) {
                return "gm-token=gm";
            }
            if (const std::string provider = oauth.ProviderOfToken(token); !provider.empty()) {
                return "provider-token=" + provider;
            }
            if (const std::vector<std::string> issued = wechat->Secrets();
                std::ranges::find(issued, token) != issued.end()) {
                return "provider-token=wechat";
            }
            return {};
        });
    });
    DevServer::PayService pay(server, gateway);
    if (!args.BuyListFile.empty()) {
        pay.SetProducts(Base::Json::Parse(Base::File::ReadText(args.BuyListFile)).AsList());
    }
    DevServer::MailService mail(server, gateway);
    const DevServer::FilterService filter(server, gateway);
    const DevServer::TranslateService translate(server, gateway);
    DevServer::ChatServer chat(args.Chat);
    chat.SetTokenCheck([&gateway](const std::string& characterId, const std::string& token) {
        return gateway.IsCharacterToken(token, characterId);
    });
    // Mail notices reach the character's chat connections, as they do from the real mail server.
    mail.SetNoticeSink(chat.MailNoticeSink());
    if (args.WelcomeMail) {
        mail.SetWelcomeMail(DevServer::MailService::Mail{.HasAttachment = 1,
                                                         .From = "The council",
                                                         .Subject = "Welcome, commander",
                                                         .Brief = "Supplies for your first days",
                                                         .Body = "The city is yours to build. Take these supplies to "
                                                                 "raise your first walls.",
                                                         .Attachment = "500 wood, 300 stone"});
    }
    services.Relocate(DevServer::ChatServer::ServiceKey, fmt::format("wss://127.0.0.1:{}", chat.Port()));
    if (!args.ChatCertificateFile.empty()) {
        Base::File::WriteAtomic(args.ChatCertificateFile, chat.CertificatePem());
    }
    const DevServer::FileService files(server, gateway);
    const DevServer::MessageService message(server, gateway);
    if (!args.SdkModuleFile.empty()) {
        // The digest serves as the version, so that clients fetch every new build.
        const Base::Bytes module = Base::File::ReadBytes(args.SdkModuleFile);
        DevServer::OfferSdkModule(server, Base::Md5Hex(Base::AsText(module)), module);
    }
    fmt::print("{}\ngame server 127.0.0.1:{}\nchat proxy wss://127.0.0.1:{}\n", server.Url(), game.Port(), chat.Port());
    std::fflush(stdout);
    // The chat proxy and the game server's link share the bad network, on the same seed.
    chat.SpoilFrames(options.FaultPercent, options.FaultSeed);
    game.SpoilMessages(options.FaultPercent, options.FaultSeed);
    return WaitForStop(server, chat, game, signals, faultPercent, options.FaultSeed, !args.FaultsPaused);
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    CLI::App app("Runs the local services on loopback until it is interrupted. The first line printed is its URL.");
    AddOptions(app, args);
    CLI11_PARSE(app, argc, argv);
    const sigset_t signals = BlockStopSignals();
    try {
        return Serve(args, signals);
    } catch (const std::exception& error) {
        fmt::print(stderr, "kvn-devserver: {}\n", error.what());
        return 1;
    }
}
