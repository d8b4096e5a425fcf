/*
 * Keeps the open character's mail cache in step with the mail server and tells the game about new,
 * deleted and changed mails. Init starts a synchronisation in two halves: the server's id list
 * leads to a pull of mail statuses and a pull of the missing briefs, and the game's sync callback
 * is queued once both have ended. Later news comes from a heartbeat poll and from pushed events,
 * with new ids passing through NewMail and OnNewMailDeal and lost ids through DeleteLostMail.
 * Requests leave through Send. Handlers that change the cache first compare the m_Epoch they were
 * sent under with the present one, which OpenCharacter advances for another character.
 */
#include "sdk/services/mail/SDKMailImplement.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "sdk/core/Codes.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/SDKAppInfo.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/core/util/Tools.h"
#include "sdk/services/mail/MailCacheManager.h"
#include "sdk/services/mail/MailReplies.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace NYX {
namespace {

using Base::Value;
using Base::ValueList;
using Base::ValueMap;
using Event = SDKEventBus::V3EventType;
using Ids = SDKMailImplement::Ids;
using MailReplies::JoinIds;
using MailReplies::Succeeded;

// These two events are known by text, the others by the V3EventType enumeration. Init and DeInit
// must use the same text, or a handler stays registered after closing.
constexpr const char* ChatLoginEvent = "ChatHandlerOnLogin";
constexpr const char* ChatReLoginEvent = "ChatHandlerOnReLogin";

SDKContext& Hub() {
    return SDKContext::Instance();
}

/// Whether a poll for offline mails waits for its answer: the process's own, so that a poll that the last process left
/// under way as it ended, whose answer reaches no one, keeps the next from ever polling.
bool& PollInFlight() {
    static RunState<bool> s_Polling;
    return *s_Polling;
}

// Reads the first argument in either of two forms: a MailNotice object is copied as it is, and
// anything else goes to ReadMailNotice if that hook is set. No arguments, or no hook, gives none,
// which callers treat as nothing to act on.
std::optional<MailNotice> NoticeOf(const ValueList& args) {
    if (args.empty()) {
        return std::nullopt;
    }
    if (const MailNotice* notice = args[0].ObjectAs<MailNotice>()) {
        return *notice;
    }
    return ReadMailNotice ? ReadMailNotice(args[0]) : std::nullopt;
}

} // namespace

// Created at the first call. Handlers in this code hold a bare this, so they rely on this one
// object staying in place while timers, events and answers are pending.
SDKMailImplement& SDKMailImplement::Instance() {
    static Base::Immortal<SDKMailImplement> s_Instance;
    return *s_Instance;
}

// Tells an absent list from an empty one. A missing map, a missing key or a value that is no list
// gives none, while an empty list gives an empty vector. OnIdList depends on this: none makes it
// ask again, but an empty list means that the server holds no mail and the cached ones are lost.
std::optional<Ids> SDKMailImplement::IdList(const std::optional<ValueMap>& map, std::string_view key) {
    const Value* member = map ? map->Find(key) : nullptr;
    if (!member || !member->IsList()) {
        return std::nullopt;
    }
    Ids ids;
    for (const Value& element : member->AsList()) {
        ids.push_back(Convert::ToInt64(element));
    }
    return ids;
}

SDKMailImplement::SDKMailImplement() = default;

// Ids per request. The server may set the limit through a poll, and a value below 1 would make
// batches empty, so it falls back: a limit of 0 gives DEFAULT_LIMIT, a limit of 20 gives 20.
int32_t SDKMailImplement::BatchLimit() const noexcept {
    return MailBriefPullLimit >= 1 ? MailBriefPullLimit : DEFAULT_LIMIT;
}

// Opening and closing.

void SDKMailImplement::OpenCharacter(const std::string& characterId) {
    _characterId = characterId;
    // Opening the same character again keeps the epoch, so answers still under way remain valid
    // and waiting ids are kept. DeInit does not clear m_OpenCharacter, so this also holds for a
    // close followed by a reopening.
    if (characterId == m_OpenCharacter) {
        return;
    }
    m_OpenCharacter = characterId;
    // What the previous character's mails left behind must not reach the new character's cache or poll.
    ++m_Epoch;
    MailCacheManager::ForgetCharacter();
    m_WaitingNewMailIds.clear();
    TimerManager::Instance().UnregisterTimer(NewMailTimerId);
    // Each waiting batch has a timer of its own. They are unregistered while the map still holds
    // their names, hence before the clear.
    for (const auto& [timerId, ids] : m_WaitingDealIds) {
        TimerManager::Instance().UnregisterTimer(timerId);
    }
    m_WaitingDealIds.clear();
    // The former character's pull may still be under way, and its handler leaves this flag alone
    // once the epoch has moved. Without the reset here, the new character's mails would wait for
    // good.
    _isGetNewMailComplete = true;
    _contentIdDictionary.clear();
}

