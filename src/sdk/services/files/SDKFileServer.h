#pragma once

#include "base/Bytes.h"
#include "base/Immortal.h"
#include "base/Value.h"
#include "platform/engine/Ref.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/core/http/NyxHttpResponse.h"
#include "sdk/core/names/Names.h"
#include "sdk/services/files/Avatar.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class Texture;
}

namespace NYX {

namespace ProfileUpload {
class UserProfileConfig;
struct ProfileFileConfig;
} // namespace ProfileUpload

/// The stage of the profile-picture flow that the game is told of.
enum class SDKFileProfileStatus : int32_t {
    LOCAL_SUCCESS = 1,
    CANCEL = 2,
    ERROR = 3,
    ERROR_COMPRESS = 4,
    UPLOAD_SUCCESS = 5,
    UPLOAD_ERROR = 6,
    IMAGE_TOO_LARGE = 7,
    AUDIT_FAILED = 8,
};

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
    enum class CompressType { NoCompress = 0, Compress = 1 };
    enum class FileUploadType { NoUpload = 0, Upload = 1 };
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
    using GetProfileUploadCallBack =
        std::function<void(SDKFileProfileStatus status, const std::string& message, const std::string& data)>;
    using ProfileUploadProgress = std::function<void(int64_t uploaded, int64_t length)>;
    using SaveImageToGalleryCallback = std::function<void(bool success, const std::string& message)>;
    using GetImageCallback = std::function<void(const std::string& imageBase64String)>;
    using IOSFileserverCallback =
        std::function<void(int32_t code, const std::string& message, const std::string& data)>;
    using UploadImageCallBack = std::function<void(bool success, const std::optional<std::string>& message,
                                                   const std::optional<std::string>& content)>;
    using ProfileConfigPtr = std::shared_ptr<ProfileUpload::UserProfileConfig>;
    using ProfileFileConfigPtr = std::shared_ptr<ProfileUpload::ProfileFileConfig>;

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

    // The profile picture: the player picks and crops a picture with the device's picker, which is then uploaded as
    // the character's avatar; every stage reaches the one status callback of the last flow started, on the main
    // thread. Errors found before the picker opens answer on the caller's thread.
    static void SelectUserProfile(ProfileConfigPtr userProfileConfig, GetProfileUploadCallBack callBack,
                                  ProfileUploadProgress profileUploadProgress);
    static void SelectUserAvatar(ProfileConfigPtr userProfileConfig, GetProfileUploadCallBack callBack,
                                 ProfileUploadProgress profileUploadProgress) {
        SelectUserProfile(std::move(userProfileConfig), std::move(callBack), std::move(profileUploadProgress));
    }
    void GetUserProfile(ProfileConfigPtr userProfileConfig, GetProfileUploadCallBack callBack,
                        ProfileUploadProgress profileUploadProgress) {
        SelectUserProfile(std::move(userProfileConfig), std::move(callBack), std::move(profileUploadProgress));
    }
    /// The picker's answer on the iOS side; a picked picture is uploaded when the settings ask for it.
    static void IOS_Native_Callback(int32_t code, const std::optional<std::string>& message,
                                    const std::optional<std::string>& data);
    /// Uploads the picture file at that local path as the avatar of the running flow.
    static void SendImage2Server(const std::optional<std::string>& uri);

    // The stages, each told to the running flow's callback when there is one.
    static void InvokeUserProfileErrorCallback(const std::optional<std::string>& errorMessage);
    static void InvokeUserProfileCancelCallback(const std::optional<std::string>& cancelMessage);
    static void InvokeUserProfileImageTooLargeCallback(const std::optional<std::string>& errorMessage);
    static void InvokeUserProfileLocalSuccessCallback(const std::optional<std::string>& successInfo,
                                                      const std::optional<std::string>& localUri);
    static void InvokeUserProfileUploadErrorCallback(const std::optional<std::string>& errorMessage,
                                                     SDKFileProfileStatus status);
    static void InvokeUserProfileUploadSuccessCallback(const std::optional<std::string>& successInfo,
                                                       const std::optional<std::string>& data);
    static void InvokeProfileUploadProgressCallback(int64_t uploaded, int64_t length);
    void CallBackUserProfileError(const std::optional<std::string>& m) { InvokeUserProfileErrorCallback(m); }
    void CallBackUserProfileCancel(const std::optional<std::string>& m) { InvokeUserProfileCancelCallback(m); }
    void CallBackUserProfileLocalSuccess(const std::optional<std::string>& info,
                                         const std::optional<std::string>& uri) {
        InvokeUserProfileLocalSuccessCallback(info, uri);
    }
    void CallBackUserProfileUploadSuccess(const std::optional<std::string>& info,
                                          const std::optional<std::string>& data) {
        InvokeUserProfileUploadSuccessCallback(info, data);
    }
    void CallBackProfileUploadProgress(int64_t uploaded, int64_t length) {
        InvokeProfileUploadProgressCallback(uploaded, length);
    }

