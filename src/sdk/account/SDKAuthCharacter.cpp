// Authorising the character that the game picked, and the whole character login after a unified login.
#include "sdk/account/AuthSupport.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/account/SDKAuthRefreshManager.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/storage/RealmManager.h"
#include "sdk/core/support/SDKAicsManager.h"
#include "sdk/device/channel/QuolbaRealNameManager.h"

#include <functional>

namespace NYX {
namespace {

using Code = AuthV3CallbackCode;
using Auth::Answer;

constexpr int64_t CharacterBanned = 5003;

/// What the caller of a character's authorisation hears when a later one was asked before it answered.
constexpr const char* OvertakenMessage = "A later character's authorisation was asked before this one answered";

/// Counts the character authorisations asked so far: only the latest may write the character's token, so that of two
/// overlapping SetCharacterInfo calls the later wins whichever answers last. Main thread.
uint64_t& CharacterAsks() {
    static uint64_t s_Asks = 0;
    return s_Asks;
}

/// How a character's authorisation ended.
enum class Authorisation { Authorised, Refused, Overtaken, Gone };
using AuthorisationDone = std::function<void(Authorisation, const std::string& message, const Base::Value& data)>;

/// Authorises the character; `done` hears the outcome once, Gone with SessionTicket::GoneMessage when the session it
/// was asked for went meanwhile.
void AuthorizeCharacter(const std::string& characterID, AuthorisationDone done);
constexpr int64_t CharacterOfAnotherAccount = 5000;

/// The outcome of a refused character authorisation, from the reply's own error.
struct Refusal {
    Code code = Code::AUTH_SET_CHARACTER_ERROR;
    std::string message;
};

Refusal SortRefusal(const std::string& characterId, const std::string& message, const std::string& data) {
    Refusal refusal{.message = message};
    const std::string accountId = SDKContext::Instance().AccountId();
    const Base::Value reply = PlainJSON::Deserialize(data);
    const Base::Value* errorCode = reply.IsMap() ? reply.Find("error_code") : nullptr;
    const Base::Value* errorMessage = reply.IsMap() ? reply.Find("error_msg") : nullptr;
    if (reply.IsMap() && !errorCode) {
        // An object without a code is a refusal without a reason: there is nothing more to sort.
        return refusal;
    }
    // Only an integer code with its message is read; "5003" as text, or no message, is a reply we cannot read.
    if (!errorCode || !errorCode->IsInt() || !errorMessage || !errorMessage->IsText()) {
        const std::string failure =
            Base::Format("Exception parse fail do character authorize.e={0} characterId={1} message={2} data={3}",
                         "unreadable error", characterId, message, data);
        NYX_ERROR(failure);
        Auth::KeyStep("cp_set_character_info_callback", failure);
        return refusal;
    }
    if (errorCode->AsInt() == CharacterBanned && errorMessage->AsText() == "character is forbidden") {
        refusal.code = Code::AUTH_CHARACTER_BANNED_ERROR;
    } else if (errorCode->AsInt() == CharacterOfAnotherAccount &&
               errorMessage->AsText() == "character id is not belongs to account id in access token") {
        refusal.message += " CharacterId:" + characterId + " accountId:" + accountId;
        NYX_ERROR("Fail auth character while character id is not belongs to current login account id." + characterId +
                  " " + accountId + " " + std::to_string(errorCode->AsInt()));
        Auth::Record("nyx_character_auth",
                     "Character id is not belongs to account id in access token.characterId=" + characterId +
                         " accountId=" + accountId + "data=" + data,
                     refusal.message, data);
    }
    return refusal;
}

} // namespace

void SDKAuth::DoCharacterAuthorize(const std::string& characterID, AuthBindCallBack callBack) {
    AuthorizeCharacter(characterID,
                       [callBack](Authorisation outcome, const std::string& message, const Base::Value& data) {
                           if (callBack) {
                               callBack(outcome == Authorisation::Authorised, message, data);
                           }
                       });
}

namespace {

void AuthorizeCharacter(const std::string& characterID, AuthorisationDone done) {
    NYX_LOG("Auth DoCharacterAuthorize");
    // The character token is the account's: stored after a logout it would sign heartbeats for nobody, and after
    // another account's login it would sign that account's requests with this character.
    const uint64_t asked = ++CharacterAsks();
    SDKGateway::CharacterAuthorize(
        characterID, SDKAuthImplement::Instance().Scopes(),
        WhileSessionLasts(
            "Auth DoCharacterAuthorize",
            [characterID, done, asked](bool success, const std::string& message,
                                       const std::optional<std::string>& content) {
                const std::string reply = content.value_or("");
                NYX_LOG("Auth DoCharacterAuthorize finished. success={0}  message={1} data={2}", success, message,
                        reply);
                if (asked != CharacterAsks()) {
                    NYX_LOG("Auth DoCharacterAuthorize of {0} answered after a later one was asked: dropped",
                            characterID);
                    return done(Authorisation::Overtaken, OvertakenMessage, Base::Value());
                }
                bool authorised = false;
                if (success) {
                    SDKContext::Instance().GateWayResultInfo().SetGateway2Info(reply);
                    if (!Base::IsBlank(SDKContext::Instance().GateWayResultInfo().character_jwt_token)) {
                        RealmManager::Instance().SetUserId(characterID);
                        authorised = true;
                    }
                }
                const std::string summary =
                    Base::Format("Auth DoCharacterAuthorize finished.authSucceed={0} success={1} "
                                 "message={2}",
                                 authorised, success, message);
                NYX_LOG(summary);
                done(authorised ? Authorisation::Authorised : Authorisation::Refused, message, reply);
                const std::string record = authorised ? summary : summary + Base::Format(" data={0}", reply);
                Auth::KeyStep("sdk_character_authorize_callback", record);
                Auth::Record("sdk_character_authorize_callback",
                             CodeName(authorised ? Code::AUTH_SET_CHARACTER_SUCCESS : Code::AUTH_SET_CHARACTER_ERROR),
                             record, reply);
            },
            [done] { done(Authorisation::Gone, SessionTicket::GoneMessage, Base::Value()); }),
        false);
}

} // namespace

void SDKAuth::SetCharacterInfo(std::shared_ptr<SDKCharacterInfo> info, AuthCallBack callBack) {
    // A missing record is reported with empty values, before anything reads it.
    const std::string characterId = info ? info->CharacterId : std::string();
    Auth::Record("cp_set_character_info", "SetCharacterInfo",
                 "SetCharacterInfo.characterId=" + characterId + " accountId=" + SDKContext::Instance().AccountId());
    Auth::KeyStep("cp_set_character_info", info ? info->ToString() : std::string());
    NYX_LOG("Auth SetCharacterInfo");
    if (Base::IsBlank(characterId)) {
        return Answer(callBack, Code::AUTH_SET_CHARACTER_ERROR, "NYX SDK Error: SetCharacterInfo character is empty!",
                      "");
    }
    SDKAuthRefreshManager::Instance().Stop();
    SDKContext::Instance().CharacterInfo() = *info;
    NYX_LOG("Auth SetCharacterInfo...start CharacterAuthorize, CharacterId:" + characterId);
    AuthorizeCharacter(characterId, [characterId, callBack](Authorisation outcome, const std::string& message,
                                                            const Base::Value& data) {
        const std::string text = DataText(data);
        const bool success = outcome == Authorisation::Authorised;
        NYX_LOG("Auth SetCharacterInfo...CharacterAuthorize finished, success:{0}, message:{1} data={2}", success,
                message, text);
        if (outcome == Authorisation::Overtaken) {
            // The later call set the character and answers for it; nothing of this one's is written or recorded.
            return Answer(callBack, Code::AUTH_SET_CHARACTER_ERROR, message, text);
        }
        if (outcome == Authorisation::Gone) {
            // No refusal of the server's: the answer came for a session that has gone, and nothing of it is kept.
            return Answer(callBack, Code::AUTH_UNKNOWN_ERROR, message, text);
        }
        if (success) {
            NYX_LOG("Finish do character authorize.characterId={0} message={1} data={2}", characterId, message, text);
            Auth::KeyStep("cp_set_character_info_callback",
                          "Finish do character authorize. characterId=" + characterId + " message=" + message);
            SDKContext::Instance().FireEvent(SDKEventBus::V3EventType::OnCharacterLogin, {characterId});
            SDKAuthRefreshManager::Instance().Init();
            if (SDKContext::Instance().ServiceStatus().MessageServiceOpened) {
                if (Hooks::StartPushRegistration) {
                    Hooks::StartPushRegistration();
                }
            } else {
                NYX_WARNING("sdk message service isn't opened");
            }
            const auto aics = AicsParamConfig::Current();
            aics->AccountToken = SDKContext::Instance().GateWayResultInfo().character_jwt_token;
            aics->PlayerId = characterId;
            (void)SDKAicsManager::Instance().UpdateConfig(aics);
            const auto& app = SDKContext::Instance().appInfo;
            const bool mainland = app && app->IsPublishedOnMainland;
            if (!mainland && QuolbaRealNameManager::Instance().IsEnabled()) {
                NYX_LOG("[VietnamRealName] enter gate after SetCharacterInfo.");
                QuolbaRealNameManager::Instance().CheckAndEnforce([](bool verified) {
                    NYX_LOG("[VietnamRealName] post-character gate finished, verified={0}.", verified);
                });
            }
            return Answer(callBack, Code::AUTH_SET_CHARACTER_SUCCESS, message, text);
        }
        const std::string failure = Base::Format("Fail do character authorize.characterId={0} message={1} data={2}",
                                                 characterId, message, text);
        NYX_LOG(failure);
        Auth::KeyStep("cp_set_character_info_callback",
                      Base::Format("Fail do character authorize. characterId={0} message={1} data={2}", characterId,
                                   message, text));
        const Refusal refusal = SortRefusal(characterId, message, text);
        Auth::Record(
            "nyx_character_auth",
            Base::Format("Exception parse fail do character authorize.characterId={0} data={1}", characterId, text),
            refusal.message, text);
        Answer(callBack, refusal.code, refusal.message, text);
    });
}

/// The rest of a character login, as a routine: FilterCharacter may answer later.
static Base::Task<> ChooseAndSet(std::vector<CharacterStruct> kept, std::shared_ptr<IAuthCallBack> callBack) {
    const SessionTicket ticket = SessionTicket::Current();
    std::optional<std::string> wanted;
    try {
        wanted = co_await callBack->FilterCharacter(kept);
    } catch (const std::exception& error) {
        NYX_LOG("FilterCharacter failed, the first character is taken.e={0}", error.what());
        wanted.reset();
    }
    // The game may take its time to choose: a character of an account that has gone meanwhile is not set.
    if (ticket.Drops("FilterCharacter")) {
        co_return callBack->OnFail(Code::AUTH_UNKNOWN_ERROR, SessionTicket::GoneMessage);
    }
    const CharacterStruct* chosen = &kept.front();
    if (wanted && !Base::IsBlank(*wanted)) {
        const auto found = std::ranges::find(kept, *wanted, &CharacterStruct::CharacterId);
        if (found == kept.end()) {
            co_return callBack->OnFail(Code::AUTH_UNKNOWN_ERROR, "No matching character info");
        }
        chosen = &*found;
    }
    auto info = std::make_shared<SDKCharacterInfo>();
    info->CharacterId = chosen->CharacterId;
    info->ServerId = chosen->ServerId;
    info->NickName = chosen->NickName;
    info->IconUrl = chosen->Icon;
    SDKAuth::SetCharacterInfo(info, [callBack](Code code, const std::string& message, const Base::Value& data) {
        NYX_LOG("SetCharacterInfo...code: {0}, message: {1}, data: {2}", CodeName(code), message, DataText(data));
        if (code == Code::AUTH_SET_CHARACTER_SUCCESS) {
            return callBack->OnSuccess(DataText(data));
        }
        callBack->OnFail(code, message);
    });
}

void SDKAuth::CharacterLogin(Base::ValueMap clientInfo, std::shared_ptr<IAuthCallBack> callBack) {
    if (!callBack) {
        return;
    }
    SDKGateway::CharacterQueryOrCreate(
        WhileSessionLasts(
            "CharacterQueryOrCreate",
            [callBack](bool success, const std::string& characterMessage, const std::optional<std::string>& content) {
                const std::string text = content.value_or("");
                NYX_LOG("CharacterQueryOrCreate...success: {0}, characterMessage: {1}, characterData: {2}", success,
                        characterMessage, text);
                if (!success) {
                    return callBack->OnFail(Code::AUTH_UNKNOWN_ERROR, characterMessage);
                }
                std::optional<std::vector<CharacterStruct>> read = CharacterStruct::ReadList(text);
                if (!read) {
                    const Base::Value reply = PlainJSON::Deserialize(text);
                    const Base::Value* characters = reply.IsMap() ? reply.Find("characters") : nullptr;
                    if (!characters) {
                        return callBack->OnFail(Code::AUTH_UNKNOWN_ERROR, "character list is empty");
                    }
                    if (!characters->IsList()) {
                        NYX_ERROR("CharacterLogin error: characters is " + std::string(characters->KindName()));
                        return callBack->OnFail(Code::AUTH_UNKNOWN_ERROR, "character list is not a list");
                    }
                    read.emplace();
                    for (const Base::Value& entry : characters->AsList()) {
                        CharacterStruct character;
                        if (character.SaveData(entry)) {
                            read->push_back(std::move(character));
                        }
                    }
                }
                std::vector<CharacterStruct> kept = std::move(*read);
                if (kept.empty()) {
                    return callBack->OnFail(Code::AUTH_UNKNOWN_ERROR, "no characters");
                }
                ChooseAndSet(std::move(kept), callBack).Forget();
            },
            [callBack] { callBack->OnFail(Code::AUTH_UNKNOWN_ERROR, SessionTicket::GoneMessage); }),
        clientInfo);
}

} // namespace NYX
