/*
 * Keeps a player's wish not to see a message again, as a time for the daily kind and as a flag for
 * the lasting kind. The setters and checks build their preference keys with the same two format
 * functions, so a changed format would lose the stored choices.
 */
#include "ui/messages/LDayRemainCheck.h"

#include "app/session/GameAppBase.h"
#include "base/Exception.h"
#include "base/text/Format.h"
#include "config/format/Timestamps.h"
#include "platform/engine/Preferences.h"

namespace Logic {

using Engine::Preferences;

namespace {

constexpr std::string_view NotSilenced = "0";

/// A text that is no time counts as never silenced.
Base::DateTime DateOf(std::string_view timestamp) {
    try {
        return KVN::Common::ConvertUnixTimeStampToDateTime(timestamp).Date();
    } catch (const Base::Exception&) {
        return KVN::Common::UTC_1970();
    }
}

std::string Now() {
    return std::to_string(KVN::Common::GetLocalTimestamp());
}

} // namespace

void LDayRemainCheck::SetRemindKey(std::string_view remainKey, bool flag) {
    Preferences::SetString(FormatRemindKey(remainKey), flag ? Now() : NotSilenced);
}

void LDayRemainCheck::RemoveRemindKey(std::string_view key) {
    Preferences::DeleteKey(FormatRemindKey(key));
}

bool LDayRemainCheck::CheckShowByRemainKey(std::string_view remainKey) {
    // Only the dates are compared, so a key silenced at 23:50 shows again at 00:10. A clock set
    // back keeps it silent, as today's date is then not later than the stored one.
    return remainKey.empty() || DateOf(Now()) > DateOf(Preferences::GetString(FormatRemindKey(remainKey), NotSilenced));
}

void LDayRemainCheck::SetOnceRemainKey(std::string_view remainKey, bool flag) {
    Preferences::SetInt(FormatOnceRemindKey(remainKey), flag ? 1 : 0);
}

bool LDayRemainCheck::CheckShowByOnceRemainKey(std::string_view remainKey) {
    return Preferences::GetInt(FormatOnceRemindKey(remainKey)) == 0;
}

std::string LDayRemainCheck::FormatRemindKey(std::string_view key) {
    return Base::Format("{0}^{1}", PlayerID(), key);
}

std::string LDayRemainCheck::FormatOnceRemindKey(std::string_view key) {
    return Base::Format("{0}_{1}_{2}", PlayerID(), ServerID(), key);
}

int64_t LDayRemainCheck::PlayerID() {
    const auto player = KVN::GameAppBase::PlayerInfo();
    // Choices stored before a player is known go under the ID 0 and are not found once the real ID
    // is there.
    return player ? player->PlayerID() : 0;
}

int32_t LDayRemainCheck::ServerID() {
    const auto player = KVN::GameAppBase::PlayerInfo();
    return player ? player->ServerID() : 0;
}

} // namespace Logic
