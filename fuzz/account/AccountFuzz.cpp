// The account's readers of what the account service, the gateway, the saved game, the risk gate's server and stored
// list and the partner's real-name check hand back. The first byte picks the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Aes.h"
#include "base/crypto/Digest.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/account/SDKAuthRefreshManager.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/session/SessionRecords.h"
#include "sdk/device/channel/QuolbaRealNameManager.h"
#include "sdk/device/gamesservices/GamesServicesAccountSync.h"
#include "sdk/device/risk/RiskControl.h"
#include "sdk/manager/V3SDKManager.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace NYX;

using Fuzz::Require;

auto Fields(const CharacterStruct& c) {
    return std::tie(c.CharacterId, c.Forbidden, c.Icon, c.IconFrame, c.LastLogin, c.Level, c.MetaInfo, c.NickName,
                    c.Power, c.ServerId, c.ServerName, c.ServerTime, c.Title, c.VipLevel, c.LoginCount, c.Balance,
                    c.PartyName, c.RoleCreateTime);
}

/// The one-pass reader of the character list must keep exactly the records that the value tree gives, whenever it
/// answers at all.
void CharacterList(const std::string& text) {
    const std::optional<std::vector<CharacterStruct>> fast = CharacterStruct::ReadList(text);
    if (!fast) {
        return;
    }
    const Base::Value reply = PlainJSON::Deserialize(text);
    Require(reply.IsMap());
    const Base::Value* characters = reply.Find("characters");
    Require(characters && characters->IsList());
    std::vector<CharacterStruct> general;
    for (const Base::Value& entry : characters->AsList()) {
        CharacterStruct character;
        if (character.SaveData(entry)) {
            general.push_back(std::move(character));
        }
    }
    Require(general.size() == fast->size());
    for (size_t i = 0; i < general.size(); ++i) {
        Require(Fields(general[i]) == Fields((*fast)[i]));
    }
}

void AuthorisationReply(const std::string& text) {
    AuthAccountInfo account;
    account.SetAuthAccountInfo(text);
    (void)account.ToString();
    (void)account.GetAccountPhoneNumber();
    SDKAuthResultInfo result;
    (void)result.SetRealNameInfo(text);
    (void)result.GetAntiAddictionInfo();
    (void)result.ToString();
}

void GatewayReply(const std::string& text) {
    SDKGateWayResultInfo gateway;
    gateway.SetGateway2Info(text);
    (void)gateway.ToString();
    const Base::Value reply = PlainJSON::Deserialize(text);
    (void)AccountInfo::From(reply);
}

/// A saved game read back; and any id, packed, must unpack to itself.
void SavedGame(const std::string& text) {
    (void)GamesServicesAccountSync::Unpack(text);
    (void)GamesServicesAccountSync::Unpack(Base::ToBase64(Base::AsBytes(text)));
    if (!text.empty() && Base::IsValidUtf8(text)) {
        const std::string packed = GamesServicesAccountSync::Pack(text);
        Require(GamesServicesAccountSync::Unpack(Base::ToBase64(Base::AsBytes(packed))) == text);
    }
}

void RiskConfig(const std::string& text) {
    try {
        if (const auto config = RiskControlConfig::FromJson(text)) {
            (void)config->IsValid();
        }
    } catch (const Base::FormatException&) {
    }
}

/// The first line is the nonce, never empty; the rest is the body.
std::pair<std::string, std::string> NonceAndBody(const std::string& text) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string nonce = text.substr(0, end);
    return {nonce.empty() ? std::string("n") : std::move(nonce), text.substr(std::min(end + 1, text.size()))};
}

/// What the general value tree makes of an opened ipallow answer: nothing for no object, else its "allow" (the key
/// matched without regard to case; absent or null is false), nothing for a value that is no boolean.
std::optional<bool> GeneralAllow(const std::string& plain) {
    const std::optional<Base::Value> answer = Base::IsBlank(plain) ? std::nullopt : Base::Json::TryParse(plain);
    if (!answer || !answer->IsMap()) {
        return std::nullopt;
    }
    const Base::Value* allow = nullptr;
    for (const auto& [name, value] : answer->AsMap()) {
        if (Base::EqualsIgnoreCase(name, "allow")) {
            allow = &value;
            break;
        }
    }
    if (!allow || allow->IsNull()) {
        return false;
    }
    if (allow->IsBool()) {
        return allow->AsBool();
    }
    if (allow->IsText() &&
        (Base::EqualsIgnoreCase(allow->AsText(), "true") || Base::EqualsIgnoreCase(allow->AsText(), "false"))) {
        return Base::EqualsIgnoreCase(allow->AsText(), "true");
    }
    if (allow->IsInt()) {
        return allow->AsInt() != 0;
    }
    return std::nullopt;
}

