#pragma once

#include "base/Immortal.h"
#include "sdk/services/mail/MailCacheManager.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace NYX {

/// The mails whose box the server may hold otherwise than the box table on disk: all of them are in the moving
/// list's file, read back once for each character.
struct MailMoves {
    /// Asked for and not yet answered.
    std::multiset<int64_t> InFlight;
    /// Of an unknown outcome: cut by a stop, or answered by a failure.
    std::set<int64_t> Unresolved;
    /// Moved in the table, whose writes may still wait in the save queue.
    std::set<int64_t> Settling;
    /// The file on disk did not read; it is replaced once the briefs have come.
    bool Damaged = false;
};

/// The mail cache's index in memory, which only the mail engine's thread touches.
struct MailCacheState {
    std::unordered_map<int64_t, MailDataPtr> MailDataCache;
    std::optional<BoxMailTable> BoxMailIDList;
    std::vector<int64_t> MailIDList;
    int64_t BiggestMailId = 0;
    std::function<void(const std::vector<int64_t>&)> BriefRequester;
    /// The boxes whose lists hold each mail id, so that lookups by id need not walk the table, which a start-up with
    /// many mails would do once for every mail.
    std::unordered_map<int64_t, std::vector<int32_t>> BoxesOfMail;

    std::optional<MailMoves> MovingMails;

    void DropIndex() {
        MailDataCache.clear();
        BoxMailIDList.reset();
        BoxesOfMail.clear();
    }

    void Indexed(int64_t mailId, int32_t boxId) {
        std::vector<int32_t>& boxes = BoxesOfMail[mailId];
        if (std::find(boxes.begin(), boxes.end(), boxId) == boxes.end()) {
            boxes.push_back(boxId);
        }
    }
    void Unindexed(int64_t mailId, int32_t boxId) {
        const auto found = BoxesOfMail.find(mailId);
        if (found == BoxesOfMail.end()) {
            return;
        }
        std::erase(found->second, boxId);
        if (found->second.empty()) {
            BoxesOfMail.erase(found);
        }
    }
    void Reindex() {
        BoxesOfMail.clear();
        for (const auto& [boxId, entries] : *BoxMailIDList) {
            for (const BoxMailEntry& entry : entries) {
                Indexed(entry.mailId, boxId);
            }
        }
    }

    [[nodiscard]] static MailCacheState& Get() {
        static Base::Immortal<MailCacheState> s_State;
        return *s_State;
    }
};

} // namespace NYX
