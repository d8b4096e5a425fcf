/*
 * Fills the options from defaults and lets CLI11 overwrite them from the arguments. The two
 * directories are worked out before the parser is set up, so that the help can show them and they
 * stand when no flag replaces them. The parser holds references into the local structure, which
 * must therefore stay in place until the parse is over. A refused value or a request for help ends
 * as an exit code, which the caller tells from the options by the variant's type.
 */
#include "host/client/Options.h"

#include "base/codec/Url.h"
#include "platform/render/Texture.h"

#include <CLI/CLI.hpp>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace Host {
namespace {

namespace fs = std::filesystem;

// An empty XDG_DATA_HOME counts as unset. With HOME=/home/ann the answer is
// /home/ann/.local/share/kvn-client; without HOME it is relative to the working directory.
fs::path DefaultDataDir() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        return fs::path(data) / "kvn-client";
    }
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : ".") / ".local/share/kvn-client";
}

// Goes by the running binary, not by the working directory: /opt/kvn/bin/client gives
// /opt/kvn/app.
fs::path DefaultAppDir() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app";
}

} // namespace

std::variant<Options, int> ParseOptions(int argc, char** argv) {
    Options options{.DataDir = DefaultDataDir(), .AppDir = DefaultAppDir(), .CommandLine = {argv, argv + argc}};
    // The empty description keeps the range out of the help's type names.
    const auto side = CLI::Range(1, Engine::Texture::MaxSize).description("");

    CLI::App app("The KVN client", "kvn-client");
    app.add_flag("--headless", options.Headless, "Open no window");
    app.add_option("--data-dir", options.DataDir, "Where the player's data is kept")
        ->type_name("DIR")
        ->capture_default_str();
    app.add_option("--app-dir", options.AppDir, "The installed application")->type_name("DIR")->capture_default_str();
    app.add_option("--server", options.Server, "Use the services running at this address")
        ->type_name("URL")
        ->check(CLI::Validator(
            [](const std::string& url) {
                // A CLI11 validator accepts by answering an empty string; other text is the
                // complaint.
                const auto parsed = Base::Url::TryParse(url);
                return parsed && parsed->IsWeb() && !parsed->Host.empty()
                           ? std::string()
                           : std::string("an http:// or https:// address with a host, such as http://127.0.0.1:8080");
            },
            "", ""));
    app.add_option("--url", options.Url, "The link that starts the application")->type_name("URL");
    app.add_option("--android-id", options.AndroidId,
                   "Be another device, with an account of its own: the device's Android id, 16 hex digits")
        ->type_name("HEX")
        ->check(CLI::Validator(
            [](const std::string& id) {
                // Capitals are refused and not folded: 0123456789abcdef passes, 0123456789ABCDEF
                // does not.
                return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string::npos
                           ? std::string()
                           : std::string("16 hex digits, in lower case");
            },
            "", ""));
    app.add_flag("--exit-when-ready", options.ExitWhenReady,
                 "Print 'ready' and quit once the first game state has drawn and the analytics records are "
                 "sent (10 s at most); fail if the boot stops before");
    app.add_flag("--eval-network", options.EvalNetwork,
                 "In a debug run, let the expression evaluator listen on every interface and answer discovery, so "
                 "that kvn-eval finds it and any host on the network may use it; otherwise it listens on loopback");
    app.add_option("--screenshot", options.Screenshot, "Save the last frame")->type_name("FILE.png");
    app.add_option(
           "--input", options.Input,
           "Replay the input commands written to this file or pipe, as they arrive: "
           "'tap X Y', 'down X Y', 'move X Y', 'up X Y' in pixels from the top left, 'wait SECONDS', 'frames N', "
           "'type TEXT'")
        ->type_name("FILE");
    // Without the flag the optional stays empty, which differs from a count; zero is refused.
    app.add_option("--frames", options.Frames, "Quit after this many frames")
        ->type_name("N")
        ->check(CLI::Range(1, INT_MAX).description(""));
    app.add_option("--width", options.Width, "Of the screen, in pixels")->check(side)->capture_default_str();
    app.add_option("--height", options.Height, "Of the screen, in pixels")->check(side)->capture_default_str();
    app.add_flag("--check-options", options.CheckOnly, "Check the other options and quit, starting nothing");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for --help. Its exit prints the help or the complaint and answers zero
        // or an error code to match.
        return app.exit(error);
    }
    return options;
}

} // namespace Host
