#pragma once

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/Value.h"
#include "platform/engine/Guarded.h"
#include "sdk/core/SDKAppInfo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// Service discovery: asks the name service where each service lives, stores the answer and refreshes it.
/// Main thread, on which the callbacks run; the const operations serve any thread.
class Names {
public:
    using Env = NYX::Env;
    /// From Auth on, the position of the service's key in ServersList().
    enum class ServerName {
        Name = -2,
        Undefined,
        Auth,
        Antiaddiction,
        Chat,
        Translate,
        GateWay,
        Message,
        Pay,
        Mailserver,
        Collector,
        Aics,
        Cproxy,
        PayH5,
    };

    /// One of a service's three alternative servers.
    struct ServersNameModel {
        std::string host;
        std::string https_port;
        /// No part of the URL.
        std::string port;
        std::string path;
        std::string schema;
        bool isCurrentUsing = false;

        [[nodiscard]] bool IsValid() const noexcept { return !schema.empty() && !host.empty(); }
        [[nodiscard]] std::string GetURL() const;
    };

    using NamesInitCallBack = std::function<void(bool success, const std::string& message)>;
    using GetSDKSwitchCallBack =
        std::function<void(bool success, const std::string& message, const std::string& nameAddress)>;

    static constexpr int32_t DefaultNameIndex = -9999;
    static constexpr const char* WsChatServer = "cproxy";
    static constexpr const char* NameServerUrlsCacheKey = "namesServerResult";

    [[nodiscard]] static Names& SharedInstance();
    [[nodiscard]] static const std::vector<std::string>& ServersList();

    std::string TheFastCdnUrl;
    /// Which name address answered first, and so which of its three servers each service uses.
    int32_t NameIndex = DefaultNameIndex;
    std::string CurrentNameAddress;
    Env env = Env::gold;

    /// Reports once: at once from the answer stored from the same name address if there is one, else from the fresh
    /// reply. After a transfer the
    /// message is a JSON text with the members "message" and "data".
    void Init(const std::string& gameId, const std::string& gameVersion, Env environment, NamesInitCallBack callBack,
              const std::string& nameAddress, bool needClearCache = false);
    /// Probes a name address, and hands the switches in its reply to NyxSwitch.
    void GetSDKSwitch(const std::string& gameId, const std::string& gameVersion, Env environment,
                      GetSDKSwitchCallBack callBack, const std::string& nameAddress);
    /// `url` is CdnProbeUrl(cdnAddress).
    void CdnRequest(const std::string& url, GetSDKSwitchCallBack callBack, const std::string& cdnAddress);
    [[nodiscard]] static std::string CdnProbeUrl(const std::string& cdnAddress);

    /// The service's base URL; empty, with an error logged, when none is known.
    [[nodiscard]] std::string GetServerUrl(ServerName name) const;
    /// The service's key, or else the id's name.
    [[nodiscard]] std::string ConvertServiceName(ServerName name) const;
    /// The URLs in use by service key; nothing when there are none.
    [[nodiscard]] std::optional<Base::OrderedMap<std::string, std::vector<std::string>>> GetUsingServers() const;
    /// "host", "https_port", "path" and "schema" of the chat proxy; empty when none of its servers is valid.
    [[nodiscard]] Base::OrderedMap<std::string, std::string> GetChatServer() const;

    /// Takes a name service reply: its "ttl" as the refresh period when positive, and each service of its "servers"
    /// map. False, keeping the servers it had, for a reply without "servers" or with a service that lacks a member.
    bool Parse(const std::string& body);
    /// Forgets the services found, the name address and the CDN, as before the first discovery.
    void Forget();

private:
    using Servers = std::array<ServersNameModel, 3>;
    using Services = Base::OrderedMap<std::string, Servers>;

    friend class Base::Immortal<Names>;
    Names() = default;

    void Locate(const std::string& gameId, const std::string& gameVersion, Env environment, NamesInitCallBack callBack,
                const std::string& nameAddress);
    [[nodiscard]] Servers ParseServers(const Base::Value& service) const;
    void InitRefreshName(int64_t seconds);
    void RefreshName();

    static constexpr int64_t DefaultRefreshSeconds = 1800;
    int64_t m_RefreshNameTime = DefaultRefreshSeconds;
    Engine::Guarded<std::shared_ptr<const Services>> m_Services;
};

} // namespace NYX
