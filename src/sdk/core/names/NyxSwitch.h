#pragma once

#include "base/Value.h"

#include <string_view>
#include <vector>

namespace NYX {

struct UploadLogCacheData;

/// The server's feature switches. The first table that arrives holds for the rest of the process.
class NyxSwitch {
public:
    static constexpr const char* Tag = "NyxSwitch";

    static constexpr const char* Key_TranslationErrror = "enable_translation_error";
    static constexpr const char* Key_HotUpdate = "enable_hotupdate";
    static constexpr const char* Key_ChatSessionDisableRead = "disable_read_sessionList";
    static constexpr const char* Key_DisableUploadFailLog = "disable_upload_fail_log";
    static constexpr const char* Key_UploadAvatarLog = "upload_avatar_failed_log";
    static constexpr const char* Key_PayVerifyDedup = "enable_pay_verify_dedup";
    static constexpr const char* Key_GplayAccountSyncResolveDisabled = "disable_gplay_account_sync_resolve";

    /// Takes the table and applies its log switches, unless it is null or not the first. Main thread.
    static void UpdateSwitchFromServer(const Base::ValueMap* table);
    /// On for JSON true and the text "true" in any case. Any thread.
    [[nodiscard]] static bool GetSwitch(std::string_view key, bool defaultValue = false);
    /// Whether the table names the switch. GetSwitch logs every query for one that it does not. Any thread.
    [[nodiscard]] static bool HasSwitch(std::string_view key);

    /// A switch's value as GetSwitch reads it: on for JSON true and the text "true" in any case, the default for null.
    [[nodiscard]] static bool ReadSwitch(const Base::Value& value, bool defaultValue);
    /// The log files that the table's "enable_upload_logcache" asks for: a JSON text whose "data" lists them. Throws
    /// FormatException for a request that is no object or has a member that is no scalar.
    [[nodiscard]] static std::vector<UploadLogCacheData> ReadUploadRequests(const Base::Value& text);
};

} // namespace NYX