// The order matters: the character is opened before anything is sent, the completion flags are
// lowered before the first request, and the cache is set up before the id list is compared with
// it.
void SDKMailImplement::Init(SDKMailDataListCallBack newMailCallback,
                            SDKMailSyncBriefCompleteCallBack mailSyncBriefCallback,
                            OnNyxFinish<Ids> mailDeleteCallback) {
    NYX_LOG("Initialing mail sdk.");
    _newMailcallBack = std::move(newMailCallback);
    _mailSyncBriefCallback = std::move(mailSyncBriefCallback);
    _mailDeleteCallback = std::move(mailDeleteCallback);
    OpenCharacter(Hub().CharacterInfo().CharacterId);

    // The this passed last is the owner under which DeInit unregisters the handler, so every
    // registration here needs its match there.
    Hub().RegisterEvent(ChatLoginEvent, [this](const ValueList& args) { ChatOnLogin(args); }, this);
    Hub().RegisterEvent(ChatReLoginEvent, [this](const ValueList& args) { ChatOnLogin(args); }, this);
    Hub().RegisterEvent(Event::NewMailToGroup, [this](const ValueList& args) { NewMailToGroup(args); }, this);
    Hub().RegisterEvent(Event::GroupMemberAdd, [this](const ValueList& args) { GroupMemberAdd(args); }, this);
    Hub().RegisterEvent(Event::OnCharacterLogin, [this](const ValueList& args) { OnCharacterLogin(args); }, this);

    // Lowered before GetMailIDList, since the answers raise them again. Until both are up, the
    // game's sync callback is not queued, and pushed ids without a brief wait in NewMail.
    _isGetBriefComplete = false;
    _isSyncMailStatusComplete = false;
    // Taken after OpenCharacter, which may have advanced m_Epoch. It marks the character for whom
    // this start-up run was begun.
    m_SyncEpoch = m_Epoch;
    // Set at each opening, as whoever else used the cache in between may have set their own.
    MailCacheManager::SetBriefRequester(
        [this](const Ids& ids) { GetMailBrief(ids, nullptr, 0, std::nullopt, false, false); });
    MailCacheManager::Init();
    // Attempts are counted from 1, and OnIdList compares that count with RETRY_TIMES_LIMIT.
    GetMailIDList(1);

    // Both handlers write to the mail cache, which has been set up by now.
    Hub().RegisterEvent(Event::RefreshMail, [this](const ValueList& args) { NewMail(args); }, this);
    Hub().RegisterEvent(Event::MailStatusChange, [this](const ValueList& args) { MailStatusChange(args); }, this);
    StartHeartBeat();
    // Raised last: on a first opening OnCharacterLogin ignores its event until the whole set-up is
    // done.
    _isInit = true;
}

// The game's callbacks are dropped first. Work already queued for the main thread checks them
// again when it runs, so it then finds nothing to call.
void SDKMailImplement::DeInit() {
    NYX_LOG("DeInitial mail sdk.");
    _newMailcallBack = nullptr;
    _mailSyncBriefCallback = nullptr;
    _mailDeleteCallback = nullptr;
    Hub().UnregisterEvent(ChatLoginEvent, this);
    Hub().UnregisterEvent(ChatReLoginEvent, this);
    Hub().UnregisterEvent(Event::NewMailToGroup, this);
    Hub().UnregisterEvent(Event::GroupMemberAdd, this);
    MailCacheManager::DeInit();
    Hub().UnregisterEvent(Event::RefreshMail, this);
    Hub().UnregisterEvent(Event::MailStatusChange, this);
    Hub().UnregisterEvent(Event::OnCharacterLogin, this);
    StopHeartBeat();
    _isInit = false;
    // Only the announced id is cleared. m_OpenCharacter and m_Epoch stay, so that the next Init
    // can tell whether the same character returns.
    _characterId.clear();
    NYX_LOG("DeInitialed nyx sdk mail.");
}

// Requests.

void SDKMailImplement::Send(int method, const std::string& path, std::optional<ValueMap> parameters,
                            SDKMailImplementCallBack callBack) {
    // The verb arrives as a plain int, so callers must pass the value of an HttpMethod enumerator,
    // as the four wrappers below do.
    const auto httpMethod = static_cast<HttpMethod>(method);
    const bool blankIsEmpty = httpMethod == HttpMethod::Get;
    // A box is the character's of the session it was asked in: an answer that comes after a logout, or another
    // account's login, changes no box and tells the caller of no success, as a claim would grant another account.
    auto gone = [callBack] {
        if (callBack) {
            callBack(false, SessionTicket::GoneMessage, std::nullopt);
        }
    };
    // The handler below moves callBack away. The gone handler therefore took its own copy
    // beforehand, so that the caller hears back on either path.
    SDKCore::NYXCharacterRequest(
        ServerName, path, httpMethod, parameters.value_or(ValueMap()),
        WhileSessionLasts(
            "The mail service's answer",
            [callBack = std::move(callBack), blankIsEmpty](bool success, const std::string& message,
                                                           const std::optional<std::string>& body) {
                std::optional<ValueMap> map;
                // A JSON object becomes the map, and JSON of another kind gives none. A blank body
                // gives an empty map for Get and none for the other verbs. Having no map is thus
                // not the same as failure, which is told by success alone.
                if (!body || Base::IsBlank(*body)) {
                    if (blankIsEmpty) {
                        map.emplace();
                    }
                } else if (const Value tree = PlainJSON::Deserialize(*body); tree.IsMap()) {
                    map = tree.AsMap();
                }
                if (callBack) {
                    callBack(success, message, map);
                }
            },
            std::move(gone)));
}

