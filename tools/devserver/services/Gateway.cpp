#include "devserver/services/Gateway.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Random.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"

#include <filesystem>
#include <map>
#include <mutex>

namespace DevServer {
namespace {

using Base::ValueList;
using Base::ValueMap;

constexpr int64_t TokenLifeSeconds = 3600;

/// The wall clock's seconds, which a client's stepped clock does not move.
int64_t Now() {
    return Base::DateTime::SystemUtcNow().ToUnixSeconds();
}

constexpr int UpdateInLogo = 2;

ValueMap SourceEntry(const std::string& name, const std::string& version, int updateType) {
    return {{"name", name}, {"update_type", updateType}, {"version", version}};
}

/// From the files <platform>/manifest/<source>/<version>.
std::map<std::string, int64_t> NewestVersions(const std::string& cdnFolder) {
    std::map<std::string, int64_t> newest;
    std::error_code absent;
    for (const auto& platform : std::filesystem::directory_iterator(cdnFolder, absent)) {
        for (const auto& file : std::filesystem::recursive_directory_iterator(platform.path() / "manifest", absent)) {
            const auto version = Base::TryParse<int64_t>(file.path().filename().string());
            if (version && file.is_regular_file()) {
                int64_t& best = newest[file.path().parent_path().filename().string()];
                best = std::max(best, *version);
            }
        }
    }
    return newest;
}

} // namespace

struct Gateway::State {
    /// Account ids by token.
    using Tokens = Base::StringMap<std::string>;

    mutable std::mutex Mutex;
    ValueMap Entrance;
    ValueMap Sources;
    std::string CdnFolder;
    ValueMap ClientSwitches;
    std::optional<ValueMap> Refusal;
    Tokens AccountTokens;
    Tokens CharacterTokens;
    /// Character ids by character token.
    Tokens CharacterOfToken;
    std::vector<std::string> Secrets;
    Base::StringMap<ValueList> Characters;
    int64_t LastCharacterId = 1000;

    std::string NewSecret() { return Secrets.emplace_back(Base::ToHex(Base::RandomBytes(16))); }
    std::string Issue(Tokens& tokens, const std::string& account) {
        return tokens.emplace(NewSecret(), account).first->first;
    }

    /// What the tokens hold of the token; empty for none.
    static std::string Of(const Tokens& tokens, const std::string& token) {
        const auto found = tokens.find(token);
        return found == tokens.end() ? std::string() : found->second;
    }

    /// The account whose token the request bears, or null.
    static const std::string* Holder(const Tokens& tokens, const Request& request) {
        const std::string header = request.Header("Authorization");
        const auto found =
            tokens.find(header.empty() ? request.Field("access_token") : Base::Replace(header, "Bearer ", ""));
        return found == tokens.end() ? nullptr : &found->second;
    }

    Response OnEntrance(const Request& request, const std::string&) {
        if (Refusal) {
            return Response::Object(*Refusal);
        }
        ValueList sources;
        for (const auto& [name, source] : Sources) {
            sources.push_back(source);
        }
        for (const auto& [name, version] : NewestVersions(CdnFolder)) {
            if (!Sources.Contains(name)) {
                sources.push_back(SourceEntry(name, std::to_string(version), UpdateInLogo));
            }
        }
        ValueMap entrance{{"bundle_id", request.Field("bundle_id")},
                          {"bundle_source", std::move(sources)},
                          {"sdk_config", Base::Json::Write(ClientSwitches)},
                          {"now_ts", Now()},
                          {"server_now_ts_millisecond", Now() * 1000}};
        for (const auto& [member, value] : Entrance) {
            entrance.Set(member, value);
        }
        entrance.RemoveIf([](const auto& member) { return member.second.IsNull(); });
        return Response::Object(entrance);
    }

    Response OnClientConfig(const Request&, const std::string&) {
        return Response::Object({{"s3_ak", "local"},
                                 {"s3_sk", NewSecret()},
                                 {"s3_session_token", NewSecret()},
                                 {"config", ValueMap{{"region", "local"}}}});
    }

    Response OnCreate(const Request& request, const std::string& account) {
        const std::string id = std::to_string(++LastCharacterId);
        const ValueMap character{{"character_id", id},
                                 {"forbidden", false},
                                 {"icon", ""},
                                 {"icon_frame", ""},
                                 {"last_login", Now()},
                                 {"level", 1},
                                 {"meta_info", request.Field("meta_info")},
                                 {"nickname", "Player" + id},
                                 {"power", 0},
                                 {"server_id", request.Field("server_id")},
                                 {"title", ""},
                                 {"vip_level", 0},
                                 {"login_count", 0}};
        Characters[account].emplace_back(character);
        return Response::Object(character);
    }

    Response OnList(const Request&, const std::string& account) {
        return Response::Object({{"characters", Characters[account]}});
    }

    Response OnQueryOrCreate(const Request& request, const std::string& account) {
        if (Characters[account].empty()) {
            OnCreate(request, account);
        }
        return OnList(request, account);
    }

