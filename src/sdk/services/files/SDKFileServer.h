#pragma once

#include "base/Bytes.h"
#include "base/Immortal.h"
#include "base/Value.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/core/http/NyxHttpResponse.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/util/CommonUtil.h"
#include "sdk/services/files/Avatar.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// The client of the file service: uploads of character resources, chat images and files, log files and avatars, each
/// one multipart POST bearing the character token; downloads by URL; and each character's avatar, kept on disk until
/// it expires. Uploads may start on any thread; their replies, the downloads and the avatar cache live on the main
/// thread. An upload refused before anything is sent answers on the calling thread.
class SDKFileServer {
public:
    enum class FileCheckType { NoCheck = 0, WeakCheck = 1, StrongCheck = 2 };
    enum class FileCheckProvider { Google = 0, Aliyun = 1 };
    enum class UploaderType { S3 = 0, Oss = 1 };
    enum class FileType { None = 0, ProfilePhoto = 1, CustomDir = 3, SysAvatar = 4, SysAvatarFrame = 5 };
    enum class Region { OVERSEA = 0, DOMESTIC = 1 };
    struct Type {
        static constexpr const char* AVATAR = "avatar";
        static constexpr const char* NORMAL = "normal";
    };

    using V3UploadCallBack = std::function<void(bool success, const std::optional<std::string>& message,
                                                const std::optional<std::string>& data)>;
    using V3UploadProgress = std::function<void(int64_t uploaded, int64_t length)>;
    using V3DownloadProgress = std::function<void(int64_t downloaded, int64_t length)>;
    using DownloadCallBack = std::function<void(bool success, const std::optional<std::string>& message,
                                                const std::optional<Base::Bytes>& imageData)>;
    using AvatarsCallBack = OnNyxFinish<AvatarsPtr>;
    using AvatarCallBack = OnNyxFinish<AvatarPtr>;
    using CheckProviders = std::optional<std::vector<FileCheckProvider>>;

    [[nodiscard]] static SDKFileServer& SharedManager();
    [[nodiscard]] static SDKFileServer& Instance() { return SharedManager(); }

    /// The CDN path for a file of the current character's, or `def` when there is no CDN base, game or character.
    [[nodiscard]] static std::string GenerateUploadPath(int32_t region, const std::optional<std::string>& customName,
                                                        std::string def);
    /// The CDN folder of a character's files: base, game (with "-beta" or "-dev"), character, "permanent", type. A
    /// character id left empty means the current character.
    [[nodiscard]] static std::string GenerateFilePathPrefix(int32_t region, const std::string& type,
                                                            const std::optional<std::string>& characterId,
                                                            std::string def);

    // Uploads. Missing bytes, texts and lists count as empty; a missing callback is skipped.
    static void UploadCharacterResource(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                                        V3UploadProgress uploadProgress, const std::string& dataMime,
                                        const std::string& dirPrefix, const CheckProviders& checkProviders);
    static void UploadChatImage(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                                V3UploadProgress uploadProgress, const std::string& dataMime, FileCheckType checkType,
                                const CheckProviders& checkProviders, const std::string& customDir);
    static void UploadChatFile(const std::optional<Base::Bytes>& file, const std::string& dataMime,
                               V3UploadCallBack callBack, V3UploadProgress uploadProgress, const std::string& customDir,
                               const CheckProviders& checkProviders);
    static void UploadLogFile(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                              const std::string& fileName, V3UploadProgress uploadProgress, const std::string& dataMime,
                              const std::string& dirSuffix, const CheckProviders& checkProviders,
                              const std::optional<std::vector<UploaderType>>& uploaderTypes);
    static void UploadUserAvatar(const std::optional<Base::Bytes>& file, AvatarsCallBack callBack,
                                 V3UploadProgress uploadProgress, const std::optional<std::string>& dataMime,
                                 const CheckProviders& checkProviders);
    static void UploadSystemAvatar(const std::optional<std::string>& sysAvatar, AvatarsCallBack callBack,
                                   FileCheckType checkType, const CheckProviders& checkProviders,
                                   V3UploadProgress progress);
    static void UploadSystemAvatarAndFrame(const std::optional<std::string>& sysAvatar,
                                           const std::optional<std::string>& sysAvatarFrame, AvatarsCallBack callBack,
                                           FileCheckType checkType, const CheckProviders& checkProviders,
                                           V3UploadProgress progress);
    static void UploadSystemAvatarFrame(const std::optional<std::string>& sysAvatarFrame, AvatarsCallBack callBack,
                                        FileCheckType checkType, const CheckProviders& checkProviders,
                                        V3UploadProgress progress);
    /// Retired: each answers failure at once and sends nothing.
    static void UploadFile(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                           const std::string& fileName, V3UploadProgress uploadProgress, const std::string& dataMime,
                           const std::string& env, FileCheckType checkType, const std::string& dirPrefix,
                           const CheckProviders& checkProviders);
    static void UploadFile(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                           V3UploadProgress uploadProgress, const std::string& dataMime, const std::string& env,
                           FileCheckType checkType, const std::string& dirPrefix, const CheckProviders& checkProviders);
    static void UploadFilePath(const std::string& filePath, V3UploadCallBack callBack, V3UploadProgress uploadProgress,
                               const std::string& dataMime, const std::string& env, FileCheckType checkType,
                               const std::string& dirPrefix, const CheckProviders& checkProviders);

