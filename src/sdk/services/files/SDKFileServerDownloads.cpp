/*
 * Downloads files, images and player avatars, and keeps avatars cached on disk with a small
 * in-memory layer above the files. DownloadAvatar first tries LoadCachedAvatar, then joins or
 * starts one HTTP request per character. Its reply goes through FinalizeAvatarDownload, which
 * works out an expiry, stores the record, and lets NotifyAvatarCallbacks answer all the calls
 * waiting for that id. The waiting list, the loaded records and the path buffer are shared without
 * a lock, so calls and replies have to stay on the main thread. Cache files are named by character
 * id, so an id must pass the safe-name test before it becomes part of a path.
 */
#include "base/codec/Encoding.h"
#include "base/codec/Url.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/http/NyxHttpManager.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/util/TextCodecs.h"
#include "sdk/services/files/SDKFileServer.h"

#include <array>
#include <limits>

#include <sys/stat.h>

namespace NYX {
namespace {

/// The calls waiting for each character's avatar download, main thread only: the process's own, so that a new process
/// waits for none of the downloads that the last one left under way as it ended.
std::map<std::string, std::vector<SDKFileServer::AvatarCallBack>>& DownloadingAvatars() {
    static RunState<std::map<std::string, std::vector<SDKFileServer::AvatarCallBack>>> s_Downloading;
    return *s_Downloading;
}

// Whole UTC seconds since the Unix epoch, the unit in which cache expiries are stored and
// compared.
int64_t Now() {
    return Base::DateTime::UtcNow().ToUnixSeconds();
}

// Two levels can be absent: the pointer is null without app info, and the optional it points to is
// empty without a file server configuration. Callers test both. The pointer reaches into the
// context's app info and owns nothing, so use it at once and do not keep it.
const std::optional<FileServerConfig>* Config() {
    const std::shared_ptr<SDKAppInfo>& app = SDKContext::Instance().appInfo;
    return app ? &app->FileServerConfig : nullptr;
}

std::string HeadersJson(const std::optional<Base::ValueMap>& headers) {
    return headers ? PlainJSON::Serialize(Base::Value(*headers)) : std::string();
}

/// "ddd, dd MMM yyyy HH:mm:ss 'GMT'" exactly, as Unix seconds.
std::optional<int64_t> ParseHttpDate(std::string_view text) {
    static constexpr std::array<std::string_view, 7> Days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<std::string_view, 12> Months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is tested first, because substr throws when its start lies past the end of the
    // text. Once the size is 29, every fixed position below exists: day at 5, month at 8, year at
    // 12, time at 17.
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
        return std::nullopt;
    }
    // Reads digits only, so a sign or a padding space fails the parse. The fields are at most four
    // characters long, so the int cannot overflow.
    const auto number = [&](size_t at, size_t length) -> std::optional<int> {
        int value = 0;
        for (const char c : text.substr(at, length)) {
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        return value;
    };
    // A name that is not found leaves the index at the array's size, which the check below treats
    // as a failure. Names are compared with their case, so "jan" is no month.
    size_t month = 0;
    while (month < Months.size() && Months[month] != text.substr(8, 3)) {
        ++month;
    }
    size_t day = 0;
    while (day < Days.size() && Days[day] != text.substr(0, 3)) {
        ++day;
    }
    const auto date = number(5, 2);
    const auto year = number(12, 4);
    const auto hour = number(17, 2);
    const auto minute = number(20, 2);
    const auto second = number(23, 2);
    // The month and weekday indexes are checked here, before month is used to index Lengths. A
    // seconds field of 60 is refused too.
    if (month == Months.size() || day == Days.size() || !date || !year || !hour || !minute || !second || *year < 1 ||
        *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // February is listed with 29 days, and the leap test below takes the 29th away in other years:
    // 2000 divides by 400 and keeps it, 1900 divides by 100 only and does not.
    static constexpr std::array<int, 12> Lengths{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    if (*date < 1 || *date > Lengths[month] || (month == 1 && *date == 29 && !leap)) {
        return std::nullopt;
    }
    // The constructor counts months from 1 while the table index starts at 0. The ranges were
    // checked above, so only a real calendar date gets here.
    const Base::DateTime time(*year, static_cast<int>(month) + 1, *date, *hour, *minute, *second,
                              Base::DateTimeKind::Utc);
    // The weekday in the text must agree with the date. The comparison relies on Days starting
    // with Sunday, in the same order as the DayOfWeek numbering.
    if (static_cast<size_t>(time.DayOfWeek()) != day) {
        return std::nullopt;
    }
    return time.ToUnixSeconds();
}

/// The path and query of a URL with every byte that may not stand in one written as %XX, as a request line needs it;
/// escapes already there are kept.
std::string EscapedPathAndQuery(std::string_view text) {
    // The percent sign is left out of this set on purpose of the rule above: a "%20" in the input
    // passes through as it is, where escaping it again would give "%2520".
    static constexpr std::string_view Unsafe = "\"<>\\^`{|}";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Char may be signed, so the byte is widened as unsigned before the range test. A space
        // becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 0x7F || Unsafe.find(c) != std::string_view::npos) {
            escaped += Base::Format("%{0:X2}", static_cast<uint8_t>(byte));
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

// Passes the request to NyxHttpManager and adapts its reply. A missing response is told as failure
// with neither message nor data; otherwise the response's own success flag, message and body are
// handed on. Both adapters stay empty when the caller gave no callback, so nothing is wrapped
// around a missing function.
void SDKFileServer::DownloadFile(const std::string& url, DownloadCallBack callBack,
                                 V3DownloadProgress downloadProgress) {
    NYX_LOG("SDKFS...Use new network DownloadFile url:" + url);
    NyxHttpManager::NyxHttpResponseCallBack reply;
    if (callBack) {
        // The URL and the callback are captured by value because the reply can arrive after this
        // method has returned.
        reply = [url, callBack](const NyxHttpResponse* response) {
            if (!response) {
                callBack(false, std::nullopt, std::nullopt);
                return;
            }
            NYX_LOG("SDKFS...Finish use new network DownloadFile url:{0} isSuccess={1} message={2}", url,
                    response->Succeed, response->Message);
            callBack(response->Succeed, response->Message, response->Data);
        };
    }
    NyxHttpManager::HttpProgressChange progress;
    if (downloadProgress) {
        progress = [downloadProgress](int64_t complete, int64_t length, const Base::Value&) {
            downloadProgress(complete, length);
        };
    }
    NyxHttpManager::Instance().NyxRequest(url, HttpMethod::Get, {}, Base::Value(), reply, {}, progress, {}, false);
}

// An empty URL is answered through the main-thread queue and never reaches the network. The
// callback may be empty in either path, so it is tested where it is called.
void SDKFileServer::DownloadImage(const std::string& url, DownloadCallBack callback) {
    if (url.empty()) {
        NYX_LOG("SDKFS...DownloadImage...image url invalid, return");
        NyxThreadMgr::RunInMainThread([callback] {
            if (callback) {
                callback(false, "Url is empty.", std::nullopt);
            }
        });
        return;
    }
    NYX_LOG("SDKFS...DownloadImage url:" + url);
    try {
        SDKCore::GetWithDownloadData(
            url, [callback](bool success, const std::string& message, const std::optional<Base::Bytes>& data) {
                if (callback) {
                    callback(success, message, data);
                }
            });
    } catch (const std::exception& error) {
        NYX_LOG("SDKFS...DownloadImage ex:{0}", error.what());
    }
}

// Puts the configured CDN base in place of the image URL's scheme and host, keeping path and
// query. Whatever stops the rewrite, such as an empty CDN setting, a URL without scheme or host,
// or an exception, gives the original URL back, so a caller always has something to ask for.
std::string SDKFileServer::ReplaceImageUrlHost(const std::string& imageUrl) {
    if (imageUrl.empty()) {
        NYX_LOG("SDKFS...ReplaceImageUrlHost...image url is empty");
        return imageUrl;
    }
    try {
        const std::string cdn = Names::SharedInstance().TheFastCdnUrl;
        if (cdn.empty()) {
            NYX_LOG("SDKFS...ReplaceImageUrlHost...TheFastCdnUrl is empty, return original url");
            return imageUrl;
        }
        const std::optional<Base::Url> uri = Base::Url::TryParse(imageUrl);
        if (!uri || uri->Scheme.empty() || uri->Host.empty()) {
            NYX_LOG("SDKFS...ReplaceImageUrlHost...invalid uri format: " + imageUrl);
            return imageUrl;
        }
        // A slash is added at the end if needed and double slashes are then collapsed, so a base
        // ending in "host//img" ends in "host/img/". This also shortens the "//" after the scheme,
        // which the two branches below put back.
        std::string base = Base::Replace(cdn.ends_with('/') ? cdn : cdn + "/", "//", "/");
        if (base.starts_with("http:/")) {
            base = Base::Replace(base, "http:/", "http://");
        } else if (base.starts_with("https:/")) {
            base = Base::Replace(base, "https:/", "https://");
        }
        const std::string pathAndQuery = EscapedPathAndQuery(uri->PathAndQuery());
        // The base already ends in a slash, so the leading ones of the path are dropped to leave a
        // single slash at the join.
        const std::string result = base + std::string(Base::TrimStart(pathAndQuery, "/"));
        NYX_LOG("SDKFS...ReplaceImageUrlHost...original: " + imageUrl + ", new: " + result);
        return result;
    } catch (const std::exception& error) {
        NYX_LOG("SDKFS...ReplaceImageUrlHost...exception: " + std::string(error.what()));
        return imageUrl;
    }
}

// The limit applies to the decoded bytes, not to the longer base64 text, and is exclusive: 1048575
// bytes pass and 1048576 do not. Missing text and text that does not decode are refused.
bool SDKFileServer::CheckImageSize(const std::optional<std::string>& base64String) {
    if (!base64String) {
        return false;
    }
    try {
        return Base::FromBase64(*base64String).size() < 1048576;
    } catch (const std::exception& error) {
        NYX_LOG("Exception check image size.e=" + std::string(error.what()));
        return false;
    }
}

// Finds a header whatever the case of its name, and the first match decides. An absent header and
// a null value both come back as empty text, so callers cannot tell them apart.
std::string SDKFileServer::GetHttpHeaderValue(const std::optional<Base::ValueMap>& headers, const std::string& key) {
    if (!headers) {
        return {};
    }
    try {
        for (const auto& [name, value] : *headers) {
            if (Base::ToLower(name) != Base::ToLower(key)) {
                continue;
            }
            if (value.IsNull()) {
                return {};
            }
            if (value.IsText()) {
                return value.AsText();
            }
            // A header sent as a list is represented by its first element; later elements are
            // ignored.
            if (value.IsList()) {
                const Base::ValueList& list = value.AsList();
                return list.empty() ? Base::ToText(value)
                                    : (list.front().IsText() ? list.front().AsText() : Base::ToText(list.front()));
            }
            return Base::ToText(value);
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception while getting header value for key {0}: {1}", key, error.what());
    }
    return {};
}

// Computes the expiry as Last-Modified plus max-age, so the lifetime counts from the change on the
// server and not from the moment of download. Both headers are needed, and whatever is missing or
// malformed gives def. A file modified at second 1700000000 with max-age=3600 expires at
// 1700003600.
int64_t SDKFileServer::ParseExpireTimeFromHeader(const std::optional<Base::ValueMap>& headers, int64_t def) {
    const std::string lastModified = GetHttpHeaderValue(headers, "last-modified");
    const std::string cacheControl = GetHttpHeaderValue(headers, "cache-control");
    NYX_LOG("Parse expire time from header last-modified: " + lastModified + ", cache-control: " + cacheControl);
    if (Base::IsBlank(lastModified) || Base::IsBlank(cacheControl)) {
        NYX_LOG("Fail parse expire duration from header: lastModified or cacheControl is null. lastModified=[{0}], "
                "cacheControl=[{1}], using default value: {2}",
                lastModified, cacheControl, def);
        return def;
    }
    const std::optional<int64_t> modified = ParseHttpDate(lastModified);
    if (!modified) {
        NYX_LOG("Fail parse last-modified from header: invalid format. lastModified=[{0}], expected format: 'ddd, dd "
                "MMM yyyy HH:mm:ss GMT', using default value: {1}",
                lastModified, def);
        return def;
    }
    if (!Base::Contains(cacheControl, "max-age")) {
        NYX_LOG("Fail parse max-age from cache-control: max-age directive not found. cacheControl=[{0}], using "
                "default value: {1}",
                cacheControl, def);
        return def;
    }
    std::optional<std::string> piece;
    // Directives are separated by commas: "public, max-age=3600" gives "public" and "
    // max-age=3600", and trimming makes the second one match. The prefix "max-age=" is 8
    // characters long, so substr(8) leaves "3600". The first such directive wins.
    for (const std::string& part : Base::Split(cacheControl, ',')) {
        const std::string_view trimmed = Base::Trim(part);
        if (!trimmed.empty() && Base::StartsWithIgnoreCase(trimmed, "max-age=")) {
            piece = std::string(Base::Trim(trimmed.substr(8)));
            break;
        }
    }
    const auto invalid = [&] {
        NYX_LOG("Fail parse max-age from cache-control: max-age directive found but value is invalid. "
                "cacheControl=[{0}], using default value: {1}",
                cacheControl, def);
        return def;
    };
    // The text "max-age" was present but no directive starts with "max-age=", as in "max-age 60".
    if (!piece) {
        return invalid();
    }
    const std::optional<int64_t> maxAge = Base::TryParse<int64_t>(*piece);
    if (!maxAge) {
        NYX_LOG("Fail parse max-age from cache-control: invalid value. cacheControl=[{0}], max-age value=[{1}], using "
                "default value: {2}",
                cacheControl, *piece, def);
        return def;
    }
    if (*maxAge < 0) {
        return invalid();
    }
    // The overflow test subtracts instead of adding, so the test itself cannot overflow. It needs
    // the negative date ruled out first, which the order of the two conditions does.
    if (*modified < 0 || *maxAge > std::numeric_limits<int64_t>::max() - *modified) {
        // A max-age past the end of time is as unusable as a date before the epoch.
        NYX_LOG("Fail parse expire duration from header: invalid values. modifyTimeSeconds={0}, maxCacheDuration={1}, "
                "using default value: {2}",
                *modified, *maxAge, def);
        return def;
    }
    const int64_t expiry = *modified + *maxAge;
    NYX_LOG("Successfully parsed expire time from header. modifyTimeSeconds={0}, maxCacheDuration={1}, expireTime={2}",
            *modified, *maxAge, expiry);
    return expiry;
}

// Nothing here is random: the current time is rounded down to a bucket as long as the configured
// avatar duration, in whole hours. DownloadAvatar puts the result into the URL, so requests for
// one avatar within the same bucket ask for the same URL, and a new bucket changes it.
int64_t SDKFileServer::GetRandomTimeStamp() {
    int64_t hours = 24;
    if (const auto* config = Config(); config && *config) {
        // Integer division drops the rest of an hour, so 5400 seconds count as 1 hour and 1800
        // seconds as 0. A negative duration is taken by its size.
        hours = (*config)->AvatarExpireDuration / 3600;
        hours = hours < 0 ? -hours : hours;
    }
    const int64_t now = Now();
    // The remainder is shifted and taken again so that it stays within 0 to 86399 for times before
    // the epoch too: -1 gives 86399, and the day start becomes -86400.
    const int64_t secondOfDay = ((now % 86400) + 86400) % 86400;
    const int64_t dayStart = now - secondOfDay;
    const int64_t hourOfDay = secondOfDay / 3600;
    // Below one hour there is no bucket to round to; the day start is what a long duration gives too.
    if (hours >= 1 && hours <= 23 && hourOfDay >= hours) {
        // At 1700000000 the day started at 1699920000 and the hour is 22. A duration of 5 hours
        // gives 22 - 22 % 5 = 20, so the result is 1699920000 + 72000 = 1699992000.
        return dayStart + (hourOfDay - hourOfDay % hours) * 3600;
    }
    return dayStart;
}

// The folder is worked out once, on the first call, and kept for the life of the process. The
// server's cache path has to be set before then, since a later change is not seen. An empty result
// means there is no cache, and CacheFilePathInto then refuses every id.
const std::string& SDKFileServer::AvatarCacheFolder() {
    static const std::string s_Folder = [] {
        const SDKFileServer& server = SharedManager();
        return server.m_AvatarCachePath.empty()
                   ? std::string()
                   : Base::Path::Combine(server.m_AvatarCachePath, server.m_AvatarCacheFolderName);
    }();
    return s_Folder;
}

bool SDKFileServer::CacheFilePathInto(const std::string& characterId, std::string& path) {
    // The id names a file of ours, and any player's id arrives here: one that could reach another folder has none.
    const std::string& folder = AvatarCacheFolder();
    if (Base::IsBlank(characterId) || !Base::Path::IsSafeName(characterId) || folder.empty()) {
        return false;
    }
    // The caller's string is filled in place, so LoadCachedAvatar can reuse one buffer and its
    // capacity. After a refusal above, the string still holds its former text, so the return value
    // has to be checked before the path is used.
    path.assign(folder);
    if (!path.ends_with('/')) {
        path += '/';
    }
    path += characterId;
    return true;
}

// Describes a file well enough to notice that it changed without opening it. Only a regular file
// has a stamp; a directory, a missing file or a failed stat gives none.
std::optional<SDKFileServer::FileStamp> SDKFileServer::StampOf(const std::string& path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // Device and inode change when another file takes over the name, even at equal size. The time
    // is joined into nanoseconds so that two writes within one second can still differ.
    return FileStamp{.Device = static_cast<uint64_t>(info.st_dev),
                     .Inode = static_cast<uint64_t>(info.st_ino),
                     .Size = static_cast<int64_t>(info.st_size),
                     .ModifiedNanoseconds =
                         static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Keeps a loaded record together with the stamp of its file. If the file has no stamp or there is
// no avatar, the old entry is dropped instead, so that memory does not keep a record with nothing
// behind it.
void SDKFileServer::RememberLoaded(const std::string& characterId, const std::string& path, AvatarPtr avatar) {
    SDKFileServer& server = SharedManager();
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp || !avatar) {
        ForgetLoaded(characterId);
        return;
    }
    auto& loaded = server.m_LoadedAvatars;
    // Room is made only for a new id, since replacing an entry does not grow the map. The entry
    // with the smallest LastUse goes, which is the one unused for longest; finding it is a scan
    // over the whole map, bounded by LoadedAvatarLimit.
    if (!loaded.contains(characterId) && loaded.size() >= LoadedAvatarLimit) {
        loaded.erase(std::ranges::min_element(loaded, {}, [](const auto& entry) { return entry.second.LastUse; }));
    }
    // The counter rises with each use, so it orders entries by recency without reading a clock.
    loaded.insert_or_assign(characterId, LoadedAvatar{std::move(avatar), *stamp, ++server.m_LoadCount});
}

// Drops the record from memory only; the file stays, and the next load reads it again.
void SDKFileServer::ForgetLoaded(const std::string& characterId) {
    SharedManager().m_LoadedAvatars.erase(characterId);
}

// With an avatar this writes the file as well; without one it only works out the path. A returned
// path therefore does not prove that a file exists there, and none is returned only when the id or
// the folder is unusable.
std::optional<std::string> SDKFileServer::FetchAvatarCacheFilePath(const std::string& characterId,
                                                                   const Avatar* avatar) {
    std::string path;
    if (!CacheFilePathInto(characterId, path)) {
        return std::nullopt;
    }
    if (avatar) {
        try {
            // The folder is created before the write. If that fails, the write is skipped and the
            // path is still returned, which leaves the caller to look for the file.
            Base::Directory::Create(AvatarCacheFolder());
        } catch (const std::exception& error) {
            NYX_LOG("AvatarIOManager WriteAvatarToFile Exception: " + std::string(error.what()));
            return path;
        }
        AvatarIOManager::Instance().WriteAvatarToFile(*avatar, path);
    }
    return path;
}

bool SDKFileServer::CacheAvatar(const std::string& characterId, const AvatarPtr& avatar) {
    if (!avatar) {
        NYX_LOG("Fail cache avatar while avatarJson invalid." + characterId);
        return false;
    }
    const std::optional<std::string> path = FetchAvatarCacheFilePath(characterId, avatar.get());
    if (!path) {
        return false;
    }
    // The next load reads the file back, which gives the record as the file keeps it (nothing as empty text).
    ForgetLoaded(characterId);
    // The answer is whether a file is present at the path after the write, since
    // FetchAvatarCacheFilePath does not report how the write went.
    return Base::File::Exists(*path);
}

// Memory is cleared first, so the record is gone even when the id gives no path or the file cannot
// be deleted. True is returned only from an actual delete call; a file that was not there gives
// false.
bool SDKFileServer::RemoveCacheAvatar(const std::string& characterId) {
    ForgetLoaded(characterId);
    const std::optional<std::string> path = FetchAvatarCacheFilePath(characterId);
    if (path && Base::File::Exists(*path)) {
        try {
            return Base::File::Delete(*path);
        } catch (const std::exception& error) {
            NYX_LOG("Fail remove cache avatar.e=" + std::string(error.what()));
            return false;
        }
    }
    NYX_LOG("Fail remove cache avatar while cacheFilePath invalid." + characterId);
    return false;
}

// Returns the cached record whatever its age; callers compare CacheExpiryTimeSec and Region
// themselves. The file's stamp is taken on each call, so a file deleted or replaced behind the
// cache is noticed. The returned object is shared with the in-memory entry and must not be changed
// in place.
AvatarPtr SDKFileServer::LoadCachedAvatar(const std::string& characterId) {
    SDKFileServer& server = SharedManager();
    std::string& path = server.m_PathBuffer;
    if (!CacheFilePathInto(characterId, path)) {
        return nullptr;
    }
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp) {
        ForgetLoaded(characterId);
        return nullptr;
    }
    // A file that is still the one read or written last is not read again.
    if (const auto found = server.m_LoadedAvatars.find(characterId);
        found != server.m_LoadedAvatars.end() && found->second.Stamp == *stamp) {
        // A hit counts as a use, which keeps the entry from being the next one evicted.
        found->second.LastUse = ++server.m_LoadCount;
        return found->second.Avatar;
    }
    // The buffer belongs to the server and is overwritten by the next load, so the slower path
    // works on a copy of its own.
    const std::string file = path;
    AvatarPtr avatar = AvatarIOManager::Instance().ReadAvatarFromFile(file);
    if (!avatar) {
        NYX_LOG("To remove load invalid avatar cache.characterId=" + characterId);
        // A file that cannot be read as an avatar is removed, so the next request goes to the
        // network and does not fail on the same file again.
        RemoveCacheAvatar(characterId);
        return nullptr;
    }
    RememberLoaded(characterId, file, avatar);
    return avatar;
}

// Lets the caller edit the cached record and writes it back only when onUpdate returns true. The
// result reports valid arguments and no more: it is true as well when nothing was cached or
// onUpdate declined the change.
bool SDKFileServer::UpdateAvatarCache(const std::string& characterId, const std::function<bool(Avatar&)>& onUpdate) {
    if (Base::IsBlank(characterId) || !onUpdate) {
        NYX_LOG("Fail update avatar cache while args invalid.{0} {1}", static_cast<int64_t>(characterId.size()),
                bool(onUpdate));
        return false;
    }
    NYX_LOG("Update avatar cache.characterId=" + characterId);
    if (const AvatarPtr cached = LoadCachedAvatar(characterId)) {
        // Changed on a copy: the loaded record may be in the game's hands already.
        auto changed = std::make_shared<Avatar>(*cached);
        if (onUpdate(*changed)) {
            CacheAvatar(characterId, changed);
        }
    }
    return true;
}

// Answers from the cache when the record has the requested region and has not expired. Otherwise
// it starts a request, or joins the one already running for this id. Cached answers and refusals
// call back before this method returns, while downloads call back later, so callers must cope with
// both.
void SDKFileServer::DownloadAvatar(const std::string& requestedId, int32_t region, AvatarCallBack callBack) {
    // The cache and the waiting list need an id: a blank one stands for the current character, as in the path.
    const std::string& characterId =
        Base::IsBlank(requestedId) ? SDKContext::Instance().CharacterInfo().CharacterId : requestedId;
    if (const AvatarPtr cached = LoadCachedAvatar(characterId)) {
        if (cached->Region == region) {
            // An expiry of zero or less counts as unset and never as fresh. The end is exclusive:
            // a record that expires at this very second is downloaded again.
            if (cached->CacheExpiryTimeSec > 0 && Now() < cached->CacheExpiryTimeSec) {
                if (callBack) {
                    callBack(true, 2000, "From cached.", cached);
                }
                return;
            }
            NYX_LOG("Ignore download expiry time avatar's cache.{0} {1} {2}", Now() - cached->CacheExpiryTimeSec,
                    cached->CacheExpiryTimeSec, cached->ToString());
        } else {
            NYX_LOG("Ignore download other region avatar's cache.current = " + cached->ToString());
        }
    }
    // The id names the avatar's folder on the CDN and its cache file: one that could lead to another object is
    // refused before anything is asked, and the rest is escaped in the path.
    if (!Base::IsBlank(characterId) && !Base::Path::IsSafeName(characterId)) {
        NYX_LOG("Fail download avatar while the character id is no safe name.");
        if (callBack) {
            callBack(false, 2001, "Invalid character id.", nullptr);
        }
        return;
    }
    std::string url = GenerateFilePathPrefix(region, Type::AVATAR, CommonUtil::UrlEncode(characterId), {});
    if (url.empty()) {
        NYX_LOG("Fail download avatar while generate file path invalid.");
        if (callBack) {
            callBack(false, 2001, "Generate file path invalid.", nullptr);
        }
        return;
    }
    auto& downloading = DownloadingAvatars();
    // An entry in the map means a request for this id is under way. Later calls only add their
    // callback to it, so five calls in a row make one request and get five answers.
    if (const auto found = downloading.find(characterId); found != downloading.end()) {
        found->second.push_back(std::move(callBack));
        return;
    }
    // The entry is made before the request is sent, so a reply finds its waiting call however
    // early it comes. An empty callback is stored as well, because the entry itself marks the
    // download.
    downloading[characterId].push_back(std::move(callBack));
    // The prefix may carry a query already, so the separator depends on whether it contains a
    // question mark.
    url += Base::Contains(url, "?") ? "&" : "?";
    url += "nyxTimestamp=" + std::to_string(GetRandomTimeStamp());
    NYX_LOG("Download avatar from path. characterId = " + characterId + " url = " + url);
    NyxHttpManager::Instance().NyxRequest(
        url, HttpMethod::Get, {}, Base::Value(), [characterId, region, url](const NyxHttpResponse* response) {
            const std::optional<Base::ValueMap> noHeaders;
            const std::optional<Base::ValueMap>& headers = response ? response->GetHeaders() : noHeaders;
            NYX_LOG("Finish request avatar.headers = " + HeadersJson(headers));
            // The avatar and frame ids come as object metadata under one of two vendor prefixes.
            // The second name is asked only when the first gives empty text.
            const auto header = [&](const char* first, const char* second) {
                std::string value = GetHttpHeaderValue(headers, first);
                return value.empty() ? GetHttpHeaderValue(headers, second) : value;
            };
            FinalizeAvatarDownload(characterId, region, url, response,
                                   header("x-amz-meta-sys-avatar-id", "x-oss-meta-sys-avatar-id"),
                                   header("x-amz-meta-sys-avatar-frame-id", "x-oss-meta-sys-avatar-frame-id"));
        });
}

// Turns a finished request into an avatar record, decides whether it is cached, and answers the
// waiting calls. The order matters: an unexpired cached record is tried first for a failed reply,
// then a broken transfer is turned away, and only what remains may be written to the cache.
void SDKFileServer::FinalizeAvatarDownload(const std::string& characterId, int32_t region, const std::string& fileUrl,
                                           const NyxHttpResponse* response, const std::string& avatarId,
                                           const std::string& avatarFrameId) {
    const int32_t statusCode = response ? response->HttpCode : NyxHttpManager::HttpCodeNone;
    const std::string message = response ? response->Message : std::string();
    const std::optional<Base::ValueMap> noHeaders;
    const std::optional<Base::ValueMap>& headers = response ? response->GetHeaders() : noHeaders;
    // The default of -1 falls under the same test as a computed expiry of 0, so both move on to
    // the configured duration.
    int64_t expiry = ParseExpireTimeFromHeader(headers, -1);
    if (expiry <= 0) {
        const auto* config = Config();
        const int64_t now = Now();
        // The comparison with max - now keeps the sum below from overflowing. Without a usable
        // duration the record lives for 86400 seconds, one day.
        if (config && *config && (*config)->AvatarExpireDuration > 0 &&
            (*config)->AvatarExpireDuration <= std::numeric_limits<int64_t>::max() - now) {
            expiry = now + (*config)->AvatarExpireDuration;
        } else {
            expiry = now + 86400;
        }
    }
    auto avatar = std::make_shared<Avatar>();
    avatar->code = statusCode;
    avatar->url = fileUrl;
    avatar->avatarId = avatarId;
    avatar->avatarFrameId = avatarFrameId;
    avatar->data = response ? response->Data : std::nullopt;
    avatar->CacheExpiryTimeSec = expiry;
    avatar->Region = region;

    // A 200 whose body is empty though its length said otherwise is a broken download, not a picture to keep.
    const std::string length = GetHttpHeaderValue(headers, "Content-Length");
    const std::optional<int64_t> announced = Base::TryParse<int64_t>(Base::Trim(length));
    // With Content-Length 2048 and no body this is true. A missing or unreadable length, or a
    // length of 0, leaves an empty body as ordinary. An abnormal reply is kept out of the cache
    // below.
    const bool abnormal = statusCode == 200 && announced && *announced >= 1 && (!avatar->data || avatar->data->empty());
    if (abnormal && NyxSwitch::GetSwitch(NyxSwitch::Key_UploadAvatarLog, false)) {
        NYX_LOG("UploadAvatarLog...Abnormal avatar download detected. characterId={0} url={1} contentLength={2} "
                "dataLength={3} headers={4}",
                characterId, fileUrl, *announced, 0, HeadersJson(headers));
        // The length is passed as 0 because an abnormal reply has an empty or absent body by
        // definition. Doubled braces in the format stand for literal ones.
        UploadLogUtil::Instance().UploadCallbackIgnoreEnableLogSwitch(
            "NYX_AVATAR_DOWNLOAD_ABNORMAL", {}, {}, {},
            Base::Format("{{countryCode:{0},contentLength:{1},dataLength:{2},characterId:{3},url:{4},headers:{5}}}",
                         Foundation::LocaleCountryCode(), *announced, 0, characterId, fileUrl, HeadersJson(headers)));
    }

    // A transfer that failed once its headers had come (cut off, reset) brought part of the picture at most: it is a
    // failure, and nothing of it is kept or shown.
    const bool cut = response && !response->Succeed && statusCode / 100 == 2;
    if ((statusCode != 200 || cut) && TryServeCachedAvatarResult(characterId)) {
        return;
    }
    if (cut) {
        avatar->data.reset();
        NotifyAvatarCallbacks(characterId, false, 2001, message, avatar);
        NYX_LOG("Avatar download failed half-way.characterId = {0} url = {1} message = {2}", characterId, fileUrl,
                message);
        return;
    }
    // Stored before the callbacks run, so a callback that asks for the same avatar again can find
    // it in the cache.
    if (!Base::IsBlank(characterId) && avatar->IsCanCache() && !abnormal) {
        CacheAvatar(characterId, avatar);
    }
    if (statusCode == NyxHttpManager::HttpCodeNone) {
        // No server answered: that is no avatar, whatever the waiting calls are told of other failures.
        NotifyAvatarCallbacks(characterId, false, 2001, message, avatar);
    } else {
        // Any answer from a server is told as success with code 2000. A 404 without an unexpired
        // cached record arrives here too, so the waiting calls have to read the HTTP status from
        // the avatar's code field.
        NotifyAvatarCallbacks(characterId, true, 2000, message, avatar);
    }
    NYX_LOG("Finish parse download avatar.characterId = {0} expiryTimeSec = {1} avatar = {2}", characterId, expiry,
            avatar->ToString());
}

// Answers the waiting calls from the cache if the record there is still unexpired. True means they
// have been answered and their list is gone, so the caller must not notify again.
bool SDKFileServer::TryServeCachedAvatarResult(const std::string& characterId) {
    const AvatarPtr cached = LoadCachedAvatar(characterId);
    if (cached && cached->CacheExpiryTimeSec > 0 && Now() < cached->CacheExpiryTimeSec) {
        NotifyAvatarCallbacks(characterId, true, 2000, "From cached.", cached);
        return true;
    }
    return false;
}

// Gives every call waiting for the id the same result and the same shared avatar object, once each
// and in the order in which they asked. An id with no waiting list is ignored.
void SDKFileServer::NotifyAvatarCallbacks(const std::string& characterId, bool success, int32_t code,
                                          const std::string& message, const AvatarPtr& avatar) {
    if (Base::IsBlank(characterId)) {
        return;
    }
    auto& downloading = DownloadingAvatars();
    const auto found = downloading.find(characterId);
    if (found == downloading.end()) {
        return;
    }
    // Taken out first: a callback may ask for the same avatar again, which then starts a download of its own.
    const std::vector<AvatarCallBack> callbacks = std::move(found->second);
    downloading.erase(found);
    // Empty callbacks are passed over: they were queued by calls that wanted no answer.
    for (const AvatarCallBack& callback : callbacks) {
        if (callback) {
            callback(success, code, message, avatar);
        }
    }
}

} // namespace NYX
