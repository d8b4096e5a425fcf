#include "sdk/core/util/CommonUtil.h"

#include "base/codec/Encoding.h"
#include "base/codec/Url.h"
#include "base/crypto/Digest.h"
#include "base/reflect/Type.h"
#include "base/text/LenientJson.h"
#include "base/text/Regex.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/web/WebRequest.h"
#include "sdk/Hooks.h"
#include "sdk/core/Codes.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/NyxGameTime.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/TimerManager.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <array>
#include <iostream>

namespace NYX {
namespace {

constexpr float HeartBeatSeconds = 30;
constexpr int PlayServicesDialogRequest = 65820;

/// Files and the chat domain are named with these letters, so nothing here may ever change.
std::string DeriveLetters(size_t firstByte, size_t count, char firstLetter) {
    constexpr std::array<uint8_t, 5> Seed{0x4B, 0x1D, 0x72, 0xC6, 0x39};
    constexpr int Letters = 26;
    const Base::Bytes digest = Base::Sha256(Seed);
    std::string text;
    for (size_t i = firstByte; i < firstByte + count; ++i) {
        text += static_cast<char>(firstLetter + (digest[i] ^ digest[digest.size() - 1 - i]) % Letters);
    }
    return text;
}

bool IsIpLiteral(const std::string& text) {
    in6_addr address{};
    return text.find('\0') == std::string::npos &&
           (inet_pton(AF_INET, text.c_str(), &address) == 1 || inet_pton(AF_INET6, text.c_str(), &address) == 1);
}

bool CheckPlayServices(const Java::Object& activity) {
    const auto api =
        Java::Class("com.google.android.gms.common.GoogleApiAvailability").CallStatic<Java::Object>("getInstance");
    const int code = api.Call<int>("isGooglePlayServicesAvailable", activity);
    if (code == 0) {
        NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable...2...true");
        return true;
    }
    if (!api.Call<bool>("isUserResolvableError", code)) {
        NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable... 1...true");
        return true;
    }
    NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable...false resultCode:{0}", code);
    api.Call<Java::Object>("getErrorDialog", activity, code, PlayServicesDialogRequest).Call("show");
    return false;
}

} // namespace

const CommonUtil& CommonUtil::Instance() {
    static constexpr CommonUtil Shared;
    return Shared;
}

int64_t CommonUtil::CurrentTimeMillis() {
    return ToUnixMillis(Base::DateTime::UtcNow());
}

int64_t CommonUtil::ToUnixMillis(Base::DateTime dateTime) {
    return NyxGameTime::TicksToUtcTimestampMilliseconds(dateTime.ToUniversalTime());
}

bool CommonUtil::IsApiInvokedTooQuick(const std::string& apiName, int64_t apiInvokeInterval) {
    int64_t& last = GlobalUtil::sApiInvokedTimeCache[apiName];
    const int64_t now = CurrentTimeMillis();
    // A clock that was set back must not lock the player out until it has caught up.
    if (now >= last && now - last <= apiInvokeInterval) {
        return true;
    }
    last = now;
    return false;
}

void CommonUtil::InitLogHeartBeat() {
    static bool s_Started = false;
    if (!std::exchange(s_Started, true)) {
        TimerManager::Instance().RegisterTimer("TimerId_Character_HeartBeat", HeartBeatSeconds,
                                               [countryCode = GlobalUtil::sLocaleCountryCode] {
                                                   if (Hooks::SendCharacterHeartBeat) {
                                                       Hooks::SendCharacterHeartBeat(countryCode);
                                                   }
                                               });
    }
}

std::string CommonUtil::GenerateTargetString() {
    return DeriveLetters(0, 3, 'A');
}

std::string CommonUtil::GenerateLowTargetString() {
    return DeriveLetters(3, 3, 'a');
}

std::string CommonUtil::GenerateFullTargetString() {
    return DeriveLetters(6, 7, 'A');
}

std::string CommonUtil::UrlEncode(std::string_view str, std::string_view kept) {
    return Base::IsBlank(str) ? std::string() : Base::Url::Escape(str, {.Kept = kept, .LowerCaseHex = true});
}

std::string CommonUtil::EncodeBase64(std::optional<std::string_view> text, std::string def) {
    return text ? Base::ToBase64(Base::AsBytes(*text)) : def;
}

std::string CommonUtil::DecodeBase64(std::optional<std::string_view> text, std::string def) {
    try {
        return text ? std::string(Base::AsText(Base::FromBase64(*text))) : def;
    } catch (const Base::FormatException&) {
        return def;
    }
}

std::string CommonUtil::GetMd5(std::string_view str) {
    return Base::Md5Hex(str);
}

std::string CommonUtil::ParsePriceNumber(std::string_view price) {
    const auto digit = std::ranges::find_if(price, Base::IsAsciiDigit);
    return {digit == price.end() ? price.begin() : digit, price.end()};
}

int CommonUtil::ConvertServerCode(int /*serverCode*/) {
    return Codes::CODE_FAIL;
}

Login::Platform CommonUtil::GetPlatformFromType(std::string_view platformType) {
    for (const Reflect::Enumerator& platform : Reflect::TypeOf<Login::Platform>().Enumerators()) {
        if (Base::EqualsIgnoreCase(platform.Name, platformType)) {
            return static_cast<Login::Platform>(platform.Number);
        }
    }
    return Login::Platform::Unknown;
}

std::optional<Base::ValueMap> CommonUtil::String2dict(std::string_view text, std::optional<Base::ValueMap> def) {
    if (Base::IsBlank(text)) {
        return def;
    }
    try {
        Base::Value value = Base::LenientJson::Read(text);
        return value.IsMap() ? std::optional(std::move(value.AsMap())) : std::nullopt;
    } catch (const Base::FormatException& error) {
        std::cout << error.Message() + "\n";
        return def;
    }
}

std::optional<Base::ValueList> CommonUtil::String2List(std::string_view text, std::optional<Base::ValueList> def) {
    try {
        Base::Value value = Base::IsBlank(text) ? Base::Value() : Base::LenientJson::Read(text);
        return value.IsList() ? std::optional(std::move(value.AsList())) : std::nullopt;
    } catch (const Base::FormatException& error) {
        NYX_LOG("Exception string2list.e={0} text={1}", Base::Describe(error), text);
        return def;
    }
}

std::optional<Base::ValueMap> CommonUtil::Object2dict(const Base::Value& obj, std::optional<Base::ValueMap> def) {
    return obj.IsMap() ? obj.AsMap() : String2dict(Base::ToText(obj), std::move(def));
}

std::optional<Base::ValueMap> CommonUtil::DictStr2Obj(const TextMap* dict) {
    if (!dict) {
        return std::nullopt;
    }
    Base::ValueMap values;
    for (const auto& [key, text] : *dict) {
        values.Set(key, text);
    }
    return values;
}

std::optional<TextMap> CommonUtil::DictObj2Str(const Base::ValueMap* dict) {
    if (!dict) {
        return std::nullopt;
    }
    TextMap texts;
    for (const auto& [key, value] : *dict) {
        texts.Set(key, Base::ToText(value));
    }
    return texts;
}

Java::Object CommonUtil::ConvertList2AndroidArrayList(const std::vector<std::string>& list) {
    try {
        Java::Object arrayList = Java::New("java.util.ArrayList");
        for (const std::string& element : list) {
            arrayList.Call("add", element);
        }
        return arrayList;
    } catch (const std::exception& error) {
        Engine::Log::Warning("Exception convert list to android ArrayList.e=" + Base::Describe(error));
        return nullptr;
    }
}

Java::Object CommonUtil::GetAndroidCurrentActivity() {
    try {
        return Java::CurrentActivity();
    } catch (const std::exception& error) {
        Engine::Log::Warning("Exception get android current activity." + Base::Describe(error));
        return nullptr;
    }
}

std::string CommonUtil::GetBundleId() {
    return Foundation::BundleIdentifier();
}

std::string CommonUtil::GetIP() {
    std::array<char, NI_MAXHOST> host{};
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (gethostname(host.data(), host.size() - 1) != 0 || getaddrinfo(host.data(), nullptr, &wanted, &found) != 0) {
        return {};
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, freeaddrinfo);
    const int error =
        getnameinfo(found->ai_addr, found->ai_addrlen, host.data(), host.size(), nullptr, 0, NI_NUMERICHOST);
    return error == 0 ? host.data() : "";
}

Base::Task<std::string> CommonUtil::GetCommunalIP() {
    // Only the country lookup of a web checkout asks, and a player waits on it.
    const SDKDeployment settings = SDKSettings::Current();
    const auto request =
        Engine::WebRequest::Create({.Url = settings.IpEchoUrl, .Timeout = settings.CountryLookupTimeout()});
    co_await request->Send();
    const auto heading = request->Succeeded() ? Base::Regex("<h2>(.*?)</h2>").Match(request->Text()) : std::nullopt;
    // The page comes over plain HTTP, and callers paste the answer into addresses.
    const std::string address(heading ? Base::Trim(heading->Group(1).Text) : "");
    co_return IsIpLiteral(address) ? address : std::string();
}

bool CommonUtil::isGooglePlayServicesAvailable(const Java::Object& activity) {
    const bool check = GlobalUtil::sGooglePlayServiceCheck;
    NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable check:{0}", check);
    if (!check) {
        NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable...not check, return true");
        return true;
    }
    try {
        return CheckPlayServices(activity);
    } catch (const std::exception& error) {
        NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable ex:" + Base::Describe(error));
        return true;
    }
}

} // namespace NYX
