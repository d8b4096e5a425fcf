/*
 * Keeps the query arguments of deep links in one map and serves them by key. Init empties the map
 * and feeds it the first link; links that arrive later take the same path through
 * OnDeepLinkActivated, where a repeated key takes the new value and the other keys stay. The log
 * switches are set again after each link, and the broadcast comes last, so its handlers find the
 * new arguments in place.
 */
#include "boot/application/DeepLinkManager.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/text/Strings.h"
#include "boot/application/AppInfos.h"
#include "boot/application/AppSettings.h"
#include "boot/controller/GameBoot.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"

namespace {

using Engine::Application;
using KVN::AppInfos;

Base::OrderedMap<std::string, std::string>& Arguments() {
    static Base::Immortal<Base::OrderedMap<std::string, std::string>> s_Arguments;
    return *s_Arguments;
}

void ParseDeepLinkUrl(const std::string& url) {
    const auto parts = Base::Split(url, '?');
    if (parts.size() < 2) {
        return;
    }
    for (const auto& piece : Base::Split(parts[1], '&')) {
        const auto pair = Base::Split(piece, '=');
        // Reading stops at the first argument without "=", but what was stored before it stays:
        // "a=1&b&c=3" leaves only "a".
        if (pair.size() < 2) {
            KVN::D::Error("Failed to parse deep link url: {0}, error: An argument has no value.\n{1}",
                          NYX::MaskSecrets(url), Base::CurrentStackTrace());
            return;
        }
        Arguments()[std::string(pair[0])] = pair[1];
    }
}

} // namespace

void DeepLinkManager::Init(const std::string& url) {
    Application::DeepLinkActivated.AddOnce(&OnDeepLinkActivated);
    Arguments() = {};
    if (Application::Platform() == Engine::PlatformKind::Windows) {
        const std::vector<std::string> commandLine = Application::CommandLine();
        OnDeepLinkActivated(commandLine.empty() ? std::string() : commandLine.back());
        return;
    }
    OnDeepLinkActivated(url.empty() ? Application::LaunchUrl() : url);
}

std::string DeepLinkManager::GetString(std::string_view key) {
    const std::string* value = Arguments().Find(key);
    return value ? *value : std::string();
}

bool DeepLinkManager::GetBool(std::string_view key) {
    return Base::EqualsIgnoreCase(Base::Trim(GetString(key)), "true");
}

bool DeepLinkManager::ContainsKey(std::string_view key) {
    return Arguments().Contains(key);
}

// The value is copied out before the key may be removed. It is empty for a missing key as well as
// for an empty argument, so only the result tells them apart.
bool DeepLinkManager::TryGet(std::string_view key, std::string& value, bool clearOnGet) {
    value = GetString(key);
    return clearOnGet ? Arguments().Remove(key) : ContainsKey(key);
}

void DeepLinkManager::OnDeepLinkActivated(const std::string& url) {
    ParseDeepLinkUrl(url);
    // The link and the build's settings must both agree. Nothing here sets the flag back, so debug
    // mode outlasts the link that asked for it.
    if (GetBool("lumoraxtest") && KVN::AppSettings::Current().AllowDebugLinks) {
        AppInfos::IsDebug = true;
    }
    const bool enable = AppInfos::IsDebug && KVN::GameBoot::EnableLog();
    KVN::D::SetEnable(enable);
    NYX::LogUtil::SetInternalLogEnable(enable);
    OnDeepLinkActivatedBroadcast.Raise(url);
}
