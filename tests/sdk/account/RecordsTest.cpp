#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "base/text/Utf.h"
#include "platform/engine/Preferences.h"
#include "sdk/account/SDKAuthRefreshManager.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/NyxGameTime.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/main/Process.h"
#include "support/sdk/SdkTest.h"

namespace NYX {
namespace {

using Base::Json::Parse;
using Login::Platform;
using testing::HasSubstr;
using testing::Not;

class AccountRecords : public Testing::SdkTest {
protected:
    V3SDKManager& m_Hub = V3SDKManager::Instance();
    SDKAuthResultInfo& m_Auth = m_Hub.AuthResultInfo();
};

TEST_F(AccountRecords, AnAccountReplyFillsTheSessionAndNarrowsTheServices) {
    m_Auth.SetAuth2Info(Platform::Phone, R"({"jwt":"J","account_id":"77","account_name":"Phone:555 ",
        "is_bind_phone_number":1,"is_cn_player":"TRUE","allowed_scopes":"auth","session_id":9,
        "anti_addiction_info":{"status":1,"is_adult":true,"play_left_seconds":60,"play_end_at":70,"fail_count":2,
            "is_holiday":false,"status_latest":2,"is_play_allow_time":true,"base_time_unix":2000},
        "opened_services":["auth2","pay2"],"server_time_now_unix":1000})");
    EXPECT_EQ(m_Hub.AccountToken(), "J");
    EXPECT_EQ(m_Auth.account_id, 77);
    EXPECT_TRUE(m_Auth.IsBindPhone);
    EXPECT_FALSE(m_Auth.allowed_scopes);
    EXPECT_EQ(m_Auth.GetAccountPhoneNumber(), "555");
    EXPECT_THAT(m_Auth.GetAntiAddictionInfo(), testing::FieldsAre(true, CertifiedStatus::Certifying, true, 60, 70, "9",
                                                                  2, false, CertifiedStatus::CertifiedFail, true));
    EXPECT_THAT(m_Hub.ServiceStatus(), testing::FieldsAre(true, true, false, false, false, false, false));
    EXPECT_EQ(NyxGameTime::Time(), 1000);
    EXPECT_EQ(NyxGameTime::AntiTime(), 2000);

    m_Hub.Logout();
    EXPECT_EQ(m_Hub.AccountToken(), "");
    EXPECT_TRUE(m_Hub.ServiceStatus().ChatServiceOpened);
}

TEST_F(AccountRecords, ABadMemberKeepsWhatWasReadBeforeIt) {
    const std::string partial = R"({"status":0,"is_adult":true,"play_left_seconds":5,"play_end_at":6})";
    m_Auth.SetAuth2Info(Platform::Phone, R"({"opened_services":["auth"],"anti_addiction_info":)" + partial + "}");
    EXPECT_EQ(m_Auth.anti_play_end_at, 6);
    EXPECT_TRUE(m_Hub.ServiceStatus().ChatServiceOpened);
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "Parse auth info exception"));
    EXPECT_FALSE(m_Auth.SetRealNameInfo(partial));

    SDKGateWayResultInfo& gateway = m_Hub.GateWayResultInfo();
    gateway.SetGateway2Info(R"({"id_token":"I","device_token_duration":"soon","expire_at":12})");
    gateway.SetGateway2Info("<html>");
    EXPECT_THAT(gateway, testing::FieldsAre("", "I", "", "", 12, -1));

    AuthAccountInfo account;
    account.SetAuthAccountInfo(R"({"jwt":"J"})");
    EXPECT_EQ(account.error_code, -1);
    account.SetAuthAccountInfo(R"({"error_code":"5003"})");
    account.SetAuthAccountInfo(R"({"expire_at":3,"forbid_until":"","error_code":1})");
    EXPECT_EQ(account.expire_at, 3);
    EXPECT_EQ(account.error_code, 5003);
}