void SDKMailImplement::Get(const std::string& path, std::optional<ValueMap> parameters,
                           SDKMailImplementCallBack callBack) {
    Send(static_cast<int>(HttpMethod::Get), path, std::move(parameters), std::move(callBack));
}
void SDKMailImplement::Post(const std::string& path, std::optional<ValueMap> parameters,
                            SDKMailImplementCallBack callBack) {
    Send(static_cast<int>(HttpMethod::Post), path, std::move(parameters), std::move(callBack));
}
void SDKMailImplement::Put(const std::string& path, std::optional<ValueMap> parameters,
                           SDKMailImplementCallBack callBack) {
    Send(static_cast<int>(HttpMethod::Put), path, std::move(parameters), std::move(callBack));
}
void SDKMailImplement::Delete(const std::string& path, std::optional<ValueMap> parameters,
                              SDKMailImplementCallBack callBack) {
    Send(static_cast<int>(HttpMethod::Delete), path, std::move(parameters), std::move(callBack));
}

// Start-up synchronisation.

void SDKMailImplement::GetMailIDList(int count) {
    // Taken at sending and carried by the handler. Read inside the handler instead, it would match
    // m_Epoch at all times and the check would tell nothing.
    const uint64_t epoch = m_Epoch;
    Get("/mail/nmid", std::nullopt,
        [this, count, epoch](bool success, const std::string& message, const std::optional<ValueMap>& map) {
            OnIdList(count, epoch, success, message, map);
        });
}

// Compares the server's ids with the cached ones, then starts the status half and the brief half.
// Each way out either asks again or leads to the end of both halves, because the game waits for
// the two of them.
void SDKMailImplement::OnIdList(int count, uint64_t epoch, bool success, const std::string& message,
                                const std::optional<ValueMap>& map) {
    if (!IsCurrent(epoch)) {
        // The list is another character's: it changes no cache, but the run it began for is over.
        if (IsRunningSync(epoch)) {
            SyncMailStatusComplete();
            GetBriefComplete(true);
        }
        return;
    }
    // Built outside the try, so that the catch below can still log it.
    const std::string data = map ? PlainJSON::Serialize(*map) : std::string();
    try {
        const std::optional<Ids> ids = IdList(map, "nmids");
        const Value* codeMember = map ? map->Find(ErrorMessageCode) : nullptr;
        // An absent or null code counts as 0, which means no error.
        const int64_t errorCode = codeMember && !codeMember->IsNull() ? Convert::ToInt64(*codeMember) : 0;
        // The list is used only if the request succeeded, the list is present and the code is 0.
        // Otherwise control falls to the retry at the end, as it does after an exception.
        if (success && ids && errorCode == 0) {
            const Ids cached = MailCacheManager::LoadAllBoxMailIDList();
            // For example, server ids 1, 2, 3 and cached ids 2, 3, 4 give 4 as lost and 1 as
            // fresh. If the move of 3 is unresolved, 3 also leaves held and the cache, so that 1
            // and 3 are fetched.
            const std::unordered_set<int64_t> server(ids->begin(), ids->end());
            std::unordered_set<int64_t> held(cached.begin(), cached.end());
            Ids lost;
            std::ranges::copy_if(cached, std::back_inserter(lost), [&](int64_t id) { return !server.contains(id); });
            if (!lost.empty()) {
                NYX_LOG("To delete lost mail after GetMailIDList.{0}", lost.size());
                DeleteLostMail(lost);
            }
            MailCacheManager::TrimMoves();
            // A move that a stop cut may have been made at the server: the brief tells in which box the mail is.
            const Ids doubtful = MailCacheManager::UnresolvedMoves();
            Ids refetched;
            for (const int64_t id : doubtful) {
                // Only mails that the server still lists and the cache holds need this. The erase
                // both tests for the id and takes it out of held, which is what makes it count as
                // fresh further down.
                if (server.contains(id) && held.erase(id) > 0) {
                    refetched.push_back(id);
                }
            }
            if (!refetched.empty()) {
                NYX_LOG("Asking again for the briefs of {0} mails whose move was cut.", refetched.size());
                MailCacheManager::RemoveMail(refetched);
            }
            // Started ahead of the early return below, since the status half has to end even when
            // no brief is missing. With no ids to ask about, it ends at once.
            SyncMailStatus(MailCacheManager::GetMailIdsWithNeedUpdateStatus(), 0);
            Ids fresh;
            std::ranges::copy_if(*ids, std::back_inserter(fresh), [&](int64_t id) { return !held.contains(id); });
            // A mail to be fetched again has left held and would be in fresh. Nothing fresh
            // therefore means that no doubtful move needs a brief, so the moves can be settled and
            // the brief half ends here.
            if (fresh.empty()) {
                MailCacheManager::ResolvedMoves(doubtful);
                GetBriefComplete(true);
                return;
            }
            GetMailBrief(
                fresh,
                [this, serverIds = *ids, doubtful, epoch](bool success, const std::string&,
                                                          const std::optional<std::vector<MailDataPtr>>& mails) {
                    // The run may end after a character change, with the former character's earlier batches.
                    if (!IsCurrent(epoch)) {
                        return;
                    }
                    // GetMailBrief passes on the mails of earlier batches even when a later one
                    // fails, so the id list is saved as soon as any mail came.
                    if (mails && !mails->empty()) {
                        MailCacheManager::SaveMailIDList(serverIds);
                    }
                    // Moves are settled only after every batch succeeded. After a failure they
                    // stay unresolved, and the next start-up comparison meets them again.
                    if (success) {
                        MailCacheManager::ResolvedMoves(doubtful);
                    }
                },
                0, std::nullopt, true, false);
            return;
        }
        NYX_LOG("Failed get mail id list,id list is null or empty。count={0} message: {1},data:{2}", count, message,
                data);
    } catch (const std::exception& error) {
        NYX_ERROR(Base::Format("Exception get mail id list。message: {0},data:{1}", error.what(), data));
    }
    // Reached after a refused list or an exception. If the limit were 3, attempts 1 and 2 would
    // each lead to another request, and attempt 3 would end the run.
    if (count < RETRY_TIMES_LIMIT) {
        GetMailIDList(count + 1);
        return;
    }
    // Both halves end, so that the game hears that the synchronisation is over.
    SyncMailStatusComplete();
    GetBriefComplete(true);
}

