#pragma once

#include "base/Renewable.h"
#include "sdk/core/records/AccountRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace NYX {

/// Every channel account that has signed in on this device, in an XML file with the tokens encrypted. An account is a
/// login type and a user id. A damaged file throws, and is left as it was; a table found damaged or unreadable when the
/// first call opens it, and a folder in its place at any call, is set aside as "<path>.damaged" and a new one made. A
/// write that the disk refuses is held, read in the file's stead and tried again until it lands. Main thread.
class SdkUserTable {
public:
    /// The first call creates the file when there is none.
    [[nodiscard]] static const SdkUserTable& Ins();
    [[nodiscard]] static std::string SdkUserTablePath();

    /// Records a sign-in, in the account's entry or a new one. The record needs a token and a user id.
    void UpdateInfo(const SDKAuthChannelUserInfo* channelUserInfo) const;
    void UpdateInfo(const SDKAuthChannelUserInfo& channelUserInfo) const { UpdateInfo(&channelUserInfo); }
    /// The latest sign-in first; nothing without the file. What the device's key no longer opens reads as empty.
    [[nodiscard]] std::optional<std::vector<SDKAuthChannelUserInfo>> GetInfo() const;
    /// Never throws: a table that cannot be read names no last sign-in, which is logged.
    [[nodiscard]] std::optional<SDKAuthChannelUserInfo> GetLastInfo() const;

    void AddInfo(const SDKAuthChannelUserInfo& channelUserInfo) const;
    void ModifyInfo(const SDKAuthChannelUserInfo& channelUserInfo) const;
    void DeleteInfo(const SDKAuthChannelUserInfo& channelUserInfo) const;
    static void SetAuthElement(pugi::xml_node newElement, const SDKAuthChannelUserInfo& channelUserInfo);

private:
    friend class Base::Renewable<SdkUserTable>;
    SdkUserTable();
};

} // namespace NYX