// A token is a text: an answer whose token is a number or a boolean, as a broken service's may be, holds none, so that
// no character is taken as authorised with "7" and no refresh replaces a working token with it.
TEST_F(AccountRecords, ATokenThatIsNoTextIsNone) {
    SDKGateWayResultInfo& gateway = m_Hub.GateWayResultInfo();
    gateway.SetGateway2Info(R"({"jwt":"J","id_token":"I"})");
    EXPECT_EQ(GlobalUtil::CharacterJwtToken(), "J");
    gateway.SetGateway2Info(R"({"jwt":7,"id_token":true,"account_id":7})");
    EXPECT_EQ(gateway.character_jwt_token, "");
    EXPECT_EQ(gateway.character_id_token, "");
    EXPECT_EQ(GlobalUtil::CharacterJwtToken(), "");
    // An id may come as a number.
    EXPECT_EQ(gateway.account_id, "7");

    const auto refreshed = SDKAuthRefreshManager::ReadRefreshedToken(R"({"jwt":7,"expire_at":"9"})");
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->Jwt, "");
    EXPECT_EQ(refreshed->ExpireAt, 9);
}

TEST_F(AccountRecords, TheRefreshTokenOutlastsTheRunEncryptedUntilLogout) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        EXPECT_EQ(m_Hub.RefreshToken(), role == "in" ? "an-old-token" : "");
        EXPECT_EQ(m_Hub.LastLoginPalform(), role == "in" ? "Line" : "");
        return;
    }
    Engine::Preferences::SetString(V3SDKManager::NYX_REFRESH_TOKEN_KEY, "an-old-token");
    m_Hub.SetLastLoginPalform("Line");
    ASSERT_FALSE(FilesContaining("an-old-token").empty());
    EXPECT_EQ(m_Hub.RefreshToken(), "an-old-token");
    EXPECT_TRUE(FilesContaining("an-old-token").empty());
    EXPECT_EQ(Testing::RunInNewProcess("in"), 0);
    m_Hub.Logout();
    EXPECT_EQ(Testing::RunInNewProcess("out"), 0);
}

TEST_F(AccountRecords, ACharacterNeedsEveryMemberAndKnowsEachFormOfABan) {
    Base::Value entry = Parse(R"({"character_id":5,"icon":"","icon_frame":"","last_login":0,"level":30,"meta_info":"",
        "nickname":"N","power":1,"server_id":2,"title":"","vip_level":0,"login_count":"4"})");
    CharacterStruct character;
    EXPECT_FALSE(character.SaveData(entry));
    EXPECT_FALSE(character.SaveData("text"));
    const std::pair<Base::Value, bool> bans[] = {
        {true, true}, {false, false}, {"TRUE", true}, {"no", false}, {"Success", true}};
    for (const auto& [given, banned] : bans) {
        entry.AsMap().Set("forbidden", given);
        ASSERT_TRUE(character.SaveData(entry));
        EXPECT_EQ(character.Forbidden, banned);
    }
    EXPECT_EQ(character.Level, "30");
    EXPECT_EQ(character.LoginCount, 4);
}

TEST_F(AccountRecords, LookupsTolerateWhatTheyDoNotKnow) {
    const AccountInfo info = AccountInfo::From(
        Parse(R"({"accounts":[{"user_type":"facebook"},{"user_type":"other"}],"ext_info":{"phone_num":555}})"));
    EXPECT_EQ(info.Accounts.at(0).UserType, Platform::Facebook);
    EXPECT_EQ(info.Accounts.at(1).UserType, Platform::Unknown);
    EXPECT_EQ(info.PhoneNumber, "555");
    EXPECT_TRUE(EmulatorWhitelistCheckResult::From(Parse(R"({"hit":"true"})")).Hit);
    EXPECT_THAT(EmulatorWhitelistCheckResult::From(Parse(R"({"hit":[],"hit_type":"ip"})")),
                testing::FieldsAre(false, "ip"));
}

TEST_F(AccountRecords, DebuggingTextsHoldNoSecrets) {
    const SDKAuthInitparameter login{.Account = "ann", .Password = "hush", .AppKey = "hush", .Code = "hush"};
    EXPECT_THAT(login.ToString(), HasSubstr("Account: ann"));
    const AuthAccountInfo account{.jwt = "hush", .ext_info = R"({"access_token":"hush"})"};
    EXPECT_THAT(login.ToString() + account.ToString() + SDKCharacterInfo{.JWTToken = "hush"}.ToString(),
                Not(HasSubstr("hush")));
}

} // namespace
} // namespace NYX