// Asks for statuses batch by batch, each answer starting the next request. With 120 ids and a
// limit of 50, the starts are 0, 50 and 100, the sizes 50, 50 and 20, and next reaches 120, which
// ends the half.
void SDKMailImplement::SyncMailStatus(Ids mailIds, int64_t startIndex) {
    const int64_t n = static_cast<int64_t>(mailIds.size());
    if (n == 0) {
        NYX_LOG("SyncMailStatus failed,mailIds is empty.");
        SyncMailStatusComplete();
        return;
    }
    const int64_t start = std::max<int64_t>(startIndex, 0);
    const int64_t size = std::min<int64_t>(n - start, BatchLimit());
    if (size < 1) {
        NYX_LOG("SyncMailStatus failed,requestSize <= 0");
        SyncMailStatusComplete();
        return;
    }
    const uint64_t epoch = m_Epoch;
    // Joined before the call: the answer's handler takes the ids over, and arguments have no set order.
    std::string batch = JoinIds(mailIds, static_cast<size_t>(start), static_cast<size_t>(size));
    // next is fixed at sending from the size really asked for. A poll may change the limit before
    // the answer comes, yet no id is skipped or asked for twice.
    Get("/mail/status", ValueMap{{"nmids", std::move(batch)}},
        [this, mailIds = std::move(mailIds), next = start + size, n,
         epoch](bool success, const std::string&, const std::optional<ValueMap>& map) mutable {
            // A stale answer must not write flags into another character's cache. It still ends
            // the status half if its run is the one in progress, as nothing else would.
            if (!IsCurrent(epoch)) {
                if (IsRunningSync(epoch)) {
                    SyncMailStatusComplete();
                }
                return;
            }
            // A failed batch is not asked again. The remaining ids are left out and the half ends,
            // so that the game is not kept waiting.
            if (!success) {
                SyncMailStatusComplete();
                return;
            }
            try {
                const Value* list = map ? map->Find("mail_status") : nullptr;
                std::vector<MailStatusChangeNotification> notices;
                if (list && list->IsList()) {
                    for (const Value& element : list->AsList()) {
                        const ValueMap* item = PlainJSON::AsDictionary(element);
                        MailStatusChangeNotification notice;
                        if (item) {
                            // Text that is no number counts as 0 instead of failing the whole
                            // batch.
                            notice.nmid = Base::TryParse<int64_t>(PlainJSON::SafeGetString(item, "nmid")).value_or(0);
                            notice.flags = Base::TryParse<int32_t>(PlainJSON::SafeGetString(item, "flags")).value_or(0);
                        }
                        notices.push_back(notice);
                    }
                }
                // An exception while reading or storing costs only this batch: it is logged, and
                // the next one is still asked for.
                MailCacheManager::UpdateFlags(notices);
            } catch (const std::exception& error) {
                NYX_LOG(std::string("SyncMailStatus Failed,") + error.what());
            }
            if (next < n) {
                SyncMailStatus(std::move(mailIds), next);
            } else {
                SyncMailStatusComplete();
            }
        });
}

void SDKMailImplement::QueueSyncCallback() {
    if (!_mailSyncBriefCallback) {
        return;
    }
    // Tested again inside, because DeInit may clear the callback between the queueing and the run.
    NyxThreadMgr::RunInMainThread([this] {
        if (_mailSyncBriefCallback) {
            _mailSyncBriefCallback();
        }
    });
}

// Whichever half ends second finds the other's flag up and queues the callback, so the halves may
// end in either order.
void SDKMailImplement::SyncMailStatusComplete() {
    _isSyncMailStatusComplete = true;
    if (_isGetBriefComplete) {
        QueueSyncCallback();
    }
}

// Pulls outside the start-up run pass false and change nothing here. A call made when both flags
// are already up queues the callback again, which MailStatusChange uses to announce changed flags.
void SDKMailImplement::GetBriefComplete(bool isFirst) {
    if (!isFirst) {
        return;
    }
    _isGetBriefComplete = true;
    if (_isSyncMailStatusComplete) {
        QueueSyncCallback();
    }
}

