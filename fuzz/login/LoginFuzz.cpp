// The login channels' readers: a redirect back from a sign-in page, a channel's JSON answer, the login type it
// names and the OAuth token endpoint's reply. The first byte picks the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "base/codec/Url.h"
#include "sdk/core/records/Platform.h"
#include "sdk/core/records/PlatformName.h"
#include "sdk/login/AndroidGlobalLogin.h"
#include "sdk/login/ChannelSupport.h"
#include "sdk/login/OAuthCodeFlow.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using namespace NYX;

using Fuzz::Require;

/// A redirect's query, once read, must build a query that reads the same.
void Redirect(const std::string& text) {
    const std::optional<Base::Url> url = Base::Url::TryParse(text);
    const Base::QueryPairs query = Base::Url::ParseQuery(url ? std::string_view(url->Query) : std::string_view(text));
    Require(Base::Url::ParseQuery(Base::Url::BuildQuery(query)) == query);
}

void ChannelAnswer(const std::string& text) {
    for (const char* key : {"token", "code", "state", "user_id"}) {
        (void)Login::Support::JsonText(text, key);
    }
}

/// A login type that reads must be the one its own number names.
void LoginType(const std::string& text) {
    if (const std::optional<Login::Platform> platform = Login::ParsePlatform(text)) {
        Require(Login::ParsePlatform(std::to_string(static_cast<int>(*platform))) == platform);
    }
    (void)CommonUtil::GetPlatformFromType(text);
    (void)AndroidGlobalLogin::ParseQ9Platform(text);
}

/// A token reply is taken exactly when it has an access token, and its lifetime, when it has one, ends within reach of
/// any clock, however large the reply's number and however late the clock.
void TokenReply(const std::string& text) {
    for (const int64_t now : {int64_t{0}, int64_t{1'700'000'000}, std::numeric_limits<int64_t>::max() / 2}) {
        const auto result = Login::OAuthCodeFlow::ReadTokens(text, now);
        if (!result) {
            continue;
        }
        Require(!result->AccessToken.empty());
        if (result->ExpiresAt) {
            Require(std::abs(static_cast<double>(*result->ExpiresAt - now)) <=
                    Login::OAuthCodeFlow::MaxLifetimeSeconds);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {Redirect, ChannelAnswer, LoginType, TokenReply};
    return Fuzz::RunPicked(data, size, Readers);
}