    /// Opens the device album, which hands the picked picture to the game's receiver of those names.
    static void InvokeAndroidAlbum(const std::string& objectName, const std::string& methodName);
    static void InvokeAndroidAlbumWithoutCompress(const std::string& objectName, const std::string& methodName);
    void OriginAndroidAlbum(const std::string& objectName, const std::string& methodName) {
        InvokeAndroidAlbum(objectName, methodName);
    }
    void OriginAndroidAlbumWithoutCompress(const std::string& objectName, const std::string& methodName) {
        InvokeAndroidAlbumWithoutCompress(objectName, methodName);
    }
    /// Keeps the callback; nothing calls it.
    void OriginImageSelectView(GetImageCallback callBack);

    /// Saves a picture into the device gallery through a file in the temporary folder. Each save hears its own
    /// answer, on the main thread; a refusal answers at once. A file name that is not one plain name is refused; none
    /// gives "Image_<local time>.png".
    static void SaveImageToGallery(const std::optional<Base::Bytes>& imageData,
                                   const std::optional<std::string>& filename, SaveImageToGalleryCallback callback);
    static void SaveImagePathToGallery(const std::optional<std::string>& imagePath,
                                       const std::optional<std::string>& filename, SaveImageToGalleryCallback callback);
    /// Main thread: the texture is encoded as PNG.
    static void SaveTextureToGallery(const Engine::Ref<Engine::Texture>& tex,
                                     const std::optional<std::string>& filename, SaveImageToGalleryCallback callback);

    /// Retired: each answers failure at once and sends nothing.
    static void UploadImage(const std::optional<std::string>& imageBase64String, FileCheckType checkType,
                            const std::string& env, const std::string& dataMime, const std::string& mfileName,
                            UploadImageCallBack callback, const std::string& dirPrefix);
    static void UploadProfile(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                              V3UploadProgress uploadProgress, const std::string& dataMime, FileCheckType checkType,
                              const CheckProviders& checkProviders, const std::string& customDir);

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
    /// An unchanged file gives the record it gave before: treat a served avatar as read-only.
    [[nodiscard]] static AvatarPtr LoadCachedAvatar(const std::string& characterId);
    /// Writes the cached avatar back when `onUpdate` reports a change. False for bad arguments only.
    static bool UpdateAvatarCache(const std::string& characterId, const std::function<bool(Avatar&)>& onUpdate);

    /// Where the cache files lie; set on first use.
    [[nodiscard]] static const std::string& AvatarCacheFolder();

private:
    friend class Base::Immortal<SDKFileServer>;
    SDKFileServer();

    static void FinalizeAvatarDownload(const std::string& characterId, int32_t region, const std::string& fileUrl,
                                       const NyxHttpResponse* response, const std::string& avatarId,
                                       const std::string& avatarFrameId);
    static bool TryServeCachedAvatarResult(const std::string& characterId);
    static void NotifyAvatarCallbacks(const std::string& characterId, bool success, int32_t code,
                                      const std::string& message, const AvatarPtr& avatar);

    /// What tells one version of a cache file from another: a write replaces the file, so its inode changes too.
    struct FileStamp {
        uint64_t Device = 0;
        uint64_t Inode = 0;
        int64_t Size = 0;
        int64_t ModifiedNanoseconds = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    /// A cache file as last read or written here.
    struct LoadedAvatar {
        AvatarPtr Avatar;
        FileStamp Stamp;
        uint64_t LastUse = 0;
    };
    static constexpr size_t LoadedAvatarLimit = 256;

    /// The path of a character's cache file in a buffer that is reused, so a hit builds no text; false when the id has
    /// no cache file.
    static bool CacheFilePathInto(const std::string& characterId, std::string& path);
    static std::optional<FileStamp> StampOf(const std::string& path);
    static void RememberLoaded(const std::string& characterId, const std::string& path, AvatarPtr avatar);
    static void ForgetLoaded(const std::string& characterId);

    std::string m_OldAvatarCachePath;
    std::string m_AvatarCachePath;
    std::string m_AvatarCacheFolderName;
    /// Main thread only: the decoded cache files, so that reading an unchanged file again costs a look at its stamp.
    std::map<std::string, LoadedAvatar, std::less<>> m_LoadedAvatars;
    uint64_t m_LoadCount = 0;
    std::string m_PathBuffer;
};

} // namespace NYX