namespace NYX {
namespace {

/// What SaveData keeps of each element, read through the general reader.
std::optional<std::vector<CharacterStruct>> ReadGenerally(std::string_view text) {
    const Base::Value reply = PlainJSON::Deserialize(text);
    const Base::Value* list = reply.IsMap() ? reply.Find("characters") : nullptr;
    if (!list || !list->IsList()) {
        return std::nullopt;
    }
    std::vector<CharacterStruct> kept;
    for (const Base::Value& entry : list->AsList()) {
        if (CharacterStruct character; character.SaveData(entry)) {
            kept.push_back(std::move(character));
        }
    }
    return kept;
}

std::string Describe(const std::optional<std::vector<CharacterStruct>>& list) {
    if (!list) {
        return "none";
    }
    std::string text;
    for (const CharacterStruct& c : *list) {
        text += Base::Format("{0}|{1}|{2}|{3}|{4}|{5}|{6}|{7}|{8}|{9}|{10}|{11}|{12};", c.CharacterId, c.Forbidden,
                             c.Icon, c.IconFrame, c.LastLogin, c.Level, c.MetaInfo, c.NickName, c.Power, c.ServerId,
                             c.Title, c.VipLevel, c.LoginCount);
    }
    return text;
}

TEST(CharacterList, TheQuickReaderKeepsWhatTheGeneralOneKeeps) {
    const std::string plain =
        R"("character_id":"7","forbidden":false,"icon":"i","icon_frame":"","last_login":1767225600,)"
        R"("level":3,"meta_info":"","power":-12,"server_id":"1","title":"t","vip_level":0,)"
        R"("login_count":4)";
    const std::string lists[] = {
        R"({"characters":[{)" + plain + R"(,"nickname":"Ann"}]})",
        R"( { "other" : {"a":[1,"]"]}, "characters" : [ { )" + plain + R"( , "nickname" : "A\"n\u00e9" } ] } )",
        R"({"characters":[{)" + plain + R"(,"nickname":"Ann","extra":{"x":[1,2]}},{)" + plain + R"(,"nickname":5.5}]})",
        R"({"characters":[{)" + plain + R"(,"nickname":null},{)" + plain + R"(}]})",
        R"({"characters":[{)" + plain + R"(,"nickname":true,"forbidden":"TRUE"}]})",
        R"({"characters":[{)" + plain + R"(,"nickname":-0,"title":0}]})",
        R"({"characters":[]})",
        R"({"characters":{}})",
        R"({"count":1})",
        R"({"characters":[{)" + plain + R"(,"nickname":"Ann"}]} trailing)",
        R"({"characters":[{)" + plain + R"(,"nickname":"Ann","login_count":99999999999}]})",
        R"({"characters":[{)" + plain + R"(,"nickname":")" +
            "\xff\xff"
            "Ann" +
            R"("}]})",
        // Another member that is no JSON makes the reply no list, even where the general reader forgives it alone.
        R"({"other":{"a":,[1"]"]},"characters":[{)" + plain + R"(,"nickname":"Ann"}]})",
        std::string(R"({"other":{"a":[)") + '\0' + R"(}},"characters":[{)" + plain + R"(,"nickname":"Ann"}]})",
        "[]",
    };
    for (const std::string& list : lists) {
        const auto quick = CharacterStruct::ReadList(list);
        if (quick) {
            EXPECT_EQ(Describe(quick), Describe(ReadGenerally(list))) << list;
        } else {
            // Where the quick reader declines, the caller reads the whole reply the general way; it declines only
            // a list the general reader cannot read, one that is no strict JSON after it, or malformed UTF-8.
            EXPECT_TRUE(!ReadGenerally(list) || list.find("trailing") != std::string::npos || !Base::IsValidUtf8(list))
                << list;
        }
    }
    EXPECT_EQ(CharacterStruct::ReadList(lists[0])->at(0).NickName, "Ann");
    EXPECT_EQ(CharacterStruct::ReadList(lists[1])->at(0).NickName, "A\"n\u00e9");
}

} // namespace
} // namespace NYX
