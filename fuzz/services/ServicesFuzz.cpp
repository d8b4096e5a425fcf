// The services' readers: the file service's kept avatar cache file, upload reply and download cache headers, and the
// translation reply and the kept record of the uploaded push token. The first byte picks the reader; the rest is its
// input.
#include "../SdkFuzz.h"
#include "base/text/Utf.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/services/files/Avatar.h"
#include "sdk/services/files/SDKFileServer.h"
#include "sdk/services/push/SDKPush.h"
#include "sdk/services/translate/Translation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using namespace NYX;

using Fuzz::Require;

const std::string& CachePath() {
    static const std::string s_Path =
        (std::filesystem::temp_directory_path() / ("avatar-fuzz-" + std::to_string(::getpid()))).string();
    return s_Path;
}

bool WriteFile(const std::string& bytes) {
    std::FILE* file = std::fopen(CachePath().c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

/// An avatar file that reads must be written back to bytes that read as the same avatar.
void AvatarFile(const std::string& bytes) {
    AvatarIOManager& io = AvatarIOManager::Instance();
    Require(WriteFile(bytes));
    const AvatarPtr read = io.ReadAvatarFromFile(CachePath());
    if (!read) {
        return;
    }
    const Base::Bytes encoded = AvatarIOManager::Encode(*read);
    Require(WriteFile(std::string(Base::AsText(encoded))));
    const AvatarPtr again = io.ReadAvatarFromFile(CachePath());
    Require(again && AvatarIOManager::Encode(*again) == encoded);
}

void UploadReply(const std::string& text) {
    const std::optional<Base::ValueMap> reply = CommonUtil::String2dict(text);
    for (const std::string key : {"", "avatar"}) {
        if (const auto avatars = Avatars::CreateFromDict(reply, key)) {
            (void)avatars->ToJson();
            (void)avatars->GetCnAvatar();
            (void)avatars->GetEnAvatar();
        }
    }
}

/// The first line is the "last-modified" header, the rest "cache-control".
void CacheHeaders(const std::string& text) {
    const size_t end = std::min(text.find('\n'), text.size());
    Base::ValueMap headers;
    headers.Set("last-modified", text.substr(0, end));
    headers.Set("cache-control", text.substr(std::min(end + 1, text.size())));
    (void)SDKFileServer::ParseExpireTimeFromHeader(headers, -1);
}

/// Both readers of a translation reply must agree with what the value tree holds under "data" and "translations": the
/// one-language reader takes the first entry when it is an object, the many-language one every entry, by language,
/// and fails on an entry that is no object or a language met twice.
void TranslationReply(const std::string& text) {
    SDKTranslate::Response response;
    SDKTranslate::ReadReply(text, response);
    TranslationResponseItem item;
    bool readFirst = true;
    try {
        TranslationManager::ReadReply(text, item);
    } catch (const std::exception&) {
        readFirst = false;
    }
    Require(readFirst == item.suceeded && response.result);
    Require(response.success != response.errorMessage.has_value());

    const std::optional<Base::ValueMap> reply = CommonUtil::String2dict(text);
    const Base::Value* data = reply ? reply->Find("data") : nullptr;
    const Base::Value* list = data && data->IsMap() ? data->AsMap().Find("translations") : nullptr;
    if (!list || !list->IsList() || list->AsList().empty()) {
        Require(!readFirst && !response.success && response.result->empty());
        return;
    }
    const Base::ValueList& entries = list->AsList();
    const Base::Value& first = entries.front();
    Require(readFirst == first.IsMap());
    if (readFirst) {
        const Base::Value* translated = first.AsMap().Find("translatedText");
        Require(item.destinationText ==
                (translated && translated->IsText() ? std::optional(translated->AsText()) : std::nullopt));
    }
    std::set<std::string> languages;
    bool readable = true;
    for (const Base::Value& entry : entries) {
        if (!entry.IsMap() || !languages.insert(PlainJSON::SafeGetString(entry.AsMap(), "language")).second) {
            readable = false;
            break;
        }
        const auto found = response.result->find(PlainJSON::SafeGetString(entry.AsMap(), "language"));
        Require(found != response.result->end() &&
                found->second.translatedText == PlainJSON::SafeGetString(entry.AsMap(), "translatedText"));
    }
    Require(response.success == readable && response.result->size() == languages.size());
}

/// The first line is the character, the second the token, the rest a kept upload record, read for the minute `now`.
/// A record written for some minute must read as recent exactly when it lies at least one and less than a period's
/// minutes back, and never for another character.
void UploadedToken(const std::string& text) {
    const size_t first = std::min(text.find('\n'), text.size());
    const size_t second = std::min(text.find('\n', std::min(first + 1, text.size())), text.size());
    const std::string character = text.substr(0, first);
    const std::string token = text.substr(std::min(first + 1, text.size()), second - std::min(first + 1, text.size()));
    const std::string record = text.substr(std::min(second + 1, text.size()));
    constexpr int64_t Now = 29'000'000;
    constexpr int64_t Period = 1440;
    (void)SDKPush::UploadedRecently(record, character, token, Period, Now);
    // Ids and tokens are text; the record's writer stands U+FFFD in for malformed UTF-8.
    if (token == SDKPush::RoleKey || !Base::IsValidUtf8(character) || !Base::IsValidUtf8(token)) {
        return;
    }
    int64_t wild = 0;
    std::memcpy(&wild, record.data(), std::min(record.size(), sizeof wild));
    for (const int64_t minute : {Now, Now - 1, Now - Period + 1, Now - Period, Now + 1, wild,
                                 std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
        const std::string written = SDKPush::UploadRecord(character, token, minute);
        // A minute so far back that the difference does not fit is long past.
        int64_t elapsed = 0;
        const bool fits = !__builtin_sub_overflow(Now, minute, &elapsed);
        Require(SDKPush::UploadedRecently(written, character, token, Period, Now) ==
                (fits && elapsed >= 1 && elapsed < Period));
        Require(!SDKPush::UploadedRecently(written, character + "x", token, Period, Now));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {AvatarFile, UploadReply, CacheHeaders, TranslationReply, UploadedToken};
    return Fuzz::RunPicked(data, size, Readers);
}
