#include "base/codec/Json.h"
#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "devserver/Server.h"
#include "devserver/game/GameServer.h"
#include "devserver/services/Analytics.h"
#include "devserver/services/Gateway.h"
#include "devserver/services/SdkModule.h"
#include "devserver/services/SdkServices.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <csignal>
#include <utility>

int main(int argc, char** argv) {
    DevServer::Options options{.KeepLog = false};
    CLI::App app("Runs the local services on loopback until it is interrupted. The first line printed is its URL.");
    app.add_option("--port", options.Port, "Port to listen on; a free one by default")->check(CLI::Range(0, 65535));
    app.add_option("--content", options.Content, "A tree published by kvn-pack, to serve and to announce")
        ->check(CLI::ExistingDirectory);
    std::vector<std::string> cdns;
    app.add_option("--cdn", cdns, "Announces this server as the CDN instead; give it again for several")
        ->type_name("URL");
    app.add_option(
           "--faults", options.FaultPercent,
           "Spoils this share of the answers, in percent, at random: an error, a drop, a stall, a cut, a change")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
    bool faultsPaused = false;
    app.add_flag("--faults-paused", faultsPaused,
                 "Spoils nothing until SIGUSR1, which turns the faults on and off and prints 'faults on' or 'off'");
    app.add_option("--fault-seed", options.FaultSeed, "Chooses the spoiled answers and their faults")
        ->capture_default_str();
    DevServer::GameOptions gameOptions;
    app.add_option("--game-port", gameOptions.Port, "Port of the game server, printed on the second line")
        ->check(CLI::Range(0, 65535));
    app.add_option("--game-key", gameOptions.KeyFile, "The game server's private key; this build's by default")
        ->check(CLI::ExistingFile);
    std::string logKey = "kvn-dev-collector";
    app.add_option("--log-key", logKey, "The collector's signing key: the client's LogSecretKey")
        ->capture_default_str();
    std::vector<std::pair<std::string, std::string>> switches;
    app.add_option("--switch", switches, "A remote switch and its value, such as: enable_log true");
    std::vector<std::pair<std::string, std::string>> dayLogs;
    app.add_option("--request-log", dayLogs, "Asks clients for a day's log: a request id and the day, as yyyyMMdd");
    std::string logFolder;
    app.add_option("--log-folder", logFolder, "Where the day logs are saved")->check(CLI::ExistingDirectory);
    std::string entranceFile;
    app.add_option("--entrance", entranceFile, "A JSON object whose members replace those of the gateway's entrance")
        ->check(CLI::ExistingFile);
    std::string sdkModuleFile;
    app.add_option("--sdk-module", sdkModuleFile, "A signed module to offer as the SDK's update")
        ->check(CLI::ExistingFile);
    CLI11_PARSE(app, argc, argv);

    // Blocked before any thread starts, so that only the wait below takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        const int faultPercent = std::exchange(options.FaultPercent, faultsPaused ? 0 : options.FaultPercent);
        DevServer::Server server(options);
        DevServer::SdkServices services(server, logKey, logFolder);
        for (const auto& [key, value] : switches) {
            services.SetSwitch(key, value);
        }
        for (const auto& [id, day] : dayLogs) {
            services.RequestDayLog(id, day);
        }
        const DevServer::GameServer game(gameOptions);
        const DevServer::Analytics analytics(server);
        DevServer::Gateway gateway(server);
        gateway.SetEntrance("gate_addr", fmt::format("127.0.0.1:{}", game.Port()));
        gateway.AnnounceContent(options.Content);
        if (!cdns.empty()) {
            gateway.SetCdns(cdns);
        }
        if (!entranceFile.empty()) {
            const Base::Value entrance = Base::Json::Parse(Base::File::ReadText(entranceFile));
            for (const auto& [member, value] : entrance.AsMap()) {
                gateway.SetEntrance(member, value);
            }
        }
        if (!sdkModuleFile.empty()) {
            // The digest serves as the version, so that clients fetch every new build.
            const Base::Bytes module = Base::File::ReadBytes(sdkModuleFile);
            DevServer::OfferSdkModule(server, Base::Md5Hex(Base::AsText(module)), module);
        }
        fmt::print("{}\ngame server 127.0.0.1:{}\n", server.Url(), game.Port());
        std::fflush(stdout);
        // A bad network that comes and goes: clients keep the addresses they were given, so it is the same server.
        bool spoiling = !faultsPaused;
        int received = 0;
        int status = 0;
        while ((status = sigwait(&signals, &received)) == 0 && received == SIGUSR1) {
            spoiling = !spoiling;
            server.SpoilAnswers(spoiling ? faultPercent : 0);
            fmt::print("faults {}\n", spoiling ? "on" : "off");
            std::fflush(stdout);
        }
        return status;
    } catch (const std::exception& error) {
        fmt::print(stderr, "kvn-devserver: {}\n", error.what());
        return 1;
    }
}
