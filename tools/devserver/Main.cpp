#include "devserver/Server.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <csignal>

int main(int argc, char** argv) {
    DevServer::Options options{.KeepLog = false};
    CLI::App app("Runs the local services on loopback until it is interrupted. The first line printed is its URL.");
    app.add_option("--port", options.Port, "Port to listen on; a free one by default")->check(CLI::Range(0, 65535));
    app.add_option("--content", options.Content, "Folder to serve as the CDN")->check(CLI::ExistingDirectory);
    CLI11_PARSE(app, argc, argv);

    // Blocked before any thread starts, so that only the wait below takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        DevServer::Server server(options);
        fmt::print("{}\n", server.Url());
        std::fflush(stdout);
        int received = 0;
        return sigwait(&signals, &received);
    } catch (const std::exception& error) {
        fmt::print(stderr, "kvn-devserver: {}\n", error.what());
        return 1;
    }
}
