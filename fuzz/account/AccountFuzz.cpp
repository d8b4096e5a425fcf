// The account's readers of what the account service, the gateway and the saved game hand back. The first byte picks
// the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/text/Utf.h"
#include "sdk/account/AccountRecords.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/session/SessionRecords.h"
#include "sdk/device/gamesservices/GamesServicesAccountSync.h"
#include "sdk/device/risk/RiskControl.h"

#include <cstdlib>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {CharacterList, AuthorisationReply, GatewayReply, SavedGame, RiskConfig};
    return Fuzz::RunPicked(data, size, Readers);
}