/// The body read as the server's answer, and sealed as the server seals it (AES-GCM under the nonce's digest, the
/// nonce's bytes as the IV): the sealed answer must read as the value tree reads its plain text, and no longer once
/// one bit of it has changed.
void IpAllowAnswer(const std::string& text) {
    const auto [nonce, body] = NonceAndBody(text);
    (void)RiskWire::DecodeIpAllow(body, nonce);
    const Base::Bytes key = Base::Md5(Base::AsBytes(nonce));
    std::array<uint8_t, 12> iv{};
    for (size_t i = 0; i < iv.size(); ++i) {
        iv[i] = static_cast<uint8_t>(i < nonce.size() ? nonce[i] : nonce.front());
    }
    Base::Bytes sealed = Base::Aes::EncryptGcm(key, iv, Base::AsBytes(body));
    Require(RiskWire::DecodeIpAllow(" " + Base::ToBase64(sealed) + "\n", nonce) == GeneralAllow(body));
    sealed[body.size() % sealed.size()] ^= 0x20;
    Require(!RiskWire::DecodeIpAllow(Base::ToBase64(sealed), nonce));
}

/// What the general value tree makes of a stored list: its texts, or nothing at all when one element is no text.
std::set<std::string> GeneralBanned(const std::string& plain) {
    std::set<std::string> banned;
    const std::optional<Base::Value> list = Base::Json::TryParse(plain);
    if (list && list->IsList()) {
        for (const Base::Value& id : list->AsList()) {
            if (!id.IsText()) {
                return {};
            }
            banned.insert(id.AsText());
        }
    }
    return banned;
}

/// The input as the stored preference; as the list's plain text sealed under the deployment's key, which must read as
/// the value tree reads it; and its lines as a list of blocked devices, which must seal and read back whole.
void BannedList(const std::string& text) {
    (void)RiskWire::DecodeBanned(text);
    const SDKDeployment settings;
    const std::string stored = Base::ToBase64(Base::Aes::EncryptCbc(
        Base::AsBytes(settings.RiskEncryptionKey), Base::AsBytes(settings.RiskEncryptionIV), Base::AsBytes(text)));
    const std::set<std::string> read = RiskWire::DecodeBanned(stored);
    Require(read == GeneralBanned(text));
    if (!read.empty()) {
        Require(RiskWire::DecodeBanned(RiskWire::SealBanned(read)) == read);
    }
    std::set<std::string> lines;
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.insert(text.substr(at, end - at));
        at = end + 1;
    }
    if (std::all_of(lines.begin(), lines.end(), [](const std::string& id) { return Base::IsValidUtf8(id); })) {
        const std::string sealed = RiskWire::SealBanned(lines);
        Require(!sealed.empty() && RiskWire::DecodeBanned(sealed) == lines);
    }
}

/// The real-name check's reply must read as complete exactly when the value tree finds its "data" object's
/// "is_complete" to be 1, as a number or as a text; text that the value tree does not read is only fed.
void RealNameReply(const std::string& text) {
    const bool complete = QuolbaRealNameManager::IsCompleteReply(text);
    const std::optional<Base::Value> reply = Base::Json::TryParse(text);
    if (!reply) {
        return;
    }
    const Base::Value* data = reply->IsMap() ? reply->AsMap().Find("data") : nullptr;
    const Base::Value* value = data && data->IsMap() ? data->AsMap().Find("is_complete") : nullptr;
    const bool expected = value && ((value->IsInt() && value->AsInt() == 1) ||
                                    (value->IsText() && Base::TryParse<int64_t>(value->AsText()) == int64_t{1}));
    Require(complete == expected);
}

/// What the strict reader finds as the text of `name` in an object reply; nothing for a member of another kind.
std::optional<std::string> StrictText(const Base::Value& reply, std::string_view name) {
    const Base::Value* member = reply.Find(name);
    if (!member || member->IsNull()) {
        return std::string();
    }
    return member->IsText() ? std::optional<std::string>(member->AsText()) : std::nullopt;
}

/// The account service's answer to a login, read as the session keeps it: what the strict reader takes as an object
/// must give the same token, refresh token, ids and name, and the token must never reach the record's text form.
void LoginReply(const std::string& text) {
    SDKAuthResultInfo result;
    V3SDKManager::Instance().SetRefreshToken("before");
    result.SetAuth2Info(Login::Platform::Default, text);
    SDKAuthResultInfo unsigned_ = result;
    unsigned_.jwt.clear();
    Require(result.ToString() == unsigned_.ToString());

    const std::optional<Base::Value> reply = Base::Json::TryParse(text);
    if (!reply || !reply->IsMap()) {
        return;
    }
    const std::pair<std::string_view, const std::string*> texts[] = {
        {"jwt", &result.jwt},
        {"account_name", &result.account_name},
        {"ext_info", &result.ext_info},
    };
    for (const auto& [name, read] : texts) {
        if (const std::optional<std::string> strict = StrictText(*reply, name)) {
            Require(*strict == *read);
        }
    }
    if (const std::optional<std::string> refresh = StrictText(*reply, "refresh_token")) {
        Require(V3SDKManager::Instance().RefreshToken() == *refresh);
    }
    // The session's account is the first of its two ids that the reply names, as text or a whole number, trimmed.
    // Checked where each id present is one of those kinds.
    std::optional<std::string> account = std::string();
    for (const std::string_view name : {std::string_view("account_id_str"), std::string_view("account_id")}) {
        const Base::Value* id = reply->Find(name);
        std::string named;
        if (id && id->IsText()) {
            named = id->AsText();
        } else if (id && id->IsInt()) {
            named = std::to_string(id->AsInt());
        } else if (id && !id->IsNull()) {
            account.reset();
            break;
        }
        if (!Base::IsBlank(named)) {
            account = std::string(Base::Trim(named));
            break;
        }
    }
    if (account) {
        Require(result.account_id_str == *account);
    }
}