// Fetches the briefs in batches, gathering the mails in result, which each answer hands on to the
// next call. The callback is called once for the whole run: after the last batch, or at the first
// failed one together with what was gathered until then.
void SDKMailImplement::GetMailBrief(const std::optional<Ids>& mailIds, SDKMailDataListCallBack callBack,
                                    int64_t startIndex, std::optional<std::vector<MailDataPtr>> result,
                                    bool isFirstSync, bool isInternalCall) {
    (void)isInternalCall; // the ids are taken by value below in every case
    // Only for the message: -1 stands for no list and 0 for an empty one. Both end the brief half
    // if this was the start-up run.
    const int64_t n = mailIds ? static_cast<int64_t>(mailIds->size()) : -1;
    if (n <= 0) {
        GetBriefComplete(isFirstSync);
        if (callBack) {
            callBack(false, "Mail ids empty.mailsCount=" + std::to_string(n),
                     result.value_or(std::vector<MailDataPtr>()));
        }
        return;
    }
    const int64_t start = std::max<int64_t>(startIndex, 0);
    const int64_t size = std::min<int64_t>(n - start, BatchLimit());
    const Ids batch(mailIds->begin() + start, mailIds->begin() + start + std::max<int64_t>(size, 0));
    GetMailBriefLimit(
        batch,
        [this, ids = *mailIds, callBack = std::move(callBack), next = start + size, n, result = std::move(result),
         isFirstSync, epoch = m_Epoch](bool success, const std::string& message,
                                       const std::optional<std::vector<MailDataPtr>>& mails) mutable {
            // A start-up run that a later opening for another character replaced ends nothing of the new run.
            isFirstSync = isFirstSync && (IsCurrent(epoch) || IsRunningSync(epoch));
            if (success) {
                // result stays none until a batch succeeds. A callback can thus tell a run whose
                // first batch failed from one that succeeded and found no mails.
                if (!result) {
                    result.emplace();
                }
                if (mails) {
                    result->insert(result->end(), mails->begin(), mails->end());
                }
                if (next < n) {
                    GetMailBrief(ids, std::move(callBack), next, std::move(result), isFirstSync, true);
                    return;
                }
            }
            GetBriefComplete(isFirstSync);
            if (callBack) {
                callBack(success, message, result);
            }
        },
        1);
}

// Fetches one batch, stores its mails in the cache and retries the whole batch on an error. The
// callback is kept back during the retries and hears only the final outcome.
void SDKMailImplement::GetMailBriefLimit(const std::optional<Ids>& mailIds, SDKMailDataListCallBack callBack,
                                         int count) {
    if (!mailIds || mailIds->empty()) {
        if (callBack) {
            callBack(false, "Mail ids empty.mailsCount=" + std::to_string(mailIds ? 0 : -1), std::nullopt);
        }
        return;
    }
    const uint64_t epoch = m_Epoch;
    Get("/mail/brief", ValueMap{{"nmids", JoinIds(*mailIds, 0, mailIds->size())}},
        [this, ids = *mailIds, callBack = std::move(callBack), count, epoch](bool success, const std::string& message,
                                                                             const std::optional<ValueMap>& map) {
            if (!IsCurrent(epoch)) {
                // Another character's mails are open: this reply is no longer theirs to store.
                NYX_LOG("Dropped the briefs of a character whose mails are no longer open.");
                if (callBack) {
                    callBack(false, "The character changed while the briefs were asked for.", std::nullopt);
                }
                return;
            }
            const std::string data = map ? PlainJSON::Serialize(*map) : std::string();
            try {
                if (!map) {
                    // Thrown to reach the catch below, so that an answer without an object is
                    // retried like a malformed one.
                    throw Base::NullReferenceException("The brief reply holds no object.");
                }
                const std::string errorText = PlainJSON::SafeGetString(*map, ErrorMessageKey);
                // An answer can succeed as a request and still carry an error text. Such a text
                // counts as a failure and leads to a retry.
                if (success && Base::IsBlank(errorText)) {
                    std::vector<MailDataPtr> mails;
                    if (const Value* info = map->Find("info"); info && info->IsList()) {
                        for (const Value& element : info->AsList()) {
                            // One entry that is no object fails the batch. Mails before it are
                            // already in the cache, and the retry goes through them again.
                            if (!element.IsMap()) {
                                throw Base::InvalidCastException("A brief is no object.");
                            }
                            auto mail = std::make_shared<MailData>(MailData::FromDictionary(&element.AsMap()));
                            // The cache and the callback receive the same shared object, not
                            // separate copies.
                            MailCacheManager::SaveMail(mail);
                            mails.push_back(std::move(mail));
                        }
                    }
                    // A differing count means that the server did not return exactly one brief for
                    // each id, for example 3 briefs for 5 ids. The cache then compares the two
                    // lists.
                    if (mails.size() != ids.size()) {
                        MailCacheManager::CheckMailIsDeleteInServer(ids, mails);
                    }
                    // Saved once for each batch, after its mails are stored, so that the table
                    // covers them all.
                    MailCacheManager::SaveBoxMailIDList();
                    if (callBack) {
                        callBack(true, "success", mails);
                    }
                    return;
                }
                if (count < RETRY_TIMES_LIMIT) {
                    NYX_LOG("Failed get mail brief,message: {0},data:{1}, count={2}", message, data, count);
                    GetMailBriefLimit(ids, callBack, count + 1);
                    return;
                }
                const std::string text =
                    Base::Format("Mail brief get exceeding limit.mailsCount={0} count={1}", ids.size(), count);
                NYX_LOG(text);
                if (callBack) {
                    callBack(false, text, std::nullopt);
                }
            } catch (const std::exception& error) {
                NYX_LOG("Exception get mail brief,message: {0},data:{1} count={2}", std::string(error.what()), data,
                        count);
                if (count < RETRY_TIMES_LIMIT) {
                    GetMailBriefLimit(ids, callBack, count + 1);
                    return;
                }
                if (callBack) {
                    callBack(false,
                             Base::Format("Mail brief get exception exceeding limit.mailsCount={0} count={1}",
                                          ids.size(), count),
                             std::nullopt);
                }
            }
        });
}