    /// The avatar upload of the profile flow. It refreshes the cached avatar of the character that was current when it
    /// started.
    static void UploadAvatar(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                             V3UploadProgress uploadProgress, const std::string& dataMime, FileCheckType checkType,
                             CheckProviders checkProviders);

    [[nodiscard]] static std::string ConvertCheckProviders(const CheckProviders& list);
    [[nodiscard]] static std::string ConvertUploaderType(const std::optional<std::vector<UploaderType>>& list);
    [[nodiscard]] static std::string CheckTypeName(FileCheckType type);
    /// "image.jpeg" for a JPEG type, else "image.png".
    [[nodiscard]] static std::string ImageFileName(const std::string& dataMime);

    // Downloads. Each answers once, on the main thread.
    static void DownloadFile(const std::string& url, DownloadCallBack callBack, V3DownloadProgress downloadProgress);
    static void DownloadImage(const std::string& url, DownloadCallBack callback);
    /// Moves an image URL onto the fast CDN, keeping its path and query; unchanged when that cannot be done.
    [[nodiscard]] static std::string ReplaceImageUrlHost(const std::string& imageUrl);
    /// From the cache while it is fresh, else from the CDN; calls for one character during a download share it. A
    /// blank id means the current character.
    static void DownloadAvatar(const std::string& characterId, int32_t region, AvatarCallBack callBack);

    /// True for Base64 text of less than 1 MiB.
    [[nodiscard]] static bool CheckImageSize(const std::optional<std::string>& base64String);
    [[nodiscard]] static std::string GetHttpHeaderValue(const std::optional<Base::ValueMap>& headers,
                                                        const std::string& key);
    /// Last-Modified plus max-age, in Unix seconds; `def` when either is missing or unreadable.
    [[nodiscard]] static int64_t ParseExpireTimeFromHeader(const std::optional<Base::ValueMap>& headers, int64_t def);
    /// The avatar URL's time value: the start of the current bucket of hours, so a bucket asks for one URL.
    [[nodiscard]] static int64_t GetRandomTimeStamp();

    // The avatar cache. A character id that is blank or no plain file name has no cache file.
    [[nodiscard]] static std::optional<std::string> FetchAvatarCacheFilePath(const std::string& characterId,
                                                                             const Avatar* avatar = nullptr);
    static bool CacheAvatar(const std::string& characterId, const AvatarPtr& avatar);
    static bool RemoveCacheAvatar(const std::string& characterId);
    [[nodiscard]] static AvatarPtr LoadCachedAvatar(const std::string& characterId);
    /// Writes the cached avatar back when `onUpdate` reports a change. False for bad arguments only.
    static bool UpdateAvatarCache(const std::string& characterId, const std::function<bool(Avatar&)>& onUpdate);

    /// Where the cache files lie; set on first use.
    [[nodiscard]] static const std::string& AvatarCacheFolder();
    /// Calls waiting for avatars, by character; for tests.
    [[nodiscard]] static size_t DownloadsInFlight();

private:
    friend class Base::Immortal<SDKFileServer>;
    SDKFileServer();

    static void FinalizeAvatarDownload(const std::string& characterId, int32_t region, const std::string& fileUrl,
                                       const NyxHttpResponse* response, const std::string& avatarId,
                                       const std::string& avatarFrameId);
    static bool TryServeCachedAvatarResult(const std::string& characterId);
    static void NotifyAvatarCallbacks(const std::string& characterId, bool success, int32_t code,
                                      const std::string& message, const AvatarPtr& avatar);

    std::string m_OldAvatarCachePath;
    std::string m_AvatarCachePath;
    std::string m_AvatarCacheFolderName;
    /// Main thread only.
    std::map<std::string, std::vector<AvatarCallBack>> m_DownloadingAvatar;
};

} // namespace NYX
