// The file service's readers: the kept avatar cache file, the upload reply and the download's cache headers. The first
// byte picks the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "sdk/core/util/CommonUtil.h"
#include "sdk/services/files/Avatar.h"
#include "sdk/services/files/SDKFileServer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr Fuzz::Reader Readers[] = {AvatarFile, UploadReply, CacheHeaders};
    return Fuzz::RunPicked(data, size, Readers);
}
