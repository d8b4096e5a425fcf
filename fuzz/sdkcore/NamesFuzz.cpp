// What the name service hands back: the located servers of each service, a feature switch's value and the log files
// that the switches ask for. The first byte picks the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "base/Exception.h"
#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/names/NyxSwitch.h"

#include <array>
#include <string>

namespace {

using namespace NYX;

using Fuzz::Require;

constexpr std::array<const char*, 5> Parts = {"host", "https_port", "port", "path", "schema"};

/// Whether the value tree finds every member of each of a service's three servers.
bool Complete(const Base::Value& service) {
    for (int server = 1; server <= 3; ++server) {
        for (const char* part : Parts) {
            const std::string name = server == 1 ? part : part + std::to_string(server);
            if (service[name].IsNull()) {
                return false;
            }
        }
    }
    return true;
}

/// A reply is taken exactly when the value tree finds "servers" and, in a map of them, every member of every server.
/// What was taken must then be served: one URL in use for a service of the reply, a URL long enough to use or none
/// for each service asked for, and a chat server only with its scheme and host.
void LocatedServers(const std::string& text) {
    Names& names = Names::SharedInstance();
    const bool taken = names.Parse(text);
    const Base::Value reply = PlainJSON::Deserialize(text);
    const Base::Value* servers = reply.Find("servers");
    bool complete = servers != nullptr;
    if (servers && servers->IsMap()) {
        for (const auto& [key, service] : servers->AsMap()) {
            complete = complete && Complete(service);
        }
    }
    Require(taken == complete);
    if (!taken) {
        return;
    }
    const auto used = names.GetUsingServers();
    if (used) {
        for (const auto& [key, urls] : *used) {
            Require(servers->IsMap() && servers->AsMap().Find(key) != nullptr && urls.size() == 1);
        }
    }
    for (int name = static_cast<int>(Names::ServerName::Auth); name <= static_cast<int>(Names::ServerName::PayH5);
         ++name) {
        const std::string url = names.GetServerUrl(static_cast<Names::ServerName>(name));
        Require(url.empty() || url.size() >= 10);
    }
    if (servers->IsMap() && servers->AsMap().Find(Names::WsChatServer)) {
        const auto chat = names.GetChatServer();
        Require(chat.empty() || (!chat.Find("schema")->empty() && !chat.Find("host")->empty()));
    }
}

/// On exactly for JSON true and the text "true" in any case; null keeps the default.
void SwitchValue(const std::string& text) {
    const std::optional<Base::Value> value = Base::Json::TryParse(text);
    if (!value) {
        return;
    }
    const bool on =
        value->IsBool() ? value->AsBool() : value->IsText() && Base::EqualsIgnoreCase(value->AsText(), "true");
    Require(NyxSwitch::ReadSwitch(*value, false) == (on && !value->IsNull()));
    Require(NyxSwitch::ReadSwitch(*value, true) == (value->IsNull() || on));
}

/// The requested log files must be the records of the text's "data" list, in order, with members found in any case;
/// a malformed one is refused with the project's own exception.
void UploadRequests(const std::string& text) {
    std::vector<UploadLogCacheData> requests;
    try {
        requests = NyxSwitch::ReadUploadRequests(Base::Value(text));
    } catch (const Base::FormatException&) {
        return;
    }
    const Base::Value data = PlainJSON::Deserialize(text)["data"];
    Require(requests.size() == (data.IsList() ? data.AsList().size() : 0));
    for (size_t i = 0; i < requests.size(); ++i) {
        const Base::Value& url = Base::Json::MemberIgnoreCase(data.AsList()[i], "upload_url");
        Require(requests[i].UploadURL.has_value() == !url.IsNull());
        if (url.IsText()) {
            Require(*requests[i].UploadURL == url.AsText());
        }
        if (const Base::Value& id = Base::Json::MemberIgnoreCase(data.AsList()[i], "id"); id.IsText()) {
            Require(requests[i].ID == id.AsText());
        }
    }
    Require(NyxSwitch::ReadUploadRequests(Base::Value(int64_t{1})).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {LocatedServers, SwitchValue, UploadRequests};
    return Fuzz::RunPicked(data, size, Readers);
}
