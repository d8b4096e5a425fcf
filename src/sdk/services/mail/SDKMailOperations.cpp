/*
 * Carries out the game's mail operations: a call checks its input, sends a request through Get,
 * Post, Put or Delete, and hands the reply to the game's callback. Operations whose reply updates
 * the mail cache note m_Epoch before sending and make that update only while IsCurrent still
 * holds, so a late reply reaches the game but leaves another character's cache alone. The box and
 * list queries send nothing and answer from the cache, once _isGetBriefComplete is set. Long id
 * lists for deleting and reading go out in batches, the reply to one batch starting the next.
 * Cache updates come before the callback, except for fetched content, which is answered first and
 * stored afterwards.
 */
#include "sdk/services/mail/SDKMailImplement.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "sdk/core/Codes.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/services/mail/MailCacheManager.h"
#include "sdk/services/mail/MailReplies.h"

#include <limits>
#include <unordered_set>

namespace NYX {
namespace {

using Base::Value;
using Base::ValueList;
using Base::ValueMap;
using Ids = SDKMailImplement::Ids;
// The largest id list that GetShareMails and SetShared accept: 50 ids pass, 51 are refused without
// a request. Their log and error texts spell the number out, so a change here has to be made in
// those texts too.
constexpr size_t ShareLimit = 50;
using MailReplies::JoinIds;
using MailReplies::Succeeded;

/// The game's extra parameters with the operation's own added; one of those in the game's map is an error.
ValueMap WithOwn(const std::optional<ValueMap>& param, std::initializer_list<std::pair<const char*, Value>> own) {
    // Works on a copy, so the batch operations can pass the same param again for their next batch
    // without meeting the keys added for the previous one.
    ValueMap merged = param.value_or(ValueMap());
    for (const auto& [key, value] : own) {
        // The check runs while the request's arguments are being built, so the exception reaches
        // the game's call directly: no request leaves and no callback runs.
        if (merged.Contains(key)) {
            throw Base::ArgumentException(Base::Format("The parameter '{0}' is the mail service's own.", key));
        }
        merged.Set(key, value);
    }
    return merged;
}

// Text that does not parse becomes zero instead of an error, so a box id of "abc" is treated as
// box 0 in the cache, although the server is sent the text as the game wrote it.
template <class Scalar>
Scalar ParsedOrZero(std::string_view text) {
    return Base::TryParse<Scalar>(Base::Trim(text)).value_or(Scalar{});
}

// Reads a comma-separated list as JoinIds writes it, but also accepts the game's own text. Spaces
// around a part are dropped and an unreadable part keeps its place as 0: "12, x,7" gives 12, 0, 7.
Ids SplitIds(std::string_view text) {
    Ids ids;
    for (const std::string& part : Base::Split(text, ',')) {
        ids.push_back(ParsedOrZero<int64_t>(part));
    }
    return ids;
}

} // namespace

// Changes no cache and therefore needs neither the epoch nor a finished synchronisation. The game
// gets the verdict of Succeeded, which looks at the reply map as well as the transport's flag,
// together with the map itself.
void SDKMailImplement::ServerInfo(std::optional<ValueMap> param, SDKMailImplementCallBack callBack) {
    Get("/info", param.value_or(ValueMap()),
        [callBack = std::move(callBack)](bool success, const std::string& message, const std::optional<ValueMap>& map) {
            if (callBack) {
                callBack(Succeeded(success, map), message, map);
            }
        });
}

// Answers before it returns, with no request. Both refusals carry the code -1 and no data, so only
// the message tells a missing Init from a synchronisation that is still running.
void SDKMailImplement::GetBoxInfo(const BoxInfoCallBack& callBack) {
    if (!_isInit) {
        NYX_ERROR("邮件SDK必须先初始化才能调用 `SDKMail.GetBoxInfo` 方法");
        if (callBack) {
            callBack(false, -1, "`SDKMail.GetBoxInfo` call method while must init first", std::nullopt);
        }
        return;
    }
    // Until the briefs are complete the cache may hold just part of the mails, and box figures
    // taken from it would be too low.
    if (!_isGetBriefComplete) {
        const std::string text = "`SDKMail.GetBoxInfo` method must wait sync mail brief complete";
        NYX_ERROR(text);
        if (callBack) {
            callBack(false, -1, text, std::nullopt);
        }
        return;
    }
    if (callBack) {
        callBack(true, 0, "success", MailCacheManager::GetBoxInfo());
    }
}

// Reads one page from the cache and answers before returning. Unlike GetBoxInfo, its refusals hand
// over an empty list and not a missing one, so a game that reads the list without looking at the
// success flag finds no mails.
void SDKMailImplement::GetMailListNew(int64_t startMailID, int32_t numberOfPage, int32_t boxID,
                                      const SDKMailDataListCallBack& callBack) {
    if (!_isGetBriefComplete) {
        NYX_ERROR("`SDKMail.GetMailListNew` method must wait sync mail brief complete");
        if (callBack) {
            callBack(false, "GetMailListNew Failed,Get Brief Not Complete.", std::vector<MailDataPtr>());
        }
        return;
    }
    // Checked before the cache is asked, so LoadMails gets a page size of at least 1; 0 and
    // negative sizes end here.
    if (numberOfPage < 1) {
        NYX_ERROR("`SDKMail.GetMailListNew` numberOfPage must > 0 ," + std::to_string(numberOfPage));
        if (callBack) {
            callBack(false, "GetMailListNew Failed,numberOfPage must > 0.", std::vector<MailDataPtr>());
        }
        return;
    }
    const auto page = MailCacheManager::LoadMails(boxID, startMailID, numberOfPage);
    if (callBack) {
        callBack(true, "success", page);
    }
}

// Answers from the cache when the body is already there and asks the server otherwise. The box is
// looked up first because LoadMailsPublic wants it beside the id. While a fetch for the same
// content is in flight, a second call fails at once; it is not queued and does not receive the
// first call's reply.
void SDKMailImplement::GetMailContent(int64_t mailId, SDKMailDataCallBack callBack) {
    const int32_t box = MailCacheManager::GetBoxID(mailId);
    const std::vector<MailDataPtr> found = MailCacheManager::LoadMailsPublic({mailId}, box);
    const MailDataPtr mail = found.empty() ? nullptr : found.front();
    // Holds callBack by reference and serves only the answers given before this method returns.
    // The reply handler builds its own, since callBack is moved into it below.
    const auto answer = [&callBack](bool success, const std::string& message, const MailDataPtr& data) {
        if (callBack) {
            callBack(success, message, data);
        }
    };
    if (!mail || !mail->Base) {
        answer(false, "Get mail content is failed.mail local data not found,mailid: " + std::to_string(mailId),
               nullptr);
        return;
    }
    // An empty body counts as not fetched. A mail whose content really is empty is therefore
    // requested again on a later call.
    if (mail->Body && !mail->Body->empty()) {
        answer(true, "success", mail);
        return;
    }
    // The in-flight mark is kept under the content id, while the request names the mail id. Two
    // mails with the same content id therefore block each other until the reply arrives.
    const int64_t contentId = mail->MailContentId;
    if (_contentIdDictionary.contains(contentId)) {
        answer(false, "Get mail content is failed.last http request not finish.", nullptr);
        return;
    }
    // Has to be set before Get, so that the reply, whenever it comes, finds the mark to erase.
    _contentIdDictionary[contentId] = true;
    const uint64_t epoch = m_Epoch;
    Get("/mail/content", ValueMap{{"nmid", mail->Base->MailId}},
        [this, mail, contentId, epoch, callBack = std::move(callBack)](bool success, const std::string& message,
                                                                       const std::optional<ValueMap>& map) {
            // The mark goes whatever the reply, so that a later call can ask again.
            _contentIdDictionary.erase(contentId);
            const auto answer = [&](bool ok, const std::string& text, const MailDataPtr& data) {
                if (callBack) {
                    callBack(ok, text, data);
                }
            };
            if (!success) {
                answer(false, message, nullptr);
                return;
            }
            // A reply with nothing in it is no content: storing it would blank the mail for good.
            if (!map || map->empty()) {
                answer(false, message.empty() ? std::string("The mail content reply is empty.") : message, nullptr);
                return;
            }
            // A reply can arrive successfully and still carry an error text. It is checked before
            // the mail object is written, so a refused fetch leaves the body as it was and a later
            // call asks again.
            const std::string errorText = PlainJSON::SafeGetString(*map, ErrorMessageKey);
            if (!Base::IsBlank(errorText)) {
                answer(false, errorText, nullptr);
                return;
            }
            // Writes into the object loaded before the request, which the handler's shared pointer
            // has kept alive. This happens even after a character change, so the caller still gets
            // its content; only the save below is withheld.
            mail->Body = PlainJSON::SafeGetString(*map, "body");
            mail->Attachment = PlainJSON::SafeGetString(*map, "attr");
            mail->Extdata = PlainJSON::SafeGetString(*map, "extdata");
            // The game is answered before the save, and the conditions below are evaluated after
            // its callback has run. A callback that deletes this mail or opens another character
            // thus keeps the content from being stored.
            answer(true, "success", mail);
            // A mail deleted meanwhile, or another character's, stays out of the cache.
            if (IsCurrent(epoch) && MailCacheManager::GetBoxID(mail->Base->MailId) != MailCacheManager::BoxIdNotFound) {
                MailCacheManager::SaveMail(mail);
            }
        });
}

// Deletes a list of any length, one batch after another, and calls the game back once at the end.
// With a batch limit of 100, 250 ids go out as 0-99, 100-199 and 200-249. The first failing batch
// ends the run: the game then gets success = false, with id_list naming what the earlier batches
// reported as deleted.
void SDKMailImplement::DeleteMails(const std::string& gidList, const std::optional<Ids>& mailIds,
                                   std::optional<ValueMap> param, SDKMailImplementCallBack callBack,
                                   bool deleteRelation, int64_t startIndex, std::optional<ValueList> result,
                                   bool isInternalCall) {
    (void)isInternalCall;
    // A missing list counts as -1 and an empty one as 0. Both are refused, and the number in the
    // message tells them apart.
    const int64_t n = mailIds ? static_cast<int64_t>(mailIds->size()) : -1;
    if (n < 1) {
        NYX_LOG("Fail delete mails while ids empty.");
        if (callBack) {
            callBack(false, "Mail ids empty.mailsCount = " + std::to_string(n), ValueMap());
        }
        return;
    }
    NYX_LOG("mail sdk delete mails count = " + std::to_string(n));
    const int64_t start = std::max<int64_t>(startIndex, 0);
    const int64_t size = std::min<int64_t>(n - start, BatchLimit());
    const Ids batch(mailIds->begin() + start, mailIds->begin() + start + size);
    // The handler owns a copy of the whole id list because it runs after this call has returned,
    // when the game's list may be gone. It is mutable so that the callback and the collected
    // result can be moved on into the next batch.
    DeleteMailsDirectly(
        gidList, batch, param,
        [this, gidList, ids = *mailIds, param, callBack = std::move(callBack), deleteRelation, next = start + size, n,
         result = std::move(result)](bool success, const std::string& message,
                                     const std::optional<ValueMap>& map) mutable {
            if (success) {
                const Value* listed = map ? map->Find("id_list") : nullptr;
                // Collects the ids the server lists as deleted, not the ids that were asked for. A
                // batch whose reply lists none adds nothing, and result stays unset until there is
                // something to put in it.
                if (listed && listed->IsList() && !listed->AsList().empty()) {
                    if (!result) {
                        result.emplace();
                    }
                    result->insert(result->end(), listed->AsList().begin(), listed->AsList().end());
                }
                if (next < n) {
                    DeleteMails(gidList, ids, param, std::move(callBack), deleteRelation, next, std::move(result),
                                true);
                    return;
                }
            }
            // The game gets the last batch's reply with its id_list replaced by the ids of all
            // batches so far. When none were collected the member is present but null, so a reader
            // must allow for null as well as a list.
            ValueMap reply = map.value_or(ValueMap());
            reply.Set("id_list", result ? Value(*result) : Value());
            if (callBack) {
                callBack(success, message, reply);
            }
        },
        deleteRelation);
}

// Sends one request for the ids as given, without splitting them; DeleteMails does the batching
// and relies on the map passed through here to find id_list.
void SDKMailImplement::DeleteMailsDirectly(const std::string& gidList, const Ids& mailIDs,
                                           std::optional<ValueMap> param, SDKMailImplementCallBack callBack,
                                           bool deleteRelation) {
    if (mailIDs.empty()) {
        NYX_LOG("Fail delete mails while total empty.");
        if (callBack) {
            callBack(false, "Fail delete mails while total empty.", std::nullopt);
        }
        return;
    }
    const uint64_t epoch = m_Epoch;
    Delete("/mail",
           WithOwn(param, {{"del_relation", deleteRelation ? "true" : "false"},
                           {"gid_list", gidList},
                           {"nmid_list", JoinIds(mailIDs, 0, mailIDs.size())}}),
           [this, mailIDs, epoch, callBack = std::move(callBack)](bool success, const std::string& message,
                                                                  const std::optional<ValueMap>& map) {
               const bool ok = Succeeded(success, map);
               // Mails leave the cache only once the server has confirmed, and before the callback
               // runs, so a game that reads its list inside the callback no longer sees them.
               if (ok && IsCurrent(epoch)) {
                   MailCacheManager::RemoveMail(mailIDs);
               }
               if (callBack) {
                   callBack(ok, message, map);
               }
           });
}

// Deletes on the server first and then brings the cache into line. When everything goes, the
// cached box is simply emptied. When unread or unfetched mails are reserved, a second request for
// the server's id list shows which ones survived, and the game is answered only after that.
void SDKMailImplement::DeleteBoxMail(const std::string& boxID, bool reserveUnreadOrAttachmentUnfetched,
                                     std::optional<ValueMap> param, SDKMailImplementCallBack callBack) {
    const uint64_t epoch = m_Epoch;
    Delete("/mail/box",
           WithOwn(param,
                   {{"box_id", boxID}, {"reserve_unread_or_attachment_unfetched", reserveUnreadOrAttachmentUnfetched}}),
           [this, boxID, reserveUnreadOrAttachmentUnfetched, epoch, callBack = std::move(callBack)](
               bool success, const std::string& message, const std::optional<ValueMap>& map) {
               const bool ok = Succeeded(success, map);
               // Captures by value because it may be kept until the second reply, long after this
               // handler and its references have ended. It always reports the outcome of the
               // deletion itself.
               const auto answer = [callBack, ok, message, map] {
                   if (callBack) {
                       callBack(ok, message, map);
                   }
               };
               if (!ok || !IsCurrent(epoch)) {
                   answer();
                   return;
               }
               const int32_t box = ParsedOrZero<int32_t>(boxID);
               if (!reserveUnreadOrAttachmentUnfetched) {
                   MailCacheManager::RemoveMailWithBoxId(box);
                   answer();
                   return;
               }
               // The server kept some of the box's mails: remove only those it no longer lists.
               Get("/mail/nmid", std::nullopt,
                   [this, box, epoch, answer](bool listed, const std::string&, const std::optional<ValueMap>& ids) {
                       // If the id list cannot be had, the cache stays as it is and the game still
                       // hears that the deletion succeeded. The epoch is tested again because the
                       // character may have changed during this second request.
                       const Value* member = ids ? ids->Find("nmids") : nullptr;
                       if (listed && member && member->IsList() && IsCurrent(epoch)) {
                           std::unordered_set<int64_t> kept;
                           for (const Value& id : member->AsList()) {
                               if (id.IsInt()) {
                                   kept.insert(id.AsInt());
                               }
                           }
                           // Ids are gathered first and removed afterwards, so the box's entries
                           // are not altered while the loop walks them. With 5, 6 and 7 cached in
                           // the box and a server list holding 6 but not the others, 5 and 7 are
                           // removed.
                           Ids gone;
                           if (const auto* entries = MailCacheManager::LoadBoxMailIDList().Find(box)) {
                               for (const BoxMailEntry& entry : *entries) {
                                   if (!kept.contains(entry.mailId)) {
                                       gone.push_back(entry.mailId);
                                   }
                               }
                           }
                           MailCacheManager::RemoveMail(gone);
                       }
                       answer();
                   });
           });
}

// The id goes to the server as text, and the cache update parses that same text. The cache is
// updated before the callback runs and is left alone on failure.
void SDKMailImplement::ReadMail(const std::string& mailID, std::optional<ValueMap> param,
                                SDKMailImplementCallBack callBack, bool markRead) {
    const uint64_t epoch = m_Epoch;
    Put("/mail/read", WithOwn(param, {{"nmid", mailID}, {"mark_read", markRead ? "true" : "false"}}),
        [this, mailID, epoch, callBack = std::move(callBack)](bool success, const std::string& message,
                                                              const std::optional<ValueMap>& map) {
            const bool ok = Succeeded(success, map);
            if (ok && IsCurrent(epoch)) {
                MailCacheManager::UpdateIsRead({ParsedOrZero<int64_t>(mailID)}, true);
            }
            if (callBack) {
                callBack(ok, message, map);
            }
        });
}

// Batches like DeleteMails: a successful reply starts the next batch, a failure ends the run, and
// the game is called back once. With a batch limit of 100, if the second of three batches fails,
// id_list holds the first 100 ids and success is false.
void SDKMailImplement::ReadMails(const std::optional<Ids>& mailIds, std::optional<ValueMap> param,
                                 SDKMailImplementCallBack callBack, int64_t startIndex, std::optional<Ids> result,
                                 bool skipHasRead, bool isInternalCall) {
    (void)isInternalCall;
    if (!mailIds || mailIds->empty()) {
        NYX_LOG("Fail read mails while ids empty.");
        if (callBack) {
            callBack(false, "Mail ids empty.", ValueMap());
        }
        return;
    }
    const int64_t n = static_cast<int64_t>(mailIds->size());
    const int64_t start = std::max<int64_t>(startIndex, 0);
    const int64_t size = std::min<int64_t>(n - start, BatchLimit());
    const Ids batch(mailIds->begin() + start, mailIds->begin() + start + size);
    ReadMailsDirectly(batch, param,
                      [this, ids = *mailIds, batch, param, callBack = std::move(callBack), next = start + size, n,
                       result = std::move(result), skipHasRead](bool success, const std::string& message,
                                                                const std::optional<ValueMap>& map) mutable {
                          if (success) {
                              if (!result) {
                                  result.emplace();
                              }
                              // Takes the ids from the batch that was sent, since success here
                              // covers the whole batch; an id_list in the server's reply is not
                              // consulted and gets overwritten below.
                              result->insert(result->end(), batch.begin(), batch.end());
                              if (next < n) {
                                  ReadMails(ids, param, std::move(callBack), next, std::move(result), skipHasRead,
                                            true);
                                  return;
                              }
                          }
                          ValueMap reply = map.value_or(ValueMap());
                          // Null when the first batch already failed, otherwise the ids of the
                          // batches that succeeded.
                          reply.Set("id_list", result ? Value(ValueList(result->begin(), result->end())) : Value());
                          if (callBack) {
                              callBack(success, message, reply);
                          }
                      });
}

// Marks one batch with a single request. The handler keeps the joined text and splits it again for
// the cache, so the cache is marked with exactly the ids the request named.
void SDKMailImplement::ReadMailsDirectly(const Ids& mailIds, std::optional<ValueMap> param,
                                         SDKMailImplementCallBack callBack) {
    const std::string joined = JoinIds(mailIds, 0, mailIds.size());
    const uint64_t epoch = m_Epoch;
    Put("/mail/read/mark", WithOwn(param, {{"nmid_list", joined}}),
        [this, joined, epoch, callBack = std::move(callBack)](bool success, const std::string& message,
                                                              const std::optional<ValueMap>& map) {
            const bool ok = Succeeded(success, map);
            if (ok && IsCurrent(epoch)) {
                MailCacheManager::UpdateIsRead(SplitIds(joined), true);
            }
            if (callBack) {
                callBack(ok, message, map);
            }
        });
}

// Sends the payload as given and leaves the cache untouched. The parameters "payload" and
// "bundle_id" belong to this method: a param that already holds either one makes the call throw.
void SDKMailImplement::SendMail(const std::string& payload, std::optional<ValueMap> param,
                                SDKMailImplementCallBack callBack) {
    Post(
        "/new/mail", WithOwn(param, {{"payload", payload}, {"bundle_id", CommonUtil::GetBundleId()}}),
        [callBack = std::move(callBack)](bool success, const std::string& message, const std::optional<ValueMap>& map) {
            if (callBack) {
                callBack(Succeeded(success, map), message, map);
            }
        });
}

// Brackets the request with BeginMove and EndMove in the cache, so a move is on record while the
// server's answer is pending. On success the order is the cache's MoveMail, then EndMove with
// true, then the callback; on failure the mails keep their cached box and EndMove gets false.
void SDKMailImplement::MoveMail(const std::string& mailIDList, const std::string& boxID, std::optional<ValueMap> param,
                                SDKMailImplementCallBack callBack, uint64_t resetExpireTime) {
    // This one text is refused locally, before BeginMove, so no move is opened that would need
    // ending.
    if (Base::Trim(mailIDList) == "-1") {
        NYX_LOG("SDKMailImplement MoveMail mailIDList is -1,do not send request to server.");
        if (callBack) {
            callBack(false, "mailIDList is -1,do not send request to server.", std::nullopt);
        }
        return;
    }
    const Ids ids = SplitIds(mailIDList);
    MailCacheManager::BeginMove(ids);
    const uint64_t epoch = m_Epoch;
    // The server gets the list as the game wrote it, while the cache works on the parsed ids. The
    // seconds are capped at the largest signed 64-bit value, because a larger unsigned number
    // would turn negative in the cast.
    Put("/mail/move",
        WithOwn(param, {{"nmid_list", mailIDList},
                        {"box_id", boxID},
                        {"reset_expire_after_seconds", static_cast<int64_t>(std::min<uint64_t>(
                                                           resetExpireTime, std::numeric_limits<int64_t>::max()))}}),
        [this, ids, boxID, resetExpireTime, epoch,
         callBack = std::move(callBack)](bool success, const std::string& message, const std::optional<ValueMap>& map) {
            // The one way out of this handler, so that EndMove is called with the outcome before
            // the game hears of it. After a character change EndMove is skipped, as the open cache
            // is no longer the one BeginMove was called for.
            const auto answer = [&](bool ok, const std::string& text) {
                if (IsCurrent(epoch)) {
                    MailCacheManager::EndMove(ids, ok);
                }
                if (callBack) {
                    callBack(ok, text, map);
                }
            };
            // A failure leaves the server's part unknown: the next start-up asks where the mails are.
            if (!success || !map) {
                answer(false, message);
                return;
            }
            const std::string errorText = PlainJSON::SafeGetString(*map, ErrorMessageKey);
            if (!errorText.empty()) {
                answer(false, errorText);
                return;
            }
            // Milliseconds from now, saturating rather than wrapping for an absurd number of seconds.
            constexpr uint64_t Max = std::numeric_limits<int64_t>::max();
            const uint64_t now = static_cast<uint64_t>(CommonUtil::CurrentTimeMillis());
            // Comparing against the divided remainder finds an overflow without causing one. With
            // now at 1,000,000 and 60 seconds, the span is 60,000 and the expiry 1,060,000; past
            // the limit the sum comes to exactly Max.
            const uint64_t span = resetExpireTime > (Max - now) / 1000 ? Max - now : resetExpireTime * 1000;
            // Zero seconds gives 0 and not the present moment, which would let the mail expire as
            // soon as it was moved.
            const int64_t defaultTime = resetExpireTime == 0 ? 0 : static_cast<int64_t>(now + span);
            // The server's own expired_at wins whenever it parses as a number; the locally
            // computed time is just the fallback.
            const int64_t expiry =
                Base::TryParse<int64_t>(PlainJSON::SafeGetString(*map, "expired_at")).value_or(defaultTime);
            NYX_LOG("MoveMail expireAtTime:" + std::to_string(expiry) + " resetExpireTime:" +
                    std::to_string(resetExpireTime) + " defaultTime:" + std::to_string(defaultTime));
            if (IsCurrent(epoch)) {
                MailCacheManager::MoveMail(ids, ParsedOrZero<int32_t>(boxID), static_cast<uint64_t>(expiry));
            }
            answer(true, message);
        });
}

// Passes the source's identifiers through and reports the verdict. Nothing is added to the cache
// here, so success does not mean that the copied mail can already be read from it.
void SDKMailImplement::CopyMail(const std::string& fromGameId, const std::string& fromActualType,
                                const std::string& fromActualId, int64_t fromTimestamp, std::optional<ValueMap> param,
                                SDKMailImplementCallBack callBack) {
    Put("/mail/copy",
        WithOwn(param, {{"from_game_id", fromGameId},
                        {"from_actual_type", fromActualType},
                        {"from_actual_id", fromActualId},
                        {"from_timestamp", fromTimestamp}}),
        [callBack = std::move(callBack)](bool success, const std::string& message, const std::optional<ValueMap>& map) {
            if (callBack) {
                callBack(Succeeded(success, map), message, map);
            }
        });
}

// Fetches shared mails for the caller alone: they are built from the reply and never put in the
// cache, which is why no epoch is taken. Lists of 1 to 50 ids are accepted.
void SDKMailImplement::GetShareMails(const std::optional<Ids>& mailIds,
                                     OnNyxFinish<std::optional<std::vector<MailDataPtr>>> callback) {
    const int64_t n = mailIds ? static_cast<int64_t>(mailIds->size()) : -1;
    if (n < 1 || n > static_cast<int64_t>(ShareLimit)) {
        NYX_LOG("Fail get share mails while empty or id's length exceeded limit 50? length={0}", n);
        if (callback) {
            callback(false, Codes::CODE_ARGS_INVALID, "Get share args empty or id's length exceeded limit 50",
                     std::nullopt);
        }
        return;
    }
    Get("/mail/share", ValueMap{{"nmids", JoinIds(*mailIds, 0, mailIds->size())}},
        [callback = std::move(callback)](bool success, const std::string& message, const std::optional<ValueMap>& map) {
            // The mere presence of the error code member makes the reply a failure, whatever its
            // value. A reply without a map fails too, whereas SetShared accepts one.
            if (success && map && !map->Contains(ErrorMessageCode)) {
                std::optional<std::vector<MailDataPtr>> mails;
                // Keeps two cases apart: a reply without an "info" list succeeds with no value
                // (logged as -1), an empty list succeeds with an empty vector (logged as 0).
                if (const Value* info = map->Find("info"); info && info->IsList()) {
                    mails.emplace();
                    for (const Value& element : info->AsList()) {
                        // An element that is no map is still turned into a mail, from a null
                        // dictionary, so the result has one entry for each element and keeps the
                        // reply's order.
                        mails->push_back(std::make_shared<MailData>(
                            MailData::FromDictionary(element.IsMap() ? &element.AsMap() : nullptr)));
                    }
                }
                NYX_LOG("Succeed get share mails {0} {1}", message, mails ? static_cast<int64_t>(mails->size()) : -1);
                if (callback) {
                    callback(true, Codes::CODE_SUCCEED, message, mails);
                }
                return;
            }
            const Value* error = map ? map->Find(ErrorMessageKey) : nullptr;
            // A null error member is read as no text, like a missing one.
            const std::string errorText =
                error && !error->IsNull() ? PlainJSON::SafeGetString(*map, ErrorMessageKey) : "";
            NYX_LOG(Base::Format("Error get share mails success={0} message={1} errorMsg={2} data={3}",
                                 success ? "True" : "False", message, errorText,
                                 map ? PlainJSON::Serialize(*map) : std::string()));
            if (callback) {
                callback(success, Codes::CODE_FAIL, "Error! message=" + message + " errorMsg=" + errorText,
                         std::nullopt);
            }
        });
}

void SDKMailImplement::ShareMails(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback) {
    SetShared(mailIds, std::move(callback), true);
}

void SDKMailImplement::UnShareMails(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback) {
    SetShared(mailIds, std::move(callback), false);
}

// Does the work of both ShareMails and UnShareMails. They use the same path, parameters and reply
// handler; the share flag picks Put or Delete, the wording of the messages and the value written
// to the cache.
void SDKMailImplement::SetShared(const std::optional<Ids>& mailIds, OnNyxFinish<std::optional<Ids>> callback,
                                 bool share) {
    const int64_t n = mailIds ? static_cast<int64_t>(mailIds->size()) : -1;
    if (n < 1 || n > static_cast<int64_t>(ShareLimit)) {
        NYX_LOG(share ? "Fail share mails while empty or id's length exceeded limit 50? length={0}"
                      : "Fail UnShare mails while empty or id's length exceeded limit 50? length={0}",
                n);
        if (callback) {
            callback(false, Codes::CODE_ARGS_INVALID,
                     share ? "Share args empty or id's length exceeded limit 50."
                           : "UnShare args empty or id's length exceeded limit 50.",
                     std::nullopt);
        }
        return;
    }
    const uint64_t epoch = m_Epoch;
    // Built before the verb is chosen and then moved into whichever request is sent. It owns a
    // copy of the ids, needed later for the cache and for the game's answer.
    auto reply = [this, ids = *mailIds, share, epoch, callback = std::move(callback)](
                     bool success, const std::string& message, const std::optional<ValueMap>& map) {
        const std::string json = map ? PlainJSON::Serialize(*map) : std::string();
        // A reply without a map counts as success, since there is no error code in it.
        if (success && (!map || !map->Contains(ErrorMessageCode))) {
            if (share) {
                NYX_LOG("Succeed share mails {0} {1}", message, map ? static_cast<int64_t>(map->size()) : -1);
            } else {
                NYX_LOG("Succeed UnShare mails " + message + " " + json);
            }
            if (IsCurrent(epoch)) {
                MailCacheManager::UpdateIsShared(ids, share);
            }
            if (callback) {
                // Hands back the ids that were requested; the server's reply is not searched for
                // ids. The failure branch passes the same list, so its presence does not show that
                // anything was changed.
                callback(true, Codes::CODE_SUCCEED, message, ids);
            }
            return;
        }
        const Value* error = map ? map->Find(ErrorMessageKey) : nullptr;
        const std::string errorText = error && !error->IsNull() ? PlainJSON::SafeGetString(*map, ErrorMessageKey) : "";
        const char* flag = success ? "True" : "False";
        std::string text;
        // The two texts differ in what the game sees: for sharing, the serialized reply is part of
        // the message, while for unsharing it goes to the log only.
        if (share) {
            const std::string detail = map ? errorText + " data=" + json : std::string();
            text = Base::Format("Error share mails success={0} message={1} errorMsg={2}", flag, message, detail);
            NYX_LOG(text);
        } else {
            NYX_LOG(Base::Format("Error UnShare mails success={0} message={1} errorMsg={2} data={3}", flag, message,
                                 errorText, json));
            text = Base::Format("Error UnShare mails success={0} message={1} errorMsg={2}", flag, message, errorText);
        }
        if (callback) {
            callback(success, Codes::CODE_FAIL, text, ids);
        }
    };
    const ValueMap parameters{{"nmids", JoinIds(*mailIds, 0, mailIds->size())}};
    if (share) {
        Put("/mail/share", parameters, std::move(reply));
    } else {
        Delete("/mail/share", parameters, std::move(reply));
    }
}

} // namespace NYX
