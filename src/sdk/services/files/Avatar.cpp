#include "sdk/services/files/Avatar.h"

#include "base/Immortal.h"
#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace NYX {
namespace {

bool SetId(std::optional<std::string>& id, const std::optional<std::string>& value, bool enableSetNull) {
    if (!value && !enableSetNull) {
        return false;
    }
    if (id.value_or(std::string()) == value.value_or(std::string())) {
        return false;
    }
    id = value;
    return true;
}

void PutInt32(Base::Bytes& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

void PutInt64(Base::Bytes& out, int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) {
        out.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

/// A count and the bytes; nothing and empty are both the count -1.
void PutBlock(Base::Bytes& out, Base::ByteView bytes) {
    if (bytes.empty()) {
        PutInt32(out, -1);
        return;
    }
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::length_error("field too long for the avatar file");
    }
    PutInt32(out, static_cast<int32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutString(Base::Bytes& out, const std::optional<std::string>& text) {
    const std::string_view view = text ? std::string_view(*text) : std::string_view();
    PutBlock(out, Base::ByteView(reinterpret_cast<const uint8_t*>(view.data()), view.size()));
}

constexpr size_t DigestLength = 16;

/// Reads the fields of one file; throws at the first that runs past the end.
class Reader {
public:
    explicit Reader(Base::ByteView bytes) : m_Bytes(bytes) {}

    int32_t Int32() { return static_cast<int32_t>(Take(4)); }
    int64_t Int64() { return static_cast<int64_t>(Take(8)); }
    /// Nothing for a negative count.
    std::optional<Base::ByteView> Block() {
        const int32_t count = Int32();
        if (count < 0) {
            return std::nullopt;
        }
        // The count is checked against what the file holds before anything is allocated for it.
        if (static_cast<size_t>(count) > m_Bytes.size() - m_Position) {
            throw std::out_of_range("avatar file ends inside a field");
        }
        const Base::ByteView block = m_Bytes.subspan(m_Position, static_cast<size_t>(count));
        m_Position += static_cast<size_t>(count);
        return block;
    }
    std::string String() {
        const std::optional<Base::ByteView> block = Block();
        return block ? std::string(reinterpret_cast<const char*>(block->data()), block->size()) : std::string();
    }
    [[nodiscard]] size_t Position() const noexcept { return m_Position; }

private:
    uint64_t Take(int size) {
        if (static_cast<size_t>(size) > m_Bytes.size() - m_Position) {
            throw std::out_of_range("avatar file ends inside a field");
        }
        uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            value |= static_cast<uint64_t>(m_Bytes[m_Position++]) << (8 * i);
        }
        return value;
    }

    Base::ByteView m_Bytes;
    size_t m_Position = 0;
};

} // namespace

bool Avatar::SetAvatarId(const std::optional<std::string>& sysAvatarId, bool enableSetNull) {
    return SetId(avatarId, sysAvatarId, enableSetNull);
}

bool Avatar::SetAvatarFrameId(const std::optional<std::string>& sysAvatarFrameId, bool enableSetNull) {
    return SetId(avatarFrameId, sysAvatarFrameId, enableSetNull);
}

bool Avatar::SetCustomImageData(std::optional<Base::Bytes> customData) {
    data = std::move(customData);
    return true;
}

std::string Avatar::ToString() const {
    return Base::Format(
        "Avatar: code = {0}, url = {1}, avatarId = {2}, avatarFrameId = {3}, dataLength={4}, CacheExpiryTimeSec = {5}, "
        "Region = {6}",
        code, url.value_or(std::string()), avatarId.value_or(std::string()), avatarFrameId.value_or(std::string()),
        data ? data->size() : 0, CacheExpiryTimeSec, Region);
}

AvatarPtr Avatars::GetAvatar(const std::string& region) const {
    if (Base::IsBlank(region)) {
        return nullptr;
    }
    const auto found = Entries.find(region);
    return found == Entries.end() ? nullptr : found->second;
}

std::shared_ptr<Avatars> Avatars::CreateFromDict(const std::optional<Base::ValueMap>& dictionary,
                                                 const std::string& dictKey) {
    std::optional<Base::ValueMap> members;
    if (dictionary) {
        if (Base::IsBlank(dictKey)) {
            members = dictionary;
        } else if (const Base::Value* found = dictionary->Find(dictKey); found && !found->IsNull()) {
            members = CommonUtil::Object2dict(*found);
        }
    }
    if (!members) {
        NYX_LOG("Fail create avatars from dict while dictionary invalid.dictKey=" + dictKey +
                " dic=" + (dictionary ? PlainJSON::Serialize(Base::Value(*dictionary)) : std::string()));
        return nullptr;
    }
    auto avatars = std::make_shared<Avatars>();
    for (const auto& [name, value] : *members) {
        const std::optional<Base::ValueMap> entry =
            value.IsMap() ? std::optional(value.AsMap())
                          : (value.IsText() ? CommonUtil::String2dict(value.AsText()) : std::nullopt);
        if (!entry) {
            continue;
        }
        auto avatar = std::make_shared<Avatar>();
        const Base::Value* code = entry->Find(std::string("code"));
        avatar->code = code && code->IsInt() && code->AsInt() >= std::numeric_limits<int32_t>::min() &&
                               code->AsInt() <= std::numeric_limits<int32_t>::max()
                           ? static_cast<int32_t>(code->AsInt())
                           : 0;
        if (const Base::Value* url = entry->Find(std::string("visit_url")); url && !url->IsNull()) {
            avatar->url = url->IsText() ? url->AsText() : Base::ToText(*url);
        }
        avatars->Entries.insert_or_assign(name, std::move(avatar));
    }
    return avatars;
}

std::string Avatars::ToJson() const {
    Base::ValueMap members;
    for (const auto& [region, avatar] : Entries) {
        Base::ValueMap entry;
        if (avatar) {
            entry.Set("code", avatar->code);
            entry.Set("url", avatar->url ? Base::Value(*avatar->url) : Base::Value());
        }
        members.Set(region, std::move(entry));
    }
    return PlainJSON::Serialize(Base::Value(std::move(members)));
}

AvatarIOManager& AvatarIOManager::Instance() {
    static Base::Immortal<AvatarIOManager> s_Instance;
    return *s_Instance;
}

Base::Bytes AvatarIOManager::Encode(const Avatar& avatar) {
    Base::Bytes out;
    out.reserve(64 + (avatar.data ? avatar.data->size() : 0));
    PutInt32(out, avatar.code);
    PutString(out, avatar.url);
    PutString(out, avatar.avatarId);
    PutString(out, avatar.avatarFrameId);
    PutBlock(out, avatar.data ? Base::ByteView(*avatar.data) : Base::ByteView());
    PutInt64(out, avatar.CacheExpiryTimeSec);
    PutInt32(out, avatar.Region);
    // The digest of what comes before, so that a picture that a failing disk changed is not shown. Files written
    // before it was added end at the region, and readers that know no digest stop there.
    const Base::Bytes digest = Base::Md5(out);
    out.insert(out.end(), digest.begin(), digest.end());
    return out;
}

void AvatarIOManager::WriteAvatarToFile(const Avatar& avatar, const std::string& filePath) {
    try {
        // Atomic, so a crash or a full disk leaves the old avatar or none, never half of one.
        Base::KeptFile::Write(filePath, Encode(avatar));
    } catch (const std::exception& error) {
        NYX_LOG("AvatarIOManager WriteAvatarToFile Exception: " + std::string(error.what()));
    }
}

AvatarPtr AvatarIOManager::ReadAvatarFromFile(const std::string& filePath) {
    try {
        std::FILE* file = std::fopen(filePath.c_str(), "rb");
        if (!file) {
            throw std::runtime_error("cannot open " + filePath);
        }
        size_t length = 0;
        for (;;) {
            if (length == m_Buffer.size()) {
                m_Buffer.resize(m_Buffer.size() * 2);
            }
            const size_t read = std::fread(m_Buffer.data() + length, 1, m_Buffer.size() - length, file);
            length += read;
            if (read == 0) {
                break;
            }
        }
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed) {
            throw std::runtime_error("cannot read " + filePath);
        }
        Reader reader(Base::ByteView(m_Buffer.data(), length));
        auto avatar = std::make_shared<Avatar>();
        avatar->code = reader.Int32();
        avatar->url = reader.String();
        avatar->avatarId = reader.String();
        avatar->avatarFrameId = reader.String();
        if (const std::optional<Base::ByteView> data = reader.Block()) {
            avatar->data.emplace(data->begin(), data->end());
        }
        avatar->CacheExpiryTimeSec = reader.Int64();
        avatar->Region = reader.Int32();
        const Base::ByteView bytes(m_Buffer.data(), length);
        const size_t fields = reader.Position();
        if (length != fields && (length - fields != DigestLength ||
                                 !std::ranges::equal(Base::Md5(bytes.first(fields)), bytes.subspan(fields)))) {
            throw std::runtime_error("the avatar file " + filePath + " is damaged");
        }
        return avatar;
    } catch (const std::exception& error) {
        NYX_LOG("AvatarIOManager ReadAvatarFromFile Exception: " + std::string(error.what()));
        return nullptr;
    }
}

} // namespace NYX
