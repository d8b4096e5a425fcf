#include "sdk/core/util/DeepLinkManager.h"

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
    Engine::Application::DeepLinkActivated.AddOnce(&OnDeepLinkActivated);
    OnDeepLinkActivated(Engine::Application::LaunchUrl());
    Engine::Log::Info("[sdknyx] DeepLinkManager initialized");
}

void DeepLinkManager::OnDeepLinkActivated(const std::string& url) {
    const bool debugMode = ParseDebugModeFromUrl(url);
    GlobalUtil::sIsDebugMode = debugMode;
    if (!url.empty()) {
        Engine::Log::Info(Base::Format("[sdknyx] DeepLinkManager DeepLink processed: {0}, DebugMode: {1}",
                                       MaskSecrets(url), debugMode));
    }
}

bool DeepLinkManager::ParseDebugModeFromUrl(std::string_view url) {
    const size_t query = url.find('?');
    return query != std::string_view::npos &&
           std::ranges::any_of(Base::Split(url.substr(query + 1), '&'), IsDebugSwitch);
}

} // namespace NYX
