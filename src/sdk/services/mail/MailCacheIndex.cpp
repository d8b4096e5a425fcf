/*
 * Keeps the mail index: a list of light entries for each box, a reverse map from mail to boxes,
 * the records held in memory, and the moves not yet settled on disk. All of it is shared through
 * one MailCacheState. Updates edit records and entries in memory and queue the mail files as they
 * go; SaveBoxMailIDList then sorts and queues the table at the end of the batch. Loading tries
 * memory, then the mail's file, and drops ids found in neither before asking for their briefs.
 * BeginMove and EndMove bracket a move, whose ids stay listed on disk until the queued writes are
 * done.
 */
#include "sdk/services/mail/MailCacheManager.h"

#include "base/Exception.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/services/mail/MailCacheState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>

namespace NYX {
namespace {

constexpr std::string_view Tag = "[MailCacheManager] ";

MailCacheState& State() {
    return MailCacheState::Get();
}

std::string MailFileName(int64_t mailId) {
    return "mail_" + std::to_string(mailId);
}

// Base is dereferenced unchecked, so callers test it first.
BoxMailEntry EntryOf(const MailData& mail) {
    return {mail.Base->MailId, mail.Base->CreateTime, mail.Base->Flags, mail.HasAttachment};
}

// A time that is no number sorts as the oldest, so that the order stays a strict one.
bool IsNewer(const BoxMailEntry& a, const BoxMailEntry& b) {
    // Compared raw, NaN would count as equal to both 5 and 3 although 5 sorts before 3, and the
    // sorting algorithms do not allow such an order.
    const auto key = [](double time) { return std::isnan(time) ? -std::numeric_limits<double>::infinity() : time; };
    return key(a.createTime) > key(b.createTime);
}

// Stable, so that mails of one time keep the order in which they came. Between saves mails are only appended, so
// the sorted front is merged with the sorted tail rather than the whole list sorted again.
void SortNewestFirst(std::vector<BoxMailEntry>& entries) {
    // Points at the first entry that breaks the order. For the times 9, 7, 4, 8, 5 that is 8: the
    // tail sorts to 8, 5 and the merge gives 9, 8, 7, 5, 4.
    const auto tail = std::is_sorted_until(entries.begin(), entries.end(), IsNewer);
    std::stable_sort(tail, entries.end(), IsNewer);
    std::inplace_merge(entries.begin(), tail, entries.end(), IsNewer);
}

// The box entry mirrors the mail's flags after a change.
void RefreshEntry(BoxMailTable& table, int32_t boxId, const MailData& mail) {
    if (std::vector<BoxMailEntry>* entries = table.Find(boxId)) {
        const auto entry = std::ranges::find(*entries, mail.Base->MailId, &BoxMailEntry::mailId);
        if (entry != entries->end()) {
            *entry = EntryOf(mail);
        }
    }
}

// Answers from the reverse map instead of scanning the box, so the table must have been loaded,
// and with it the map built, before the call.
bool Holds(int32_t boxId, int64_t mailId) {
    const auto found = State().BoxesOfMail.find(mailId);
    return found != State().BoxesOfMail.end() && std::ranges::find(found->second, boxId) != found->second.end();
}

// Takes the mail out of the list and out of the reverse map together; if only one changed, Holds
// and GetBoxID would disagree with the table.
void Erase(std::vector<BoxMailEntry>& entries, int32_t boxId, int64_t mailId) {
    std::erase_if(entries, [&](const BoxMailEntry& entry) { return entry.mailId == mailId; });
    State().Unindexed(mailId, boxId);
}

void DeleteMailFile(int64_t mailId, int32_t boxId) {
    MailCacheManager::DeleteCacheFile(MailCacheManager::GetMailCachingDataPath(MailFileName(mailId), boxId),
                                      "Fail to remove mail caching file");
}

// The ids of `from` that `other` lacks, in order.
std::vector<int64_t> Missing(const std::vector<int64_t>& from, const std::unordered_set<int64_t>& other) {
    std::vector<int64_t> result;
    for (const int64_t id : from) {
        if (!other.contains(id)) {
            result.push_back(id);
        }
    }
    return result;
}

} // namespace

// Reads the table on first use and builds the reverse map from it. A blank path or a file that
// yields nothing gives an empty table, so callers need no failure case. The returned reference is
// into the shared state and dies when UpdateBoxMailIDList resets the table.
BoxMailTable& MailCacheManager::LoadBoxMailIDList() {
    MailCacheState& state = State();
    if (!state.BoxMailIDList) {
        const std::string path = GetCachingDataPath(MailBoxCacheKey, true);
        std::optional<BoxMailTable> stored;
        if (!Base::IsBlank(path)) {
            stored = DeserializeObject<BoxMailTable>(path);
        }
        state.BoxMailIDList = stored ? std::move(*stored) : BoxMailTable();
        state.Reindex();
    }
    return *state.BoxMailIDList;
}

// Sorts every box before queueing the table. Additions go to the end of a box's list, so
// newest-first order, and with it the paging in GetMailIDListWith, holds only once this has run.
void MailCacheManager::SaveBoxMailIDList() {
    BoxMailTable& table = LoadBoxMailIDList();
    MailCacheState& state = State();
    for (auto& [boxId, entries] : table) {
        SortNewestFirst(entries);
        if (!entries.empty()) {
            // The candidate is the id of the box's newest entry after the sort. Taking the maximum
            // keeps the figure from falling when mails are removed.
            state.BiggestMailId = std::max(state.BiggestMailId, entries.front().mailId);
        }
    }
    Queue(GetCachingDataPath(MailBoxCacheKey, true), table);
}

// Throws the table in memory away and loads it anew, so entries changed since the last
// SaveBoxMailIDList are lost.
void MailCacheManager::UpdateBoxMailIDList() {
    State().BoxMailIDList.reset();
    (void)LoadBoxMailIDList();
}

// Empties the table, the reverse map and the table's file, but leaves the mail records and their
// own files alone.
void MailCacheManager::RemoveBoxMailIDList() {
    LoadBoxMailIDList().Clear();
    State().BoxesOfMail.clear();
    DeleteCacheFile(GetCachingDataPath(MailBoxCacheKey, true), "Fail to remove box mail id list caching file");
}

// Leaves an entry that the box already holds as it is, new flags included; RefreshEntry is what
// updates one. The table is not queued here, so the caller finishes with SaveBoxMailIDList.
void MailCacheManager::AddBoxMailID(int64_t mailId, int32_t boxId, double createTime, int32_t flags, int32_t hasAtt) {
    std::vector<BoxMailEntry>& entries = LoadBoxMailIDList()[boxId];
    if (!Holds(boxId, mailId)) {
        entries.push_back({mailId, createTime, flags, hasAtt});
        State().Indexed(mailId, boxId);
    }
}

void MailCacheManager::RemoveBoxMailID(int64_t mailId, int32_t boxId) {
    std::vector<BoxMailEntry>* entries = LoadBoxMailIDList().Find(boxId);
    if (!entries) {
        NYX_LOG(std::string(Tag) + "RemoveBoxMailID faild,boxId is null");
        return;
    }
    Erase(*entries, boxId, mailId);
}

bool MailCacheManager::CheckMailIDIsExistInCache(int64_t mailId, int32_t boxId) {
    (void)LoadBoxMailIDList();
    return Holds(boxId, mailId);
}

int32_t MailCacheManager::GetBoxID(int64_t mailId) {
    const BoxMailTable& table = LoadBoxMailIDList();
    const auto found = State().BoxesOfMail.find(mailId);
    if (found == State().BoxesOfMail.end()) {
        return BoxIdNotFound;
    }
    // The usual case needs no walk through the table. With several boxes the reverse map's own
    // order is not used: a mail held by boxes 3 and 1 answers 1 if the table lists 1 first.
    if (found->second.size() == 1) {
        return found->second.front();
    }
    // Held by several boxes: the first in the table's order answers.
    for (const auto& [boxId, entries] : table) {
        if (std::ranges::find(found->second, boxId) != found->second.end()) {
            return boxId;
        }
    }
    return BoxIdNotFound;
}

// Caches the record, enters it in its box and queues its file. The mail needs a Base, which
// supplies the entry's time and flags. The table itself is left for the caller to save, so that a
// batch queues it once.
void MailCacheManager::SaveMail(const MailDataPtr& mail) {
    if (!mail) {
        return;
    }
    const int64_t mailId = mail->MailId();
    const int32_t boxId = mail->BoxId();
    State().MailDataCache[mailId] = mail;
    AddBoxMailID(mailId, boxId, mail->Base->CreateTime, mail->Base->Flags, mail->HasAttachment);
    // The queued copy is this moment's mail: the record itself goes on changing in the engine's hands.
    Queue(GetMailCachingDataPath(MailFileName(mailId), boxId), *mail);
}

// Unlike SaveMail, does not touch the table: callers that changed the flags run RefreshEntry as
// well.
void MailCacheManager::UpdateMail(const MailDataPtr& mail) {
    if (!mail) {
        return;
    }
    const int64_t mailId = mail->MailId();
    const int32_t boxId = mail->BoxId();
    State().MailDataCache[mailId] = mail;
    Queue(GetMailCachingDataPath(MailFileName(mailId), boxId), *mail);
}

// Returns the mails it could find in the order asked, so the result can be shorter than the list
// of ids. A record in memory is returned without looking at the box; boxId matters for the file
// path and for cleaning up the ids that were not found.
std::vector<MailDataPtr> MailCacheManager::LoadMails(const std::vector<int64_t>& mailIDs, int32_t boxId) {
    MailCacheState& state = State();
    std::vector<MailDataPtr> result;
    std::vector<int64_t> missing;
    for (const int64_t id : mailIDs) {
        if (const auto found = state.MailDataCache.find(id); found != state.MailDataCache.end()) {
            result.push_back(found->second);
            continue;
        }
        const std::string path = GetMailCachingDataPath(MailFileName(id), boxId);
        std::optional<MailData> stored;
        if (!Base::IsBlank(path)) {
            stored = DeserializeObject<MailData>(path);
        }
        if (stored) {
            auto mail = std::make_shared<MailData>(std::move(*stored));
            state.MailDataCache.try_emplace(id, mail);
            result.push_back(std::move(mail));
        } else {
            missing.push_back(id);
        }
    }
    if (!missing.empty()) {
        const std::unordered_set<int64_t> gone(missing.begin(), missing.end());
        if (std::vector<BoxMailEntry>* entries = LoadBoxMailIDList().Find(boxId)) {
            // The set lets one pass over the box drop all the missing ids; the reverse map is then
            // corrected id by id.
            std::erase_if(*entries, [&](const BoxMailEntry& entry) { return gone.contains(entry.mailId); });
            for (const int64_t id : missing) {
                state.Unindexed(id, boxId);
            }
        }
        // Saving sorts the boxes again, so positions and iterators into a box's entries do not
        // outlast a call to LoadMails.
        SaveBoxMailIDList();
        if (state.BriefRequester) {
            state.BriefRequester(missing);
        }
    }
    return result;
}

// Returns one page of ids after the start id. With entries 40, 30, 20, 10, a start of 30 and a
// page of 5, first is 2 and count is min(2, 5), giving 20 and 10. A start of 10 gives first 4 and
// an empty page; an unknown start gives the first page.
std::vector<int64_t> MailCacheManager::GetMailIDListWith(int32_t boxId, int64_t startMailId, int32_t pageNumber) {
    const std::vector<BoxMailEntry>* entries = LoadBoxMailIDList().Find(boxId);
    if (!entries) {
        NYX_LOG("{0}GetMailIDListWith faild,boxId query mail null,boxId:{1}", Tag, boxId);
        return {};
    }
    // Must come before the cast to size_t below, which would turn -1 into a huge page.
    if (pageNumber <= 0) {
        return {};
    }
    const size_t n = entries->size();
    const auto start = std::ranges::find(*entries, startMailId, &BoxMailEntry::mailId);
    // From the entry after the start id, or from the first when no entry has it; never past the end.
    const size_t first = start == entries->end() ? 0 : static_cast<size_t>(start - entries->begin()) + 1;
    const size_t count = std::min(n - first, static_cast<size_t>(pageNumber));
    std::vector<int64_t> ids;
    ids.reserve(count);
    for (size_t i = first; i < first + count; ++i) {
        ids.push_back((*entries)[i].mailId);
    }
    return ids;
}

// Gives nullopt when the page holds no ids at all. An empty vector means something else: there
// were ids, but none of their mails could be loaded.
std::optional<std::vector<MailDataPtr>> MailCacheManager::LoadMails(int32_t boxId, int64_t startMailId,
                                                                    int32_t pageNumber) {
    const std::vector<int64_t> ids = GetMailIDListWith(boxId, startMailId, pageNumber);
    if (ids.empty()) {
        return std::nullopt;
    }
    return LoadMails(ids, boxId);
}

std::vector<MailDataPtr> MailCacheManager::LoadMailsPublic(const std::vector<int64_t>& mailIDs, int32_t boxId) {
    std::vector<int64_t> kept;
    for (const int64_t id : mailIDs) {
        // Without this filter an id from another box could be answered from memory, and an unknown
        // one would set off a request for its brief.
        if (CheckMailIDIsExistInCache(id, boxId)) {
            kept.push_back(id);
        }
    }
    return LoadMails(kept, boxId);
}

// Sorts items into groups by the box that GetBoxID reports, keeping their order within each group.
// Items whose mail is in no box are handed to the callback, if there is one, and left out.
// Repeated items stay repeated.
template <class Item>
Base::OrderedMap<int32_t, std::vector<Item>>
MailCacheManager::ParseSameBoxMailIds(const std::vector<Item>& items,
                                      const std::function<int64_t(const Item&)>& mailIdConvert,
                                      const std::function<void(int64_t)>& noneBoxFoundCallback) {
    Base::OrderedMap<int32_t, std::vector<Item>> grouped;
    if (items.empty()) {
        return grouped;
    }
    if (!mailIdConvert) {
        NYX_LOG("Can't parse same box mailIds while mailIdConvert is NULL.");
        return grouped;
    }
    for (const Item& item : items) {
        const int64_t mailId = mailIdConvert(item);
        const int32_t boxId = GetBoxID(mailId);
        if (boxId == BoxIdNotFound) {
            if (noneBoxFoundCallback) {
                noneBoxFoundCallback(mailId);
            }
            continue;
        }
        grouped[boxId].push_back(item);
    }
    return grouped;
}

// Applies one change to every mail of the groups. The records are shared pointers, so the change
// shows at once to everyone who holds them. The groups carry their own copies of the ids, which
// matters because LoadMails may drop entries from the table during the loop.
void MailCacheManager::UpdateGrouped(const Base::OrderedMap<int32_t, std::vector<int64_t>>& grouped,
                                     const std::function<void(MailData&)>& change) {
    if (grouped.empty()) {
        return;
    }
    for (const auto& [boxId, ids] : grouped) {
        for (const MailDataPtr& mail : LoadMails(ids, boxId)) {
            // Skipped before the change runs, because the changes passed in dereference Base
            // unchecked.
            if (!mail->Base) {
                continue;
            }
            if (change) {
                change(*mail);
            }
            // Must follow the change: it copies the new flags into the box entry, from which the
            // unread counts are taken.
            RefreshEntry(LoadBoxMailIDList(), boxId, *mail);
            UpdateMail(mail);
        }
    }
    SaveBoxMailIDList();
}

namespace {

// The returned function keeps only a view of the text, so the text must outlive it; the callers
// here pass string literals.
std::function<void(int64_t)> NotFoundLog(std::string_view text) {
    return [text](int64_t mailId) { NYX_LOG(std::string(text), Base::ValueList{mailId}); };
}

std::function<int64_t(const int64_t&)> SameId() {
    return [](const int64_t& id) { return id; };
}

} // namespace

void MailCacheManager::UpdateMailFlags(const std::vector<int64_t>& mailIds,
                                       const std::function<void(MailData&)>& change) {
    UpdateGrouped(
        ParseSameBoxMailIds<int64_t>(mailIds, SameId(), NotFoundLog("Update mail flag,Not found mailId's box.{0}")),
        change);
}

void MailCacheManager::UpdateIsShared(const std::vector<int64_t>& mailIds, bool isShared) {
    UpdateMailFlags(mailIds, [isShared](MailData& mail) { mail.Base->SetIsShared(isShared); });
}

void MailCacheManager::UpdateIsRead(const std::vector<int64_t>& mailIds, bool isRead) {
    UpdateGrouped(
        ParseSameBoxMailIds<int64_t>(mailIds, SameId(), NotFoundLog("UpdateIsRead,Not found mailId's box.{0}")),
        [isRead](MailData& mail) { mail.Base->SetIsRead(isRead); });
}

void MailCacheManager::UpdateGetAttachment(const std::vector<int64_t>& mailIds, bool getAttachment) {
    UpdateGrouped(
        ParseSameBoxMailIds<int64_t>(mailIds, SameId(), NotFoundLog("UpdateGetAttachment,Not found mailId's box.{0}")),
        [getAttachment](MailData& mail) { mail.Base->SetIsGetAttachment(getAttachment); });
}

// Does the work of UpdateGrouped in its own loop, because each mail takes the flags of its own
// notice instead of one common change.
void MailCacheManager::UpdateFlags(const std::vector<MailStatusChangeNotification>& notifications) {
    if (notifications.empty()) {
        return;
    }
    const auto grouped = ParseSameBoxMailIds<MailStatusChangeNotification>(
        notifications, [](const MailStatusChangeNotification& item) { return item.GetMailId(); },
        NotFoundLog("UpdateFlags,Not found mailId's box.{0}"));
    if (grouped.empty()) {
        return;
    }
    for (const auto& [boxId, items] : grouped) {
        std::vector<int64_t> ids;
        for (const MailStatusChangeNotification& item : items) {
            ids.push_back(item.GetMailId());
        }
        for (const MailDataPtr& mail : LoadMails(ids, boxId)) {
            if (!mail->Base) {
                continue;
            }
            // The first matching notice wins, so when one batch names a mail twice the later flags
            // are not applied.
            const auto notice = std::ranges::find(items, mail->Base->MailId, &MailStatusChangeNotification::nmid);
            if (notice == items.end()) {
                continue;
            }
            mail->Base->SetFlag(notice->GetFlags());
            RefreshEntry(LoadBoxMailIDList(), boxId, *mail);
            UpdateMail(mail);
        }
    }
    SaveBoxMailIDList();
}

// Moves mails to another box by loading them, removing them from the old one and saving them under
// the new one. Ids that are in no box are logged and skipped.
void MailCacheManager::MoveMail(const std::vector<int64_t>& mailIds, int32_t boxID, uint64_t resetExpireTime) {
    const auto grouped =
        ParseSameBoxMailIds<int64_t>(mailIds, SameId(), NotFoundLog("MoveMail,Not found mailId's box.{0}"));
    if (grouped.empty()) {
        return;
    }
    for (const auto& [boxId, ids] : grouped) {
        const std::vector<MailDataPtr> mails = LoadMails(ids, boxId);
        // Must come after the load, since it deletes the old files and cached records. The
        // pointers in mails keep the records alive for the saves below.
        RemoveMail(ids);
        for (const MailDataPtr& mail : mails) {
            if (!mail->Base) {
                continue;
            }
            // Set before SaveMail, which takes both the file path and the table entry from the
            // mail's BoxId.
            mail->Base->BoxId = boxID;
            mail->Base->ExpireAfter = static_cast<int64_t>(resetExpireTime);
            SaveMail(mail);
        }
    }
    SaveBoxMailIDList();
}

// Removes each mail's entry, cached record and file, then saves the table once. An id in no box is
// logged and skipped, so a repeated id does no harm.
void MailCacheManager::RemoveMail(const std::vector<int64_t>& mailIds) {
    if (mailIds.empty()) {
        return;
    }
    MailCacheState& state = State();
    for (const int64_t id : mailIds) {
        const int32_t boxId = GetBoxID(id);
        if (boxId == BoxIdNotFound) {
            NYX_LOG("{0}Failed remove mail,mailId: {1} is not found", Tag, id);
            continue;
        }
        Erase(LoadBoxMailIDList()[boxId], boxId, id);
        state.MailDataCache.erase(id);
        DeleteMailFile(id, boxId);
    }
    SaveBoxMailIDList();
}

void MailCacheManager::RemoveMailWithBoxId(int32_t boxId) {
    std::vector<BoxMailEntry>* entries = LoadBoxMailIDList().Find(boxId);
    if (!entries) {
        NYX_LOG("{0}RemoveMailWithBoxId faild,boxId query mail null,boxId:{1}", Tag, boxId);
        return;
    }
    // Empties the box but keeps it in the table, and leaves a separate list to walk while the
    // reverse map, the records and the files are cleared.
    const std::vector<BoxMailEntry> held = std::exchange(*entries, {});
    for (const BoxMailEntry& entry : held) {
        State().Unindexed(entry.mailId, boxId);
        State().MailDataCache.erase(entry.mailId);
        DeleteMailFile(entry.mailId, boxId);
    }
    SaveBoxMailIDList();
}

// Treats every requested id that the response lacks as deleted. If 1, 2 and 3 were asked for and 1
// and 3 came back, 2 is removed; an empty response removes all three.
void MailCacheManager::CheckMailIsDeleteInServer(const std::vector<int64_t>& requestIds,
                                                 const std::vector<MailDataPtr>& responseData) {
    std::unordered_set<int64_t> returned;
    for (const MailDataPtr& mail : responseData) {
        if (mail && mail->Base) {
            returned.insert(mail->Base->MailId);
        }
    }
    RemoveMail(Missing(requestIds, returned));
}

// Counts from the flags in the entries and opens no mail file, so the numbers are right only while
// RefreshEntry keeps those flags in step. Boxes without entries are left out.
std::vector<BoxInfo> MailCacheManager::GetBoxInfo() {
    std::vector<BoxInfo> boxes;
    for (const auto& [boxId, entries] : LoadBoxMailIDList()) {
        if (entries.empty()) {
            continue;
        }
        const auto unread =
            std::ranges::count_if(entries, [](const BoxMailEntry& e) { return !MailData::IsRead(e.flags); });
        boxes.push_back({boxId, static_cast<int32_t>(unread), static_cast<int32_t>(entries.size())});
    }
    return boxes;
}

std::vector<int64_t> MailCacheManager::GetMailIdsWithNeedUpdateStatus() {
    std::vector<int64_t> ids;
    for (const auto& [boxId, entries] : LoadBoxMailIDList()) {
        for (const BoxMailEntry& entry : entries) {
            // Only a hasAttachment of 0 or 2 counts here. A read mail whose attachment has not
            // been got is listed with the value 2 but not with 1.
            const bool attachmentOpen =
                !MailData::IsGetAttachment(entry.flags) && (entry.hasAttachment == 0 || entry.hasAttachment == 2);
            if (!MailData::IsRead(entry.flags) || attachmentOpen) {
                ids.push_back(entry.mailId);
            }
        }
    }
    return ids;
}

// Follows the table's order, and a mail held by two boxes appears twice.
std::vector<int64_t> MailCacheManager::LoadAllBoxMailIDList() {
    std::vector<int64_t> ids;
    for (const auto& [boxId, entries] : LoadBoxMailIDList()) {
        for (const BoxMailEntry& entry : entries) {
            ids.push_back(entry.mailId);
        }
    }
    return ids;
}

std::vector<int64_t> MailCacheManager::FilterUnreadMailIds(const std::vector<int64_t>& ids) {
    if (ids.empty()) {
        return ids;
    }
    const MailCacheState& state = State();
    std::vector<int64_t> unread;
    for (const int64_t id : ids) {
        const auto found = state.MailDataCache.find(id);
        // Looks in memory only: a mail that is not cached there, or has no Base, counts as unread
        // even if its box entry says otherwise.
        const bool read = found != state.MailDataCache.end() && found->second->Base && found->second->Base->IsRead();
        if (!read) {
            unread.push_back(id);
        }
    }
    return unread;
}

int64_t MailCacheManager::GetBiggestMailID() {
    return State().BiggestMailId;
}

void MailCacheManager::SaveMailIDList(const std::optional<std::vector<int64_t>>& idList) {
    // A missing list leaves both memory and file as they were, whereas an empty list is stored and
    // replaces the old one.
    if (!idList) {
        NYX_LOG(std::string(Tag) + "save mail id list failed,id list is null");
        return;
    }
    State().MailIDList = *idList;
    Queue(GetCachingDataPath(MailIDListCacheKey, true), *idList);
}

void MailCacheManager::RemoveMailIDList() {
    State().MailIDList.clear();
    DeleteCacheFile(GetCachingDataPath(MailIDListCacheKey, true), "Fail to remove mail id list caching file");
}

// Resetting MovingMails, rather than emptying it, makes the next call to Moving read the list from
// its file again.
void MailCacheManager::ForgetCharacter() {
    MailCacheState& state = State();
    state.DropIndex();
    state.BiggestMailId = 0;
    state.MovingMails.reset();
}

namespace {

// Loads the list of moves on first use; later calls return the same object until ForgetCharacter
// resets it.
MailMoves& Moving() {
    MailCacheState& state = State();
    if (!state.MovingMails) {
        state.MovingMails.emplace();
        const std::string path = MailCacheManager::GetCachingDataPath(MailCacheManager::MovingMailCacheKey, true);
        if (!Base::IsBlank(path) && Base::File::Exists(path)) {
            if (const auto stored = MailCacheManager::DeserializeObject<std::vector<int64_t>>(path, true)) {
                // The file does not say which set an id was in, so ids that were in flight or
                // settling also start out as unresolved and are checked again.
                state.MovingMails->Unresolved.insert(stored->begin(), stored->end());
            } else {
                // A list that cannot be read may have named any cached mail, and deleting it like any other damaged
                // cache file would keep a mail that the server moved in its former box. Every cached mail stays
                // unresolved until the briefs have come, and the damaged file stays until then, so that a stop before
                // leaves the same doubt.
                const std::vector<int64_t> cached = MailCacheManager::LoadAllBoxMailIDList();
                NYX_LOG("{0}The moving mail list does not read; {1} cached mails are taken as unresolved.", Tag,
                        cached.size());
                state.MovingMails->Unresolved.insert(cached.begin(), cached.end());
                // With no cached mail there is nothing in doubt, so the unreadable file can go at
                // once and no damage is noted.
                state.MovingMails->Damaged = !cached.empty();
                if (cached.empty()) {
                    MailCacheManager::DeleteCacheFile(path, "Fail to remove moving mail list caching file");
                }
            }
        }
    }
    return *state.MovingMails;
}

// On the caller's thread, not through the save queue: a move's request leaves only once its mails are on disk.
void WriteMoves() {
    const MailMoves& moves = Moving();
    // Joins the three sets, and an id found in two of them is written once. A mail being moved
    // again while still unresolved is such a case.
    std::set<int64_t> listed(moves.InFlight.begin(), moves.InFlight.end());
    listed.insert(moves.Unresolved.begin(), moves.Unresolved.end());
    listed.insert(moves.Settling.begin(), moves.Settling.end());
    const std::string path = MailCacheManager::GetCachingDataPath(MailCacheManager::MovingMailCacheKey, true);
    if (Base::IsBlank(path)) {
        return;
    }
    if (listed.empty()) {
        MailCacheManager::DeleteCacheFile(path, "Fail to remove moving mail list caching file");
        return;
    }
    try {
        MailCacheManager::SerializeObject(std::vector<int64_t>(listed.begin(), listed.end()), path);
    } catch (const std::exception& error) {
        // A failed write is logged and not passed on, so BeginMove returns normally even when the
        // list did not reach the disk.
        NYX_ERROR(Base::Format("{0}Fail to save moving mail list: {1}", Tag, error.what()));
    }
}

} // namespace

// To be called before the move's request is sent, so that a stop in between leaves the ids on disk
// to be checked later. Ids in no box are not noted, and if none is left the file is not touched.
void MailCacheManager::BeginMove(const std::vector<int64_t>& mailIds) {
    MailMoves& moves = Moving();
    bool noted = false;
    for (const int64_t id : mailIds) {
        if (GetBoxID(id) != BoxIdNotFound) {
            moves.InFlight.insert(id);
            noted = true;
        }
    }
    if (!noted) {
        return;
    }
    // With nothing left to write, the table on disk shows every settled move.
    if (PendingWrites() == 0) {
        moves.Settling.clear();
    }
    WriteMoves();
}

// Settles the moves that BeginMove noted; ids that are not in flight are ignored.
void MailCacheManager::EndMove(const std::vector<int64_t>& mailIds, bool moved) {
    MailMoves& moves = Moving();
    for (const int64_t id : mailIds) {
        const auto asked = moves.InFlight.find(id);
        if (asked == moves.InFlight.end()) {
            continue;
        }
        moves.InFlight.erase(asked);
        if (moved) {
            moves.Unresolved.erase(id);
            // Kept in the list although the move is done, because the write of the table that
            // shows it may still be queued.
            moves.Settling.insert(id);
        } else {
            // A failure leaves open which box holds the mail, so the id waits for ResolvedMoves.
            // It was listed on disk by BeginMove and needs no new write here.
            moves.Unresolved.insert(id);
        }
    }
    TrimMoves();
}

// Leaves out mails that are in flight again, since EndMove has yet to report on them.
std::vector<int64_t> MailCacheManager::UnresolvedMoves() {
    const MailMoves& moves = Moving();
    std::vector<int64_t> ids;
    std::ranges::copy_if(moves.Unresolved, std::back_inserter(ids),
                         [&](int64_t id) { return !moves.InFlight.contains(id); });
    return ids;
}

void MailCacheManager::ResolvedMoves(const std::vector<int64_t>& mailIds) {
    MailMoves& moves = Moving();
    for (const int64_t id : mailIds) {
        // The erase count filters the list: only ids that were really unresolved start settling,
        // so callers may pass more than those.
        if (moves.Unresolved.erase(id) > 0) {
            moves.Settling.insert(id);
        }
    }
    TrimMoves();
    // The settled mails replace a damaged file at once, even while their briefs' writes wait, so that the damage is
    // read no more: a stop before those writes leaves a list that names them all, as the damaged one stood for.
    if (moves.Damaged && moves.Unresolved.empty()) {
        moves.Damaged = false;
        WriteMoves();
    }
}

// Drops the settled ids once no write is pending, then rewrites or deletes the file. It reads the
// state directly instead of through Moving, so that a list not yet loaded stays unloaded. While
// writes are pending nothing changes, and a later call has to finish the job.
void MailCacheManager::TrimMoves() {
    std::optional<MailMoves>& moves = State().MovingMails;
    if (!moves || moves->Settling.empty() || PendingWrites() != 0) {
        return;
    }
    moves->Settling.clear();
    WriteMoves();
}

// LoadMails tests the function before calling it, so an empty one turns the requests for missing
// briefs off.
void MailCacheManager::SetBriefRequester(std::function<void(const std::vector<int64_t>&)> requester) {
    State().BriefRequester = std::move(requester);
}

} // namespace NYX
