#include "sdk/core/storage/SdkUserTable.h"

#include "base/codec/Encoding.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/core/TargetStrings.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/runtime/RunState.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace NYX {
namespace {

using Engine::KeyStore;
using User = SDKAuthChannelUserInfo;

constexpr const char* RootName = "root";
constexpr const char* ItemName = "info";
constexpr const char* XmlLoginType = "login_type";
constexpr const char* XmlLoginTimeStamp = "login_timestamp";
constexpr const char* XmlToken = "token";
constexpr const char* XmlUserId = "user_id";
constexpr std::pair<const char*, std::string User::*> ProfileTexts[] = {
    {"email", &User::Email},        {"avatar_url", &User::AvatarURL}, {"extra", &User::JsonString},
    {"user_name", &User::UserName}, {"first_name", &User::FirstName}, {"last_name", &User::LastName}};

/// A write that the disk refuses is held, read in the file's stead and tried again until it lands.
void Save(const pugi::xml_document& table) {
    std::ostringstream text;
    table.save(text, "  ");
    std::string why;
    if (!Engine::KeptWrites::WriteOrHold(SdkUserTable::SdkUserTablePath(), text.view(), &why)) {
        NYX_WARNING("SdkUserTable waits for the disk, and is written once it can be: {0}", why);
    }
}

/// The table, or the write of it that waits for the disk; nothing when there is neither. A folder (or anything but a
/// file) in its place is set aside and a new, empty table made, so that later sign-ins are still recorded; while a
/// write of the table waits for the disk, that write is the table, and it sets the folder aside itself as it lands.
/// Throws FormatException for a damaged table and IOException for one that cannot be read.
std::optional<pugi::xml_document> Load() {
    const std::string path = SdkUserTable::SdkUserTablePath();
    if (!Base::KeptFile::IsHeld(path) && Base::KeptFile::SetAsideUnlessFile(path)) {
        NYX_LOG("SdkUserTable: what stood in its place is set aside, and a new table made");
        pugi::xml_document fresh;
        fresh.append_child(RootName);
        Save(fresh);
    }
    const std::optional<Base::Bytes> bytes = Base::KeptFile::Read(path);
    if (!bytes) {
        return std::nullopt;
    }
    std::optional<pugi::xml_document> table(std::in_place);
    if (const pugi::xml_parse_result result = table->load_buffer(bytes->data(), bytes->size()); !result) {
        throw Base::FormatException(std::string("The user table is damaged: ") + result.description());
    }
    return table;
}

/// The table, which must be there.
pugi::xml_document LoadExisting() {
    std::optional<pugi::xml_document> table = Load();
    if (!table) {
        throw Base::FileNotFoundException("There is no user table: " + SdkUserTable::SdkUserTablePath());
    }
    return std::move(*table);
}

std::string Decode(std::string_view base64) {
    return std::string(Base::AsText(Base::FromBase64(base64)));
}

std::string Reveal(std::string_view stored) {
    return KeyStore::IsProtected(stored) ? KeyStore::Unprotect(stored).value_or("") : std::string(stored);
}

/// Some channels put the token into the avatar's address, escaped or not, and their raw answer may hold further ones.
/// A text that merely looks protected must read back too.
bool NeedsProtection(const std::string& text, const std::string& token) {
    return (!token.empty() && Base::Contains(text, token)) || MaskSecrets(text) != text || KeyStore::IsProtected(text);
}

User ReadEntry(pugi::xml_node entry) {
    User user;
    user.LoginType = Base::Parse<int32_t>(entry.attribute(XmlLoginType).value());
    user.LoginTimeStamp = Base::Parse<int64_t>(entry.attribute(XmlLoginTimeStamp).value());
    // Older tables hold the token as plain Base64.
    const std::string_view token = entry.attribute(XmlToken).value();
    user.Token = KeyStore::IsProtected(token) ? Reveal(token) : Decode(token);
    user.UserId = Decode(entry.attribute(XmlUserId).value());
    for (const auto& [name, field] : ProfileTexts) {
        user.*field = Reveal(entry.attribute(name).value());
    }
    return user;
}

bool IsSameAccount(const User& a, const User& b) {
    return a.LoginType == b.LoginType && a.UserId == b.UserId;
}

pugi::xml_node FindEntry(const pugi::xml_document& table, const User& user) {
    return table.child(RootName).find_child([&](pugi::xml_node entry) {
        return entry.type() == pugi::node_element && IsSameAccount(ReadEntry(entry), user);
    });
}

} // namespace