// Polling.

void SDKMailImplement::StartHeartBeat() {
    NYX_LOG("Started nyx mail sdk heartbeat.");
    TimerManager::Instance().RegisterTimer(
        HeartbeatTimerId, static_cast<float>(HeartbeatInterval), [this] { PollingOfflineMails(); },
        TimerManager::Endless, true);
}

void SDKMailImplement::StopHeartBeat() {
    NYX_LOG("Stop nyx mail sdk heartbeat.");
    TimerManager::Instance().UnregisterTimer(HeartbeatTimerId);
}

// Asks the server what has changed since the newest cached mail, one poll at a time. Both the
// heartbeat and a chat login come here, so calls can overlap.
void SDKMailImplement::PollingOfflineMails() {
    NYX_LOG("Mail Polling...");
    if (PollInFlight()) {
        NYX_LOG("Mail is polling offline mails, return.");
        return;
    }
    MailCacheManager::TrimMoves();
    ValueMap parameters;
    // 0 stands for an empty cache. The parameter is then left out instead of naming a mail that
    // does not exist.
    if (const int64_t latest = MailCacheManager::GetBiggestMailID(); latest != 0) {
        parameters.Set("latest_nmid", latest);
    }
    // Raised before the request goes out, so that an answer arriving at once would lower it and
    // not be overwritten.
    PollInFlight() = true;
    const uint64_t epoch = m_Epoch;
    Get("/mail/polling", std::move(parameters),
        [this, epoch](bool success, const std::string&, const std::optional<ValueMap>& map) {
            // Lowered ahead of every check. Were it left up on a failed or stale answer, each
            // later poll would return at the top. Send reports an ended session through this same
            // handler, so that case lowers it too.
            PollInFlight() = false;
            if (!success || !map || !IsCurrent(epoch)) {
                return;
            }
            try {
                // Copied and new mails are treated alike and go on as one list. Missing lists
                // count as empty.
                Ids fresh = IdList(map, "copied_nmids").value_or(Ids());
                const Ids added = IdList(map, "new_nmids").value_or(Ids());
                fresh.insert(fresh.end(), added.begin(), added.end());
                if (!fresh.empty()) {
                    NewMail(fresh);
                }
                DeleteLostMail(IdList(map, "lost_nmids").value_or(Ids()));
                // Taken over only if it is an integer, and used from the next batch on. BatchLimit
                // deals with values below 1.
                if (const Value* limit = map->Find("mail_brief_pull_limit"); limit && limit->IsInt()) {
                    MailBriefPullLimit = Convert::ToInt32(*limit);
                }
            } catch (const std::exception& error) {
                NYX_ERROR(std::string("Exception polling offline mails: ") + error.what());
            }
        });
}

void SDKMailImplement::ChatOnLogin(const ValueList&) {
    NYX_LOG("mail sdk ChatOnLogin");
    GetMailBoxGroupList();
    PollingOfflineMails();
}

void SDKMailImplement::GetMailBoxGroupList() {
    Get("/mail/group/list", std::nullopt, [this](bool success, const std::string&, const std::optional<ValueMap>& map) {
        if (!Succeeded(success, map)) {
            return;
        }
        // Replaces the whole list. GroupMemberAdd adds to it later, and only once it exists.
        _groupList = MailGroupList::FromDictionary(&*map);
        for (const std::string& room : _groupList->List) {
            if (Hooks::EnterMailRoom) {
                Hooks::EnterMailRoom(room);
            }
        }
    });
}

// Pushed mails.

