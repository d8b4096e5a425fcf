/*
 * Appends loaded asset paths to a log file between Start and Finish. The optional in LogFile is
 * both the open stream and the sign that logging is on; LogAsset writes through it whenever
 * ResourceMgr reports a load.
 */
#include "resources/facade/AssetLogger.h"

#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/Stream.h"
#include "base/text/Format.h"
#include "base/time/DateTime.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "resources/facade/ResourceMgr.h"

#include <optional>

namespace KVN {
namespace {

std::optional<Base::FileStream>& LogFile() {
    static Base::Immortal<std::optional<Base::FileStream>> s_File;
    return *s_File;
}

void LogAsset(const std::string& assetPath) {
    if (LogFile()) {
        // A full disk must not fail the load that is being reported.
        Engine::LogExceptions([&] { LogFile()->Write(Base::AsBytes(assetPath + "\n")); });
    }
}

} // namespace

void AssetLogger::Start() {
    try {
        const std::string folder = Engine::Application::PersistentDataPath() + "/log/asset";
        Base::Directory::Create(folder);
        if (LogFile()) {
            throw Base::InvalidOperationException("AssetLogger already start");
        }
        LogFile().emplace(Base::Format("{0}/log-{1:yyyyMMddHHmmss}.txt", folder, Base::DateTime::Now()),
                          Base::FileMode::Create);
        // Subscribes only once the file is open, so a failed start leaves no handler behind, and a
        // second Start throws before it can replace the running log.
        ResourceMgr::GenericOnLoaded.AddOnce(&LogAsset);
        Engine::Application::Quitting.AddOnce(&Finish);
    } catch (const std::exception& error) {
        Engine::Log::Error(error.what());
    }
}

void AssetLogger::Finish() {
    LogFile().reset();
    ResourceMgr::GenericOnLoaded.Remove(&LogAsset);
    Engine::Application::Quitting.Remove(&Finish);
}

} // namespace KVN