SdkUserTable::SdkUserTable() {
    // A table that a crash or a failing card damaged, or that cannot be read, would refuse every later sign-in and keep
    // failing the automatic login: it is set aside, as it was, and a new one serves.
    try {
        if (const std::optional<pugi::xml_document> table = Load()) {
            if (!table->child(RootName)) {
                throw Base::FormatException("The user table has no root element.");
            }
            for (const pugi::xml_node entry : table->child(RootName)) {
                if (entry.type() == pugi::node_element) {
                    (void)ReadEntry(entry);
                }
            }
            return;
        }
    } catch (const std::exception& error) {
        NYX_LOG("SdkUserTable is damaged and set aside: {0}", error.what());
        try {
            Base::KeptFile::SetAside(SdkUserTablePath());
        } catch (const Base::IOException& failure) {
            NYX_WARNING("SdkUserTable cannot be set aside: {0}", failure.Message());
        }
    }
    NYX_LOG("Create SdkUserTable");
    pugi::xml_document table;
    table.append_child(RootName);
    Save(table);
}

const SdkUserTable& SdkUserTable::Ins() {
    // Made afresh with a new run, in that run's folder.
    static RunState<SdkUserTable> s_Table;
    return *s_Table;
}

std::string SdkUserTable::SdkUserTablePath() {
    return Engine::Application::PersistentDataPath() + "/" + CommonUtil::GenerateTargetString() + "_USER_TABLE.xml";
}

void SdkUserTable::UpdateInfo(const User* channelUserInfo) const {
    const auto users = GetInfo();
    if (!users) {
        NYX_LOG("UpdateInfo...NYX_USER_TABLE.xml doesn't exist");
    } else if (!channelUserInfo) {
        NYX_LOG("null authUserInfo");
    } else if (std::ranges::any_of(*users, [&](const User& user) { return IsSameAccount(user, *channelUserInfo); })) {
        ModifyInfo(*channelUserInfo);
    } else {
        AddInfo(*channelUserInfo);
    }
}

std::optional<std::vector<User>> SdkUserTable::GetInfo() const {
    const std::optional<pugi::xml_document> table = Load();
    if (!table) {
        return std::nullopt;
    }
    std::vector<User> users;
    for (const pugi::xml_node entry : table->child(RootName)) {
        if (entry.type() == pugi::node_element) {
            users.push_back(ReadEntry(entry));
        }
    }
    std::ranges::sort(users, std::greater(), &User::LoginTimeStamp);
    return users;
}

std::optional<User> SdkUserTable::GetLastInfo() const {
    try {
        const auto users = GetInfo();
        return users && !users->empty() ? std::optional(users->front()) : std::nullopt;
    } catch (const std::exception& error) {
        NYX_WARNING("SdkUserTable cannot be read, and names no last sign-in: {0}", error.what());
        return std::nullopt;
    }
}

void SdkUserTable::AddInfo(const User& channelUserInfo) const {
    NYX_LOG("SdkUserTable.AddInfo");
    const pugi::xml_document table = LoadExisting();
    pugi::xml_node root = table.child(RootName);
    if (!root) {
        throw Base::FormatException("The user table has no root element.");
    }
    SetAuthElement(root.append_child(ItemName), channelUserInfo);
    Save(table);
}

void SdkUserTable::ModifyInfo(const User& channelUserInfo) const {
    NYX_LOG("SdkUserTable.ModifyInfo");
    const pugi::xml_document table = LoadExisting();
    if (const pugi::xml_node entry = FindEntry(table, channelUserInfo)) {
        SetAuthElement(entry, channelUserInfo);
    }
    Save(table);
}

void SdkUserTable::DeleteInfo(const User& channelUserInfo) const {
    const std::optional<pugi::xml_document> table = Load();
    if (!table) {
        NYX_LOG("DeleteInfo...NYX_USER_TABLE.xml doesn't exist");
        return;
    }
    table->child(RootName).remove_child(FindEntry(*table, channelUserInfo));
    Save(*table);
}

void SdkUserTable::SetAuthElement(pugi::xml_node newElement, const User& user) {
    if (!user.Token || !user.UserId) {
        throw Base::ArgumentNullException("A channel user needs a token and a user id.");
    }
    const auto set = [&](const char* name, const std::string& value) {
        pugi::xml_attribute attribute = newElement.attribute(name);
        (attribute ? attribute : newElement.append_attribute(name)).set_value(value.c_str());
    };
    set(XmlLoginType, std::to_string(user.LoginType));
    set(XmlLoginTimeStamp, std::to_string(user.LoginTimeStamp));
    set(XmlToken, KeyStore::Protect(*user.Token));
    set(XmlUserId, Base::ToBase64(Base::AsBytes(*user.UserId)));
    for (const auto& [name, field] : ProfileTexts) {
        const std::string& text = user.*field;
        set(name, NeedsProtection(text, *user.Token) ? KeyStore::Protect(text) : text);
    }
}

} // namespace NYX
