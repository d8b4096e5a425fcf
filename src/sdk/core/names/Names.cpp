#include "sdk/core/names/Names.h"

#include "base/text/Strings.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SystemInfo.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"

#include <algorithm>

namespace NYX {
namespace {

using Body = std::optional<std::string>;

constexpr const char* RefreshTimerId = "TimerId_RefreshName";
constexpr size_t MinUrlLength = 10;

template <class Callback, class... Args>
void Report(const Callback& callBack, const Args&... arguments) {
    if (callBack) {
        callBack(arguments...);
    }
}

std::string CacheKey(const std::string& gameId, Env environment) {
    return Base::Format("{0}_{1}_{2}", Names::NameServerUrlsCacheKey, gameId, environment);
}

/// Beside the stored answer, the name address that gave it: an answer from another server is not taken.
std::string SourceKey(const std::string& cacheKey) {
    return cacheKey + "_address";
}

/// The stored answer only speeds up the next start, so a failure to write it, which the store logs, does not fail
/// discovery.
void SavePreferences() {
    Engine::Preferences::Save();
}

std::string WithData(const std::string& message, const Body& data) {
    return PlainJSON::Serialize(Base::ValueMap{{"message", message}, {"data", data}});
}

const std::string* KeyOf(Names::ServerName name) {
    const auto& keys = Names::ServersList();
    const auto index = static_cast<int>(name);
    return index >= 0 && index < std::ssize(keys) ? &keys[static_cast<size_t>(index)] : nullptr;
}

const Names::ServersNameModel* CurrentOf(const std::array<Names::ServersNameModel, 3>* servers) {
    if (!servers) {
        return nullptr;
    }
    const auto current = std::ranges::find_if(*servers, &Names::ServersNameModel::isCurrentUsing);
    return current == servers->end() ? nullptr : &*current;
}

std::string RequiredText(const Base::Value& service, const std::string& member) {
    const Base::Value& value = service[member];
    if (value.IsNull()) {
        throw Base::KeyNotFoundException("A service lacks \"" + member + "\".");
    }
    return Base::ToText(value);
}

} // namespace

std::string Names::ServersNameModel::GetURL() const {
    std::string url = Base::IsBlank(schema) ? "" : schema + "://";
    if (!Base::IsBlank(host)) {
        url += host;
    }
    if (!Base::IsBlank(https_port) && https_port != "443") {
        url += ":" + https_port;
    }
    return Base::IsBlank(path) ? url : url + path;
}

Names& Names::SharedInstance() {
    static Base::Immortal<Names> s_Instance;
    return *s_Instance;
}

const std::vector<std::string>& Names::ServersList() {
    static Base::Immortal<std::vector<std::string>> s_Keys(
        std::vector<std::string>{"auth2", "antiaddiction", "cproxyapi", "translate", "gateway2", "message", "pay2",
                                 "mailserver", "collector", "aics", WsChatServer, "pay2h5"});
    return *s_Keys;
}

std::string Names::CdnProbeUrl(const std::string& cdnAddress) {
    return cdnAddress + (cdnAddress.ends_with('/') ? "" : "/") + ".well-known/ok.txt";
}

void Names::CdnRequest(const std::string& url, GetSDKSwitchCallBack callBack, const std::string& cdnAddress) {
    SDKCore::Get(url, ServerName::Name, [=](bool success, const std::string& message, const Body& data) {
        const std::string body = data.value_or("");
        NYX_LOG("SDK cdn request finished, success:{0}, message:{1}", success, body);
        if (!success || Base::IsBlank(body)) {
            return Report(callBack, false, message, cdnAddress);
        }
        const bool good = Base::EqualsIgnoreCase(Base::Replace(body, "\n", ""), "ok");
        Report(callBack, good, good ? message : body, cdnAddress);
    });
}

void Names::GetSDKSwitch(const std::string& gameId, const std::string& gameVersion, Env, GetSDKSwitchCallBack callBack,
                         const std::string& nameAddress) {
    if (Base::IsBlank(nameAddress)) {
        NYX_ERROR("Fail get nyx switch while names address is null or empty.");
        return Report(callBack, false, "Fail get nyx switch while name address is null or empty.", nameAddress);
    }
    const std::string url =
        Base::Format("{0}/sdkswitch?client_id={1}:{2}&game_id={1}&sdk_version={3}&os={4}&device_id={5}",
                     Base::Trim(nameAddress), gameId, gameVersion, SessionSnapshot::Current()->SdkVersionNumber(),
                     Foundation::PlatformName(), Engine::SystemInfo::Get().DeviceUniqueIdentifier);
    SDKCore::Get(url, ServerName::Name, [=](bool success, const std::string& message, const Body& data) {
        const std::string body = data.value_or("");
        NYX_LOG("SDK Switch request finished, success:{0}, message:{1}", success, body);
        if (!success) {
            return Report(callBack, false, message, nameAddress);
        }
        const Base::Value reply = PlainJSON::Deserialize(body);
        const Base::Value* table = reply.Find("switch");
        if (table) {
            const Base::ValueMap none;
            NyxSwitch::UpdateSwitchFromServer(table->IsMap() ? &table->AsMap() : &none);
        }
        Report(callBack, table != nullptr, body, nameAddress);
    });
}

void Names::Init(const std::string& gameId, const std::string& gameVersion, Env environment, NamesInitCallBack callBack,
                 const std::string& nameAddress, bool needClearCache) {
    const std::string key = CacheKey(gameId, environment);
    if (needClearCache) {
        Engine::Preferences::DeleteKey(key);
        Engine::Preferences::DeleteKey(SourceKey(key));
        SavePreferences();
    }
    const bool sameServer = Engine::Preferences::GetString(SourceKey(key)) == Base::Trim(nameAddress);
    const std::string stored = Base::IsBlank(gameId) || !sameServer ? "" : Engine::Preferences::GetString(key);
    if (!Base::IsBlank(stored) && Parse(stored) && !m_Services.Read()->empty()) {
        const std::string message = "Names init finished with cached data.";
        NYX_LOG(message + stored);
        Report(std::exchange(callBack, nullptr), true, WithData(message, stored));
    }
    Locate(gameId, gameVersion, environment, std::move(callBack), nameAddress);
}

void Names::Locate(const std::string& gameId, const std::string& gameVersion, Env environment,
                   NamesInitCallBack callBack, const std::string& nameAddress) {
    NYX_LOG("Init nyx sdk.gameId={0} env={1} version={2}", gameId, environment, SDKContext::Instance().GetSDKVersion());
    env = environment;
    if (Base::IsBlank(nameAddress)) {
        NYX_ERROR("Fail init nyx names while names address is null or empty.");
        return Report(callBack, false,
                      "Fail init nyx names,Name address is null or empty,Please check it in init args.");
    }
    const std::string url = Base::Format("{0}/batchlocate?client_id={1}:{2}&services={3}&user=game:mytype",
                                         Base::Trim(nameAddress), gameId, gameVersion, Base::Join(",", ServersList()));
    SDKCore::Get(url, ServerName::Name, [=, this](bool success, const std::string& message, const Body& data) {
        NYX_LOG("Names init finished, success:{0}, message:{1}", success, message);
        const bool parsed = success && data && Parse(*data);
        if (parsed) {
            const std::string key = CacheKey(gameId, environment);
            Engine::Preferences::SetString(key, *data);
            Engine::Preferences::SetString(SourceKey(key), Base::Trim(nameAddress));
            SavePreferences();
        }
        NyxThreadMgr::RunInMainThread([this] { InitRefreshName(m_RefreshNameTime); });
        Report(callBack, parsed, success ? WithData(message, data) : message);
    });
}

void Names::Forget() {
    TheFastCdnUrl.clear();
    NameIndex = DefaultNameIndex;
    CurrentNameAddress.clear();
    env = Env::gold;
    m_RefreshNameTime = DefaultRefreshSeconds;
    m_Services.Set(nullptr);
}

bool Names::Parse(const std::string& body) {
    const Base::Value reply = PlainJSON::Deserialize(body);
    if (const Base::Value& ttl = reply["ttl"]; ttl.IsInt() && ttl.AsInt() > 0) {
        m_RefreshNameTime = ttl.AsInt();
    }
    const Base::Value* servers = reply.Find("servers");
    if (!servers) {
        return false;
    }
    try {
        auto services = std::make_shared<Services>();
        if (servers->IsMap()) {
            for (const auto& [key, service] : servers->AsMap()) {
                services->Set(key, ParseServers(service));
            }
        }
        m_Services.Set(std::move(services));
        return true;
    } catch (const Base::Exception& error) {
        NYX_ERROR("Exception parse init data.{0}", Base::Describe(error));
        return false;
    }
}

Names::Servers Names::ParseServers(const Base::Value& service) const {
    Servers servers;
    for (size_t i = 0; i < servers.size(); ++i) {
        const auto part = [&](const std::string& name) {
            return RequiredText(service, i == 0 ? name : name + std::to_string(i + 1));
        };
        servers[i] = {part("host"), part("https_port"), part("port"), part("path"), part("schema")};
        servers[i].isCurrentUsing = servers[i].IsValid() && std::cmp_equal(NameIndex, i);
    }
    if (CurrentOf(&servers)) {
        return servers;
    }
    NYX_LOG("all address is not using");
    if (const auto first = std::ranges::find_if(servers, &ServersNameModel::IsValid); first != servers.end()) {
        first->isCurrentUsing = true;
        NYX_LOG("set " + first->host + " address as current using.");
    }
    return servers;
}

std::string Names::GetServerUrl(ServerName name) const {
    const auto services = m_Services.Read();
    const std::string* key = KeyOf(name);
    const ServersNameModel* server = services && key ? CurrentOf(services->Find(*key)) : nullptr;
    std::string url = server ? server->GetURL() : "";
    if (url.size() < MinUrlLength) {
        NYX_ERROR("Fail get server url, url is null or empty.serverName={0} path={1}", name, url);
        return {};
    }
    return url;
}

std::string Names::ConvertServiceName(ServerName name) const {
    const std::string* key = KeyOf(name);
    return key ? *key : Base::ToText(name);
}

std::optional<Base::OrderedMap<std::string, std::vector<std::string>>> Names::GetUsingServers() const {
    const auto services = m_Services.Read();
    if (!services) {
        return std::nullopt;
    }
    Base::OrderedMap<std::string, std::vector<std::string>> urls;
    for (const auto& [key, servers] : *services) {
        const ServersNameModel* server = CurrentOf(&servers);
        if (server && !Base::IsBlank(key) && !Base::IsBlank(server->GetURL())) {
            urls[key].push_back(server->GetURL());
        }
    }
    return urls.empty() ? std::nullopt : std::optional(std::move(urls));
}

Base::OrderedMap<std::string, std::string> Names::GetChatServer() const {
    const auto services = m_Services.Read();
    const Servers* servers = services ? services->Find(WsChatServer) : nullptr;
    const ServersNameModel fallback{
        .host = SDKSettings::Current().FallbackChatHost, .https_port = "7666", .schema = "tcp"};
    const ServersNameModel* server = servers ? CurrentOf(servers) : &fallback;
    if (!server) {
        return {};
    }
    return {
        {"host", server->host}, {"https_port", server->https_port}, {"path", server->path}, {"schema", server->schema}};
}

void Names::InitRefreshName(int64_t seconds) {
    NYX_LOG("Init refresh name,expireSeconds={0}", seconds);
    TimerManager::Instance().RegisterTimer(RefreshTimerId, static_cast<float>(seconds), [this] { RefreshName(); });
}

void Names::RefreshName() {
    NYX_LOG("Refresh name.");
    NyxThreadMgr::RunInMainThread([this] {
        const auto report = [](bool success, const std::string& message) {
            if (success) {
                NYX_LOG("Refresh name success.");
            } else {
                NYX_ERROR("Refresh name failed." + message);
            }
        };
        if (const auto app = SDKContext::Instance().appInfo) {
            Locate(app->GameId, app->GameVersion, app->Env, report, CurrentNameAddress);
        } else {
            report(false, "The SDK has not been started.");
        }
    });
}

} // namespace NYX
