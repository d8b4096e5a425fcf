#pragma once

#include "base/Bytes.h"
#include "base/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace NYX {

/// One character's avatar as the CDN serves it, or as an upload left it. Shared: the cache, the waiting callbacks and
/// the game hold the same record.
struct Avatar {
    static constexpr int32_t HttpSucceed = 200;
    int32_t HttpNotFound = 404;
    /// The HTTP status of the download; 200 after an upload refreshed the cache.
    int32_t code = 0;
    std::optional<std::string> url;
    /// Empty when none; nothing only when an upload cleared it.
    std::optional<std::string> avatarId;
    std::optional<std::string> avatarFrameId;
    std::optional<Base::Bytes> data;
    /// Unix seconds after which the cached avatar is no longer served.
    int64_t CacheExpiryTimeSec = 0;
    int32_t Region = 0;

    /// Each answers whether it changed the record. Without `enableSetNull` nothing leaves the id as it is.
    bool SetAvatarId(const std::optional<std::string>& sysAvatarId, bool enableSetNull);
    bool SetAvatarFrameId(const std::optional<std::string>& sysAvatarFrameId, bool enableSetNull);
    bool SetCustomImageData(std::optional<Base::Bytes> customData);
    Avatar& UpdateCode(int32_t newCode) {
        code = newCode;
        return *this;
    }
    /// Found, forbidden and missing avatars are all worth keeping.
    [[nodiscard]] bool IsCanCache() const noexcept { return code == 200 || code == 403 || code == 404; }
    [[nodiscard]] std::string ToString() const;
};
using AvatarPtr = std::shared_ptr<Avatar>;

/// The avatars of an upload reply by region text: "cn" for the mainland, "en" overseas.
class Avatars {
public:
    std::map<std::string, AvatarPtr> Entries;

    [[nodiscard]] AvatarPtr GetCnAvatar() const { return GetAvatar("cn"); }
    [[nodiscard]] AvatarPtr GetEnAvatar() const { return GetAvatar("en"); }
    [[nodiscard]] AvatarPtr GetAvatar(const std::string& region) const;
    /// 0 is overseas, anything else the mainland.
    [[nodiscard]] AvatarPtr GetAvatar(int32_t region) const { return region == 0 ? GetEnAvatar() : GetCnAvatar(); }
    /// Reads the member `dictKey` of the dictionary, or the dictionary itself for a blank key. Nothing when that is no
    /// dictionary.
    [[nodiscard]] static std::shared_ptr<Avatars> CreateFromDict(const std::optional<Base::ValueMap>& dictionary,
                                                                 const std::string& dictKey);
    [[nodiscard]] std::string ToJson() const;
};
using AvatarsPtr = std::shared_ptr<Avatars>;

/// Writes and reads the avatar cache files: little-endian fields, no header. Main thread: one read buffer serves every
/// read, grown to the largest file, so a cache hit costs no buffer of its own.
class AvatarIOManager {
public:
    [[nodiscard]] static AvatarIOManager& Instance();

    /// Logs a failure; the file is then the old one or none.
    void WriteAvatarToFile(const Avatar& avatar, const std::string& filePath);
    /// Nothing for a missing, short or damaged file.
    [[nodiscard]] AvatarPtr ReadAvatarFromFile(const std::string& filePath);
    /// The encoded file, for the writer and for tests of the format.
    [[nodiscard]] static Base::Bytes Encode(const Avatar& avatar);

private:
    Base::Bytes m_Buffer = Base::Bytes(51200);
};

} // namespace NYX
