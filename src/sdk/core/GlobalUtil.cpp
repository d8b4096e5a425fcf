/*
 * Builds file paths under the persistent data folder, holds the character's token behind a guard,
 * and passes number parsing and URL opening on to the layers below. The store payment files have
 * fixed names, while the order list, log and statistics files take a prefix from
 * CommonUtil::GenerateTargetString. Each path is put together afresh on every call.
 */
#include "sdk/core/GlobalUtil.h"

#include "base/Immortal.h"
#include "base/text/Parse.h"
#include "platform/engine/Application.h"
#include "platform/engine/Guarded.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/TargetStrings.h"

#include <utility>

namespace NYX {
namespace {

std::string DataFile(const std::string& name) {
    return Engine::Application::PersistentDataPath() + "/" + name;
}

std::string PrefixedDataFile(const std::string& name) {
    // Joined without a separator: a prefix "abc" and the name "_LOG_INFO_LIST" give the file
    // "abc_LOG_INFO_LIST".
    return DataFile(CommonUtil::GenerateTargetString() + name);
}

Engine::Guarded<std::string>& TheCharacterToken() {
    // Built on first use, and the language lets one thread alone build it, so there is no start
    // order to keep.
    static Base::Immortal<Engine::Guarded<std::string>> s_Token;
    return *s_Token;
}

} // namespace

std::string GlobalUtil::CharacterJwtToken() {
    return TheCharacterToken().Read();
}

bool GlobalUtil::IsCharacterJwtToken(std::string_view token) {
    // An empty `token` matches while no token is held.
    return TheCharacterToken().Read([token](const std::string& held) { return held == token; });
}

void GlobalUtil::SetCharacterJwtToken(std::string token) {
    TheCharacterToken().Set(std::move(token));
}

std::string GlobalUtil::sGplayCompletePaymentPath() {
    return DataFile("NYX_GPLAY_PATH");
}

std::string GlobalUtil::sHmsCompletePaymentPath() {
    return DataFile("NYX_HMS_PATH");
}

std::string GlobalUtil::sCatappultCompletePaymentPath() {
    return DataFile("NYX_Catappult_PATH");
}

std::string GlobalUtil::sChannelCompletePaymentPath() {
    return DataFile("NYX_CHANNEL_PATH");
}

std::string GlobalUtil::sFlexionCompletePaymentPath() {
    return DataFile("NYX_Flexion_PATH");
}

std::string GlobalUtil::sPayOrderListPath() {
    return PrefixedDataFile("_NYX_ORDER_LIST");
}

std::string GlobalUtil::sLogInfoPath() {
    return PrefixedDataFile("_LOG_INFO_LIST");
}

std::string GlobalUtil::sHttpStatsPath() {
    return PrefixedDataFile("_HTTP_STATS_PATH");
}

std::string GlobalUtil::sLogSecretKey() {
    return SDKSettings::Current().LogSecretKey;
}

int64_t GlobalUtil::StrToInt64(std::string_view str, int64_t defaultValue) {
    // Text that does not parse, such as "abc", gives defaultValue instead of an exception.
    return Base::TryParse<int64_t>(str).value_or(defaultValue);
}

void GlobalUtil::OpenURL(const std::string& url) {
    Engine::Application::OpenUrl(url);
}

} // namespace NYX