    Response OnAuthorize(const Request& request, const std::string& account) {
        const Base::Value id = request.Field("current_character_id");
        if (std::ranges::none_of(Characters[account], [&](const Base::Value& c) { return c["character_id"] == id; })) {
            return Response::Error(404, "no such character");
        }
        const std::string token = Issue(CharacterTokens, account);
        CharacterOfToken[token] = id.IsText() ? id.AsText() : std::string();
        return Response::Object({{"jwt", token},
                                 {"id_token", NewSecret()},
                                 {"account_id", account},
                                 {"device_token_duration", TokenLifeSeconds},
                                 {"expire_at", Now() + TokenLifeSeconds}});
    }

    Response OnReport(const Request&, const std::string&) {
        return Response::Object({{"success", true}, {"server_time_now_unix", Now()}});
    }
};

Gateway::Gateway(Server& server) : m_State(std::make_shared<State>()) {
    m_State->Entrance = {
        {"cdn_url", server.Url()}, {"client_ip", "127.0.0.1"}, {"iso_code", "US"}, {"min_compatible_version", "0.0.0"}};

    struct Operation {
        std::string Path;
        Response (State::*Answer)(const Request&, const std::string& account);
        /// Null for one that anybody may call.
        State::Tokens State::* Accepted;
    };
    const Operation operations[] = {
        {"/entrance", &State::OnEntrance, nullptr},
        {"/client/config", &State::OnClientConfig, nullptr},
        {"/characters", &State::OnList, &State::AccountTokens},
        {"/characters/query/or/create", &State::OnQueryOrCreate, &State::AccountTokens},
        {"/character/create", &State::OnCreate, &State::AccountTokens},
        {"/authorize/character", &State::OnAuthorize, &State::AccountTokens},
        {"/authorize/character/extrainfo", &State::OnReport, &State::CharacterTokens},
        {"/character/heartbeat", &State::OnReport, &State::CharacterTokens},
    };
    for (const Operation& operation : operations) {
        server.Route("/gateway2" + operation.Path, [shared = m_State, operation](const Request& request) {
            State& state = *shared;
            const std::lock_guard lock(state.Mutex);
            if (!operation.Accepted) {
                return (state.*operation.Answer)(request, {});
            }
            const std::string* account = State::Holder(state.*operation.Accepted, request);
            return account ? (state.*operation.Answer)(request, *account) : Response::Error(401, "invalid token");
        });
    }
}

std::string Gateway::CharacterOf(const Request& request) const {
    const std::lock_guard lock(m_State->Mutex);
    const std::string* character = State::Holder(m_State->CharacterOfToken, request);
    return character ? *character : std::string();
}

void Gateway::SetEntrance(const std::string& member, Base::Value value) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Entrance.Set(member, std::move(value));
}

void Gateway::SetCdns(const std::vector<std::string>& urls) {
    SetEntrance("cdn_url", Base::Join(",", urls));
}

void Gateway::SetSource(const std::string& name, const std::string& version, int updateType) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Sources.Set(name, SourceEntry(name, version, updateType));
}

void Gateway::AnnounceContent(const std::string& cdnFolder) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->CdnFolder = cdnFolder;
}

void Gateway::SetClientSwitch(const std::string& key, Base::Value value) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->ClientSwitches.Set(key, std::move(value));
}

void Gateway::Refuse(int errorCode, const std::string& message) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Refusal = ValueMap{{"error_code", errorCode}, {"error_msg", message}};
}

void Gateway::Admit() {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Refusal.reset();
}

std::string Gateway::AccountReply(const std::string& accountId) {
    const std::lock_guard lock(m_State->Mutex);
    return Base::Json::Write(ValueMap{{"jwt", m_State->Issue(m_State->AccountTokens, accountId)},
                                      {"refresh_token", m_State->NewSecret()},
                                      {"account_id_str", accountId},
                                      {"account_name", "anonymous:" + accountId},
                                      {"expire_at", Now() + TokenLifeSeconds},
                                      {"server_time_now_unix", Now()}});
}

std::string Gateway::IssueAccountToken(const std::string& accountId) {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Issue(m_State->AccountTokens, accountId);
}

std::string Gateway::IssueCharacterToken(const std::string& accountId) {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Issue(m_State->CharacterTokens, accountId);
}

std::string Gateway::CharacterAccount(const Request& request) const {
    const std::lock_guard lock(m_State->Mutex);
    const std::string* account = State::Holder(m_State->CharacterTokens, request);
    return account ? *account : std::string();
}

std::vector<std::string> Gateway::Secrets() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Secrets;
}

bool Gateway::IsCharacterToken(const std::string& token, const std::string& characterId) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto character = m_State->CharacterOfToken.find(token);
    return character != m_State->CharacterOfToken.end() && !characterId.empty() && character->second == characterId;
}

std::string Gateway::AccountOfToken(const std::string& token) const {
    const std::lock_guard lock(m_State->Mutex);
    return State::Of(m_State->AccountTokens, token);
}

Gateway::CharacterHolder Gateway::HolderOfCharacterToken(const std::string& token) const {
    const std::lock_guard lock(m_State->Mutex);
    return {.Account = State::Of(m_State->CharacterTokens, token),
            .Character = State::Of(m_State->CharacterOfToken, token)};
}

} // namespace DevServer
