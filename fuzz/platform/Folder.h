#pragma once
// A data folder of the fuzzing process's own, made afresh for each input.

#include "platform/engine/Application.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace Fuzz {

/// Points the application's persistent data folder at an empty folder `name` below this process's own, and answers
/// its path. A reader that compares the folder at each call reads again from there.
inline std::string FreshDataFolder(const std::string& name) {
    static const std::filesystem::path s_Root =
        std::filesystem::temp_directory_path() / ("platform-fuzz-" + std::to_string(::getpid()));
    const std::filesystem::path folder = s_Root / name;
    std::filesystem::remove_all(folder);
    Engine::ApplicationConfig config = Engine::Application::Config();
    config.PersistentDataPath = folder.string();
    config.TemporaryCachePath = (s_Root / "cache").string();
    Engine::Application::Configure(config);
    return folder.string();
}

} // namespace Fuzz
