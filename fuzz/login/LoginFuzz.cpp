// The login channels' readers: a redirect back from a sign-in page, a channel's JSON answer and the login type it
// names. The first byte picks the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "base/codec/Url.h"
#include "sdk/core/util/CommonUtil.h"
#include "sdk/login/AndroidGlobalLogin.h"
#include "sdk/login/ChannelSupport.h"
#include "sdk/login/Platform.h"

#include <cstdlib>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {Redirect, ChannelAnswer, LoginType};
    return Fuzz::RunPicked(data, size, Readers);
}
