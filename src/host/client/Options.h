#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Host {

struct Options {
    bool Headless = false;
    /// The player's data.
    std::string DataDir;
    /// The installed application.
    std::string AppDir;
    std::string Screenshot;
    /// A file of input commands, read as it grows.
    std::string Input;
    /// Services to use in place of those that the application's settings name.
    std::string Server;
    /// The link that started the application.
    std::string Url;
    /// The simulated device's Android id, when it is not the usual one: another device, with an account of its own.
    std::string AndroidId;
    bool ExitWhenReady = false;
    /// Let the remote evaluator of a debug run listen on every interface and answer discovery.
    bool EvalNetwork = false;
    /// Only check the options: a script that starts services for the client asks first.
    bool CheckOnly = false;
    std::optional<int> Frames;
    int Width = 1280;
    int Height = 720;
    std::vector<std::string> CommandLine;
};

/// The options, or the exit code once help or a complaint has been printed.
[[nodiscard]] std::variant<Options, int> ParseOptions(int argc, char** argv);

} // namespace Host