void SDKMailImplement::NewMail(const ValueList& args) {
    const std::optional<MailNotice> notice = NoticeOf(args);
    if (!notice) {
        NYX_LOG(Base::Format("New mail event received but INVALID. objLength={0} isGetBriefComplete={1}",
                             static_cast<int64_t>(args.size()), _isGetBriefComplete));
        return;
    }
    Ids lostIds;
    if (notice->new_mails) {
        std::vector<LostMail> withBrief;
        Ids ids;
        for (const LostMail& mail : *notice->new_mails) {
            // Mails pushed with their brief can be stored directly, while the others have only an
            // id and must be asked for. A push may hold both kinds, and either list may end up
            // empty, which both callees accept.
            if (mail.mail_brief_info) {
                withBrief.push_back(mail);
            } else {
                ids.push_back(mail.GetMailId());
            }
        }
        NewMail(ids);
        NewMailWithBrief(withBrief);
    }
    if (notice->lost_mails) {
        for (const LostMail& mail : *notice->lost_mails) {
            lostIds.push_back(mail.GetMailId());
        }
        DeleteLostMail(lostIds);
    }
    NYX_LOG(Base::Format("New mail event received. mailIdsCount={0} lostIdsCount = {1} isGetBriefComplete = {2}",
                         notice->new_mails ? std::to_string(notice->new_mails->size()) : std::string(),
                         notice->lost_mails ? static_cast<int64_t>(lostIds.size()) : -1, _isGetBriefComplete));
}

// Holds ids back until the start-up briefs are in. Before that, the cache cannot yet tell which
// mails are new, and an id could be fetched twice.
void SDKMailImplement::NewMail(const Ids& newMailIds) {
    if (newMailIds.empty()) {
        return;
    }
    if (_isGetBriefComplete) {
        OnNewMailDeal(newMailIds);
        return;
    }
    // Every deferral adds to the one waiting list, so that no pushed id is lost.
    m_WaitingNewMailIds.insert(m_WaitingNewMailIds.end(), newMailIds.begin(), newMailIds.end());
    TimerManager::Instance().RegisterTimer(NewMailTimerId, 1.0F, [this] {
        if (!_isGetBriefComplete) {
            return;
        }
        // The timer is endless until this point, so it is removed before the ids are dealt with.
        // The exchange empties the list, so that a later deferral starts afresh.
        TimerManager::Instance().UnregisterTimer(NewMailTimerId);
        OnNewMailDeal(std::exchange(m_WaitingNewMailIds, {}));
    });
}

// Lets one pull of new briefs run at a time. While one is under way, further ids wait under a
// timer and come back here; if several timers wait, the first to fire starts its pull and the
// others go on waiting.
void SDKMailImplement::OnNewMailDeal(const Ids& mailIds) {
    NYX_LOG("On new mail deal.count = {0} _isGetNewMailComplete = {1}", static_cast<int64_t>(mailIds.size()),
            _isGetNewMailComplete);
    if (mailIds.empty()) {
        return;
    }
    if (!_isGetNewMailComplete) {
        // Named after the first id. If 501, 502 wait and then 501, 600 arrive, both share one
        // timer, and the list becomes 501, 502, 501, 600. The repeat is dropped by seen below.
        const std::string timerId = "TimerId_Mail_OnNewMailDeal_" + std::to_string(mailIds.front());
        Ids& waiting = m_WaitingDealIds[timerId];
        waiting.insert(waiting.end(), mailIds.begin(), mailIds.end());
        TimerManager::Instance().RegisterTimer(timerId, 1.0F, [this, timerId] {
            if (!_isGetNewMailComplete) {
                return;
            }
            TimerManager::Instance().UnregisterTimer(timerId);
            const auto found = m_WaitingDealIds.find(timerId);
            if (found == m_WaitingDealIds.end()) {
                return;
            }
            // Moved out and erased before the call, since OnNewMailDeal may itself insert into
            // this map.
            const Ids ids = std::move(found->second);
            m_WaitingDealIds.erase(found);
            OnNewMailDeal(ids);
        });
        return;
    }
    Ids fresh;
    std::unordered_set<int64_t> seen;
    for (const int64_t id : mailIds) {
        // Checked after any waiting, as a mail may have been stored meanwhile. Given 7, 7, 9 with
        // 9 already in a box, only a single 7 is fetched.
        if (MailCacheManager::GetBoxID(id) == MailCacheManager::BoxIdNotFound && seen.insert(id).second) {
            fresh.push_back(id);
        }
    }
    NYX_LOG(Base::Format("On new mail deal.newMailsCount = {0} mailIdsCount = {1} _isGetNewMailComplete = {2} "
                         "_newMailcallBack = {3}",
                         static_cast<int64_t>(fresh.size()), static_cast<int64_t>(mailIds.size()),
                         _isGetNewMailComplete, static_cast<bool>(_newMailcallBack)));
    if (fresh.empty()) {
        return;
    }
    // Raised again by the answer, by the catch below, or by OpenCharacter when the character
    // changes. A path that raised it nowhere would make all later new mails wait.
    _isGetNewMailComplete = false;
    const uint64_t epoch = m_Epoch;
    try {
        GetMailBrief(
            fresh,
            [this, epoch](bool success, const std::string& message,
                          const std::optional<std::vector<MailDataPtr>>& mails) {
                // After a change of character the flag may already belong to the new character's
                // pull. Raising it here would let two pulls run together.
                if (!IsCurrent(epoch)) {
                    return;
                }
                _isGetNewMailComplete = true;
                if (_newMailcallBack) {
                    NyxThreadMgr::RunInMainThread([this, success, message, mails] {
                        if (_newMailcallBack) {
                            _newMailcallBack(success, message, mails);
                        }
                    });
                }
            },
            0, std::nullopt, false, false);
    } catch (const std::exception& error) {
        // If the request could not be started, no answer will raise the flag, so it is done here.
        _isGetNewMailComplete = true;
        NYX_LOG(std::string("Exception on new mail deal.exception = ") + error.what());
    }
}