/// The answer to a request for a verification code, read as the account layer reads it: where the strict reader finds
/// a boolean "success" and a whole "error_code" (or none), the reading must follow them, and a code beyond 32 bits is
/// never the limit's.
void CodeAnswer(const std::string& text) {
    using Reply = SDKAuthImplement::CodeReply;
    std::optional<Reply> read;
    const Base::Value reply = PlainJSON::Deserialize(text);
    if (reply.IsMap()) {
        try {
            read = SDKAuthImplement::ReadCodeReply(reply);
        } catch (const std::exception&) {
        }
    }
    const std::optional<Base::Value> strict = Base::Json::TryParse(text);
    if (!strict || !strict->IsMap()) {
        return;
    }
    const Base::Value* success = strict->Find("success");
    const Base::Value* code = strict->Find("error_code");
    if (code && code->IsInt() && code->AsInt() != int32_t(code->AsInt())) {
        Require(read != Reply::Limit);
    }
    if (!success || !success->IsBool() || (code && !code->IsNull() && !code->IsInt()) ||
        (code && code->IsInt() && code->AsInt() != int32_t(code->AsInt()))) {
        return;
    }
    const Reply expected = success->AsBool()         ? Reply::Sent
                           : !code || code->IsNull() ? Reply::NoErrorCode
                           : code->AsInt() == 5020   ? Reply::Limit
                                                     : Reply::Failed;
    Require(read == expected);
}

/// The answer to linking a channel account, read as the bind flow reads it: answered once, and where the strict reader
/// finds a boolean "success", a link that says yes succeeds and one that says no never does, reported as the existing
/// link exactly when "error_code" is 5000.
void BindAnswer(const std::string& text) {
    using Code = AuthV3CallbackCode;
    int answers = 0;
    Code answered = Code::AUTH_UNKNOWN_ERROR;
    SDKAuthImplement::RespondsBindAccountResult(text, [&](Code code, const std::string&, const Base::Value& data) {
        ++answers;
        answered = code;
        Require(data.IsText() && data.AsText() == text);
    });
    Require(answers == 1);
    const std::optional<Base::Value> strict = Base::Json::TryParse(text);
    if (!strict || !strict->IsMap()) {
        return;
    }
    const Base::Value* success = strict->Find("success");
    if (!success || !success->IsBool()) {
        return;
    }
    if (success->AsBool()) {
        Require(answered == Code::AUTH_SUCCESS);
        return;
    }
    const Base::Value* code = strict->Find("error_code");
    const bool exists =
        code && ((code->IsInt() && code->AsInt() == 5000) || (code->IsText() && code->AsText() == "5000"));
    Require(answered == (exists ? Code::AUTH_BIND_ACCOUNT_ALREADY_EXIST_PLATFORM
                                : Code::AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR));
}

/// The answer to an account token refresh: where the strict reader takes an object, a text token is taken as it
/// stands unless blank, and a whole end, as a number or a text of digits, is taken as its value.
void RefreshAnswer(const std::string& text) {
    const std::optional<SDKAuthRefreshManager::RefreshedToken> read = SDKAuthRefreshManager::ReadRefreshedToken(text);
    Require(!read || !read->Unreadable || !read->ExpireAt);
    const std::optional<Base::Value> strict = Base::Json::TryParse(text);
    if (!strict || !strict->IsMap()) {
        return;
    }
    Require(read.has_value());
    if (const Base::Value* jwt = strict->Find("jwt"); jwt && jwt->IsText()) {
        Require(read->Jwt == (Base::IsBlank(jwt->AsText()) ? std::string() : jwt->AsText()));
    }
    const Base::Value* end = strict->Find("expire_at");
    if (end && end->IsInt()) {
        Require(read->ExpireAt == end->AsInt());
    } else if (end && end->IsText() && !end->AsText().empty() &&
               std::all_of(end->AsText().begin(), end->AsText().end(), [](char c) { return c >= '0' && c <= '9'; })) {
        Require(read->ExpireAt == Base::TryParse<int64_t>(end->AsText()) || read->Unreadable);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {CharacterList, AuthorisationReply, GatewayReply, SavedGame,
                                               RiskConfig,    IpAllowAnswer,      BannedList,   RealNameReply,
                                               LoginReply,    CodeAnswer,         BindAnswer,   RefreshAnswer};
    return Fuzz::RunPicked(data, size, Readers);
}
