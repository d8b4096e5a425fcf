#include "sdk/core/util/DeepLinkManager.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/log/Secrets.h"

#include <algorithm>

namespace NYX {
namespace {

bool IsDebugSwitch(const std::string& parameter) {
    const std::vector<std::string> pieces = Base::Split(parameter, '=');
    return pieces.size() == 2 && Base::EqualsIgnoreCase(Base::Trim(pieces[0]), "vorbelquinz") &&
           Base::EqualsIgnoreCase(Base::Trim(pieces[1]), "true");
}

} // namespace

void DeepLinkManager::Initialize() {
    try {
        Engine::Application::DeepLinkActivated.AddOnce(&OnDeepLinkActivated);
        OnDeepLinkActivated(Engine::Application::LaunchUrl());
        Engine::Log::Info("[sdknyx] DeepLinkManager initialized");
    } catch (const std::exception& error) {
        Engine::Log::Error("[sdknyx] Error initializing DeepLinkManager: " + Base::Describe(error));
        GlobalUtil::sIsDebugMode = false;
    }
}

void DeepLinkManager::OnDeepLinkActivated(const std::string& url) {
    try {
        const bool debugMode = ParseDebugModeFromUrl(url);
        GlobalUtil::sIsDebugMode = debugMode;
        if (!url.empty()) {
            Engine::Log::Info(Base::Format("[sdknyx] DeepLinkManager DeepLink processed: {0}, DebugMode: {1}",
                                           MaskSecrets(url), debugMode));
            // A reader of a debug run's log would take "False" for the run's own debug mode, which is another.
            Engine::Log::Info(Base::Format("[sdknyx] DebugMode is the SDK's own debug mode, {0}: while on, it skips "
                                           "the emulator check and the screen protection. The link's SDK switch "
                                           "alone sets it; a debug run of the client is another setting.",
                                           debugMode ? "on" : "off"));
        }
    } catch (const std::exception& error) {
        Engine::Log::Error("DeepLinkManager Error processing deep link: " + Base::Describe(error));
        GlobalUtil::sIsDebugMode = false;
    }
}

bool DeepLinkManager::ParseDebugModeFromUrl(std::string_view url) {
    try {
        const size_t query = url.find('?');
        return query != std::string_view::npos &&
               std::ranges::any_of(Base::Split(url.substr(query + 1), '&'), IsDebugSwitch);
    } catch (const std::exception& error) {
        Engine::Log::Error("[sdknyx] Error parsing debug mode from URL: " + Base::Describe(error));
        return false;
    }
}

} // namespace NYX