// Stores the pushed briefs without any request. It need not wait for the start-up run, and one
// save of the box table covers the whole push.
void SDKMailImplement::NewMailWithBrief(const std::vector<LostMail>& briefMails) {
    NYX_LOG("onNewMailWithBrief handle count={0}", static_cast<int64_t>(briefMails.size()));
    if (briefMails.empty()) {
        return;
    }
    std::vector<MailDataPtr> mails;
    for (const LostMail& pushed : briefMails) {
        try {
            auto mail = std::make_shared<MailData>(MailData::FromLostMail(pushed));
            MailCacheManager::SaveMail(mail);
            mails.push_back(std::move(mail));
        } catch (const std::exception& error) {
            // One bad entry must not cost the good ones their place in the box table and the game's notice.
            NYX_ERROR(std::string("NewMailWithBrief hand error ") + error.what());
        }
    }
    MailCacheManager::SaveBoxMailIDList();
    // The game is not told when no entry could be read. The list is moved into the task, as this
    // function ends before the task need run.
    if (_newMailcallBack && !mails.empty()) {
        NyxThreadMgr::RunInMainThread([this, mails = std::move(mails)] {
            if (_newMailcallBack) {
                _newMailcallBack(true, "success", mails);
            }
        });
    }
}

void SDKMailImplement::DeleteLostMail(const Ids& lostMails) {
    if (lostMails.empty()) {
        return;
    }
    NYX_LOG("Delete lost mail.count=" + std::to_string(lostMails.size()));
    NyxThreadMgr::RunInMainThread(
        [this, lostMails] {
            // Removed before the game is told, so that a callback which looks at the cache no
            // longer finds these mails.
            MailCacheManager::RemoveMail(lostMails);
            if (_mailDeleteCallback) {
                _mailDeleteCallback(true, Codes::CODE_SUCCEED, "", lostMails);
            }
        },
        true);
}

// Applies the new flags, drops the lost mails and then has the game's sync callback queued again,
// so that it reads the changed state.
void SDKMailImplement::MailStatusChange(const ValueList& args) {
    const std::optional<MailNotice> notice = NoticeOf(args);
    if (!notice) {
        return;
    }
    MailCacheManager::UpdateFlags(notice->status_change_mails.value_or(std::vector<MailStatusChangeNotification>()));
    Ids lostIds;
    for (const LostMail& mail : notice->lost_mails.value_or(std::vector<LostMail>())) {
        lostIds.push_back(mail.GetMailId());
    }
    DeleteLostMail(lostIds);
    // During start-up the brief half ends only when its own run does.
    if (_isGetBriefComplete) {
        GetBriefComplete(true);
    }
}

// Expects a list as the first argument, with the id before the type, whereas CopyMail takes the
// type first. The list 123, 2 gives actualId "123" and actualType "2". Numbers that are not there
// leave empty texts, and one that cannot be converted drops the notice.
void SDKMailImplement::NewMailToGroup(const ValueList& args) {
    std::string actualId;
    std::string actualType;
    if (!args.empty() && args[0].IsList()) {
        const ValueList& numbers = args[0].AsList();
        try {
            if (!numbers.empty()) {
                actualId = std::to_string(Convert::ToInt64(numbers[0]));
            }
            if (numbers.size() > 1) {
                actualType = std::to_string(Convert::ToInt64(numbers[1]));
            }
        } catch (const std::exception& error) {
            NYX_ERROR(std::string("A group mail notice holds no group: ") + error.what());
            return;
        }
    }
    const std::shared_ptr<SDKAppInfo>& app = Hub().appInfo;
    CopyMail(app ? app->GameId : std::string(), actualType, actualId, 0, std::nullopt, nullptr);
}

void SDKMailImplement::GroupMemberAdd(const ValueList& args) {
    const std::optional<MailNotice> notice = NoticeOf(args);
    if (!notice || !notice->present_mail_group_jid || Base::IsBlank(*notice->present_mail_group_jid)) {
        NYX_LOG("收到 V3SDKManager.V3EventType.GroupMemberAdd事件 转换出来的values == null");
        return;
    }
    // Before the group list has arrived there is nothing to add to, but the room is entered all
    // the same.
    if (_groupList) {
        _groupList->List.push_back(*notice->present_mail_group_jid);
    }
    if (Hooks::EnterMailRoom) {
        Hooks::EnterMailRoom(*notice->present_mail_group_jid);
    }
}

// Follows a change of character without a new Init. It acts only while the service is open and
// only on a single, non-empty id that differs from the current one, so that a repeated login
// changes nothing.
void SDKMailImplement::OnCharacterLogin(const ValueList& args) {
    if (args.size() != 1 || !args[0].IsText() || args[0].AsText().empty() || args[0].AsText() == _characterId ||
        !_isInit) {
        return;
    }
    NYX_LOG("mail sdk update mail box index while character login success");
    // Must come first: it makes the cache forget the former character before the box table is
    // updated for the new one.
    OpenCharacter(args[0].AsText());
    MailCacheManager::UpdateBoxMailIDList();
}

} // namespace NYX
