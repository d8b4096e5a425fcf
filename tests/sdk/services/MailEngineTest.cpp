/*
 * Runs the mail engine against a development mail server that records requests and can fail,
 * stall, hold or drop its answers. Opening the engine starts a synchronisation: it fetches the id
 * list, then the missing briefs in batches, refreshes flags, and calls back when done. Later mails
 * arrive by push, by polling or by a group copy, and end up in the same static cache that the
 * first tests cover. The fixture's callbacks collect synchronisation ends, new mails and lost ids
 * in members, and the tests step the loop until these change. Several tests switch the character
 * while an answer is outstanding, to check that late data touches neither the new cache nor the
 * new start-up.
 */
#include "sdk/services/mail/SDKMail.h"

#include "base/Exception.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "devserver/services/mail/MailService.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/Codes.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/services/mail/MailCacheManager.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace NYX {
namespace {

using namespace testing;
using Event = SDKEventBus::V3EventType;
using Ids = std::vector<int64_t>;

// Holds one logged-in character and the mail service that answers for it. The engine and the cache
// are shared by the whole run, so the constructor and destructor have to leave both as the next
// test expects them.
class MailEngine : public Testing::SdkServicesTest {
protected:
    MailEngine() {
        // The cache's index in memory lives for the run, and each test's character has the same id: it starts from its
        // own empty folder.
        MailCacheManager::ForgetCharacter();
        EXPECT_TRUE(StartSdk().Success);
        LogIn();
        m_Character = Hub().CharacterInfo().CharacterId;
    }
    ~MailEngine() override {
        // The callbacks given to Init hold this object, so the engine is closed here, before the
        // members they write to are destroyed.
        Engine().DeInit();
        Hooks::EnterMailRoom = nullptr;
    }

    static SDKMailImplement& Engine() { return SDKMailImplement::Instance(); }
    [[nodiscard]] DevServer::MailService& Mails() { return m_Mails; }
    [[nodiscard]] const std::string& Character() const { return m_Character; }

    /// Opens the engine and steps until the start-up synchronisation has called back.
    void Open() {
        // Reset before Init, so that the wait below sees the end of this opening and not that of
        // an earlier one.
        m_Synced = 0;
        SDKMail::Init(
            "client", nullptr, std::nullopt, false,
            [this](bool success, const std::string&, const std::optional<std::vector<MailDataPtr>>& mails) {
                EXPECT_TRUE(success);
                // A call without a list still adds an empty entry, so the size of m_NewMails is
                // the number of calls. Nothing clears it between openings.
                m_NewMails.push_back(mails.value_or(std::vector<MailDataPtr>()));
            },
            [this] { ++m_Synced; },
            [this](bool, int, const std::string&, const Ids& lost) {
                m_Lost.insert(m_Lost.end(), lost.begin(), lost.end());
            });
        // On a timeout this leaves Open alone; the test that called it carries on.
        ASSERT_TRUE(StepUntil([this] { return m_Synced > 0; }, 60));
    }
    /// Closes the engine once its files are written, and opens it again, as the next run of the game would.
    void Restart() {
        // The wait comes before the engine is closed. Briefs not yet on disk could otherwise be
        // asked for again, and tests that count requests would see extra ones.
        ASSERT_TRUE(StepUntil([] { return MailCacheManager::PendingWrites() == 0; }, 60));
        Engine().DeInit();
        Open();
    }
    [[nodiscard]] std::vector<size_t> BriefBatches() const {
        std::vector<size_t> sizes;
        // Requests pile up from the start of the test, across restarts. The const_cast is there
        // because Server() cannot be called on a const object.
        for (const DevServer::Request& request : const_cast<MailEngine*>(this)->Server().Requests("*/mail/brief")) {
            sizes.push_back(Base::Split(request.Field("nmids"), ',').size());
        }
        return sizes;
    }
    static int32_t TotalMails() {
        int32_t total = 0;
        // The total is returned right after this call, and the callback holds it by reference, so
        // the engine has to answer before GetBoxInfo returns. Page() relies on the same.
        Engine().GetBoxInfo([&](bool success, int, const std::string& message, const auto& boxes) {
            EXPECT_TRUE(success) << message;
            for (const BoxInfo& box : boxes.value_or(std::vector<BoxInfo>())) {
                total += box.TotalNum;
            }
        });
        return total;
    }
    static std::vector<MailDataPtr> Page(int32_t box, int32_t size) {
        std::vector<MailDataPtr> page;
        // The success flag is ignored: a failed call looks like an empty page.
        Engine().GetMailListNew(0, size, box, [&](bool, const std::string&, const auto& mails) {
            page = mails.value_or(std::vector<MailDataPtr>());
        });
        return page;
    }
    // Hands the notice to the engine as an event, wrapped as a shared pointer in a Value, with no
    // request to the server involved.
    static void Push(Event event, MailNotice notice) {
        Hub().FireEvent(event, {Base::Value(std::make_shared<MailNotice>(std::move(notice)))});
    }

    int m_Synced = 0;
    std::vector<std::vector<MailDataPtr>> m_NewMails;
    Ids m_Lost;

private:
    // Members are built before the constructor's body runs, so the service is in place when
    // StartSdk and LogIn are called there.
    DevServer::MailService m_Mails{Server(), Gateway()};
    std::string m_Character;
};

TEST_F(MailEngine, StartUpFetchesMissingBriefsInBatchesAndARestartFetchesNone) {
    Mails().DeliverMany(Character(), 250);
    Open();
    // Batches hold at most 100 ids: 250 mails make 100, 100 and 50.
    EXPECT_EQ(BriefBatches(), (std::vector<size_t>{100, 100, 50}));
    EXPECT_EQ(m_Synced, 1);
    EXPECT_EQ(TotalMails(), 250);

    Restart();
    // The same three entries as before the restart mean that no further brief request was sent.
    EXPECT_EQ(BriefBatches(), (std::vector<size_t>{100, 100, 50})) << "Every brief is on the device.";
    EXPECT_EQ(TotalMails(), 250);
    const std::vector<MailDataPtr> page = Page(0, 250);
    ASSERT_THAT(page, SizeIs(250));
    EXPECT_EQ(page.front()->Brief, "brief 250") << "Newest first.";
    EXPECT_THAT(Server().Requests("*/mail/status"), SizeIs(Ge(1))) << "Unread mails have their flags refreshed.";
}

TEST_F(MailEngine, ADamagedCacheIsRebuiltFromTheServerLosingNothing) {
    const Ids ids = Mails().DeliverMany(Character(), 30);
    Open();
    ASSERT_TRUE(StepUntil([] { return MailCacheManager::PendingWrites() == 0; }, 60));
    const std::string table = MailCacheManager::GetCachingDataPath(MailCacheManager::MailBoxCacheKey, true);
    const std::string mail = MailCacheManager::GetMailCachingDataPath("mail_" + std::to_string(ids[3]), 0);
    for (const std::string& path : {table, mail}) {
        Base::Bytes bytes = Base::File::ReadBytes(path);
        // Flips bits without changing the length. In CBC this garbles one block and alters the
        // next, so the padding may well still decode and the damage show up only in the text.
        bytes[bytes.size() / 2] ^= 0x5A;
        Base::File::WriteAtomic(path, bytes);
    }

    Restart();
    EXPECT_EQ(TotalMails(), 30);
    const std::vector<MailDataPtr> page = Page(0, 30);
    ASSERT_THAT(page, SizeIs(30));
    // The page runs newest first: of 30 mails, brief 30 is at index 0 and brief 4 at 30 - 4 = 26.
    // It is ids[3], the mail whose file was damaged.
    EXPECT_EQ(page[26]->Brief, "brief 4");
    int64_t found = 0;
    Engine().GetMailContent(ids[3], [&](bool success, const std::string& message, const MailDataPtr& data) {
        EXPECT_TRUE(success) << message;
        found = data ? data->MailId() : 0;
    });
    ASSERT_TRUE(StepUntil([&] { return found != 0; }, 60));
    EXPECT_EQ(found, ids[3]);
}

TEST_F(MailEngine, ThreeFailedIdListsStillEndTheSynchronisationOnce) {
    // The third argument is how many answers the fault applies to, here as many as the engine
    // makes attempts.
    Server().Inject("*/mail/nmid", {.Status = 503}, 3);
    Open();
    // Leaves time for a fourth request or a second callback, either of which the checks below
    // would catch.
    Settle();
    EXPECT_THAT(Server().Requests("*/mail/nmid"), SizeIs(3));
    EXPECT_EQ(m_Synced, 1);
}

TEST_F(MailEngine, PushedMailsReachTheGameAndWaitingIdsAreAllFetched) {
    Open();
    LostMail good;
    good.mail_brief_info.emplace().brief = "pushed";
    good.mail_brief_info->baseObj.emplace().nmid = 9001;
    LostMail broken;
    broken.mail_brief_info.emplace().brief = "no base";
    // The broken entry goes first, so giving up at it would also lose the good one.
    Push(Event::RefreshMail, {.new_mails = std::vector<LostMail>{broken, good}});
    ASSERT_TRUE(StepUntil([this] { return !m_NewMails.empty(); }, 10));
    ASSERT_THAT(m_NewMails[0], SizeIs(1)) << "The entry without base is skipped, not the batch.";
    EXPECT_EQ(m_NewMails[0][0]->Brief, "pushed");
    // The push carried the brief itself, so nothing had to be fetched. It named no box, and the
    // mail is stored in box 0.
    EXPECT_THAT(Server().Requests("*/mail/brief"), IsEmpty());
    EXPECT_EQ(MailCacheManager::GetBoxID(9001), 0);

    // Ids pushed while the start-up synchronisation runs wait; each deferral adds to the waiting ones.
    Engine().DeInit();
    // The stalled list keeps the start-up open. Init is called directly here, because Open() would
    // wait for a synchronisation that cannot end yet.
    Server().Inject("*/mail/nmid", {.Stall = true});
    m_Synced = 0;
    SDKMail::Init(
        "client", nullptr, std::nullopt, false,
        [this](bool, const std::string&, const auto& mails) {
            m_NewMails.push_back(mails.value_or(std::vector<MailDataPtr>()));
        },
        [this] { ++m_Synced; }, nullptr);
    const Ids first = Mails().DeliverMany(Character(), 1);
    const Ids second = Mails().DeliverMany(Character(), 1);
    Engine().NewMail(first);
    // Both calls come while the start-up runs. If the second list replaced the first instead of
    // joining it, first[0] would be lost.
    Engine().NewMail(second);
    Push(Event::MailStatusChange, {});
    EXPECT_FALSE(Engine().IsGetBriefComplete()) << "A status notice does not end the brief half.";
    // One request came from Open() and the second is the stalled one. Release must wait until it
    // has reached the server, or there would be nothing to let go.
    ASSERT_TRUE(StepUntil([this] { return Server().Requests("*/mail/nmid").size() == 2; }, 60));
    Server().Release();
    const auto cached = [](int64_t id) { return MailCacheManager::GetBoxID(id) != MailCacheManager::BoxIdNotFound; };
    ASSERT_TRUE(StepUntil([&] { return m_Synced > 0 && cached(first[0]) && cached(second[0]); }, 60));
    EXPECT_NE(MailCacheManager::GetBoxID(first[0]), MailCacheManager::BoxIdNotFound);
    EXPECT_NE(MailCacheManager::GetBoxID(second[0]), MailCacheManager::BoxIdNotFound);
}

TEST_F(MailEngine, PollingFetchesNewMailsAndAPushedStatusOnlyAddsFlags) {
    Mails().DeliverMany(Character(), 3);
    Open();
    const Ids fresh = Mails().DeliverMany(Character(), 2);
    Engine().PollingOfflineMails();
    ASSERT_TRUE(StepUntil([this] { return !m_NewMails.empty(); }, 60));
    EXPECT_THAT(m_NewMails.back(), SizeIs(2));
    // The poll names the newest id the cache knows. Ids are handed out in sequence, so that is the
    // one just below the first fresh mail.
    EXPECT_EQ(Server().Requests("*/mail/polling").back().Field("latest_nmid"), std::to_string(fresh[0] - 1));

    Push(Event::MailStatusChange, {.status_change_mails = std::vector<MailStatusChangeNotification>{{fresh[1], 9}}});
    // m_Synced was 1 after Open() and is not reset, so 2 means one more call, made for the status
    // notice.
    EXPECT_TRUE(StepUntil([this] { return m_Synced == 2; }, 10)) << "The game hears of the change.";
    EXPECT_EQ(MailCacheManager::LoadMails({fresh[1]}, 0).at(0)->Base->Flags, 9);
}

TEST_F(MailEngine, AGroupMailNoticeCopiesTheGroupsMailsWhichTheNextPollBrings) {
    Open();
    Mails().PostToGroup("7", {.Subject = "to the guild", .Brief = "guild"});
    // The outer list holds the event's arguments; its one argument is itself a list of the group's
    // id and type. Flattened, the event would carry two arguments.
    Hub().FireEvent(Event::NewMailToGroup, Base::ValueList{Base::Value(Base::ValueList{7, 2})});
    ASSERT_TRUE(StepUntil([this] { return !Server().Requests("*/mail/copy").empty(); }, 60));
    const DevServer::Request copy = Server().Requests("*/mail/copy").back();
    EXPECT_EQ(copy.Field("from_actual_id"), "7");
    EXPECT_EQ(copy.Field("from_actual_type"), "2");
    EXPECT_EQ(copy.Field("from_timestamp"), "0");
    // The poll has to wait until the server has made the copy, otherwise it would find no new mail
    // and bring nothing.
    ASSERT_TRUE(StepUntil([this] { return !Mails().Mails(Character()).empty(); }, 60));
    Engine().PollingOfflineMails();
    ASSERT_TRUE(StepUntil([this] { return !m_NewMails.empty(); }, 60));
    ASSERT_THAT(m_NewMails[0], SizeIs(1));
    EXPECT_EQ(m_NewMails[0][0]->Brief, "guild");
}

TEST_F(MailEngine, ACharacterSwitchLeaksNothingBetweenCharacters) {
    Mails().DeliverMany(Character(), 5);
    Open();
    const std::string first = Character();
    ASSERT_TRUE(StepUntil([] { return MailCacheManager::PendingWrites() == 0; }, 60));

    LogIn("43");
    const std::string second = Hub().CharacterInfo().CharacterId;
    ASSERT_NE(second, first);
    const Ids theirs = Mails().DeliverMany(second, 2);
    // The login alone does not tell the engine of the new character; this event does, and the
    // total of 0 right after it shows that the five earlier mails are out of view.
    Hub().FireEvent(Event::OnCharacterLogin, {second});
    EXPECT_EQ(TotalMails(), 0);
    Engine().PollingOfflineMails();
    ASSERT_TRUE(StepUntil([this] { return !m_NewMails.empty(); }, 60));
    EXPECT_EQ(Server().Requests("*/mail/polling").back().Field("latest_nmid"), "") << "Not the first one's newest id.";
    EXPECT_EQ(TotalMails(), 2);
    // Newest first, so the older of the two mails is at index 1.
    EXPECT_EQ(Page(0, 10).at(1)->MailId(), theirs[0]);
    ASSERT_TRUE(StepUntil([] { return MailCacheManager::PendingWrites() == 0; }, 60));
    const std::string root = MailCacheManager::CachingDataPath();
    // One file per mail in the folder of its box: two for the second character, and the first
    // one's five left as they were.
    EXPECT_THAT(Base::Directory::Files(root + "/character_" + second + "/box_0"), SizeIs(2));
    EXPECT_THAT(Base::Directory::Files(root + "/character_" + first + "/box_0"), SizeIs(5));

    // Opening the first character's mails again, without closing the second's, shows only the first's.
    LogIn("42");
    ASSERT_EQ(Hub().CharacterInfo().CharacterId, first);
    Open();
    EXPECT_EQ(TotalMails(), 5);
}

TEST_F(MailEngine, ALateReplyForTheFormerCharacterChangesNoCache) {
    Open();
    // Switched on before the stall, as the test recognises the dropped reply by its log line.
    EnableLogs();
    const Ids theirs = Mails().DeliverMany(Character(), 1);
    Server().Inject("*/mail/brief", {.Stall = true});
    Engine().NewMail(theirs);
    // The request must have left under the former character before the switch, or there would be
    // no late reply to test.
    ASSERT_TRUE(StepUntil([this] { return !Server().Requests("*/mail/brief").empty(); }, 60));

    // Only the mails change hands here; the token stays, so that nothing waits on the stalled request.
    Hub().CharacterInfo().CharacterId = "another";
    Hub().FireEvent(Event::OnCharacterLogin, {"another"});
    Server().Release();
    ASSERT_TRUE(
        StepUntil([] { return Logged("Dropped the briefs of a character whose mails are no longer open."); }, 60));
    EXPECT_EQ(MailCacheManager::GetBoxID(theirs[0]), MailCacheManager::BoxIdNotFound);
    EXPECT_THAT(m_NewMails, IsEmpty());

    // Delivered under the first character's id on purpose: the token is still that one's, so the
    // server goes on answering with its mails.
    const Ids mine = Mails().DeliverMany(Character(), 1);
    Engine().NewMail(mine);
    ASSERT_TRUE(StepUntil([this] { return !m_NewMails.empty(); }, 60)) << "The new character's fetch is not held up.";
    EXPECT_EQ(m_NewMails[0].at(0)->MailId(), mine[0]);
}

TEST_F(MailEngine, ACharacterSwitchDuringTheStartUpStillEndsIt) {
    Mails().DeliverMany(Character(), 2);
    Open();
    // The id list, then (with the briefs all cached) the status refresh, answers after the switch.
    for (const char* stalled : {"*/mail/nmid", "*/mail/status"}) {
        SCOPED_TRACE(stalled);
        ASSERT_TRUE(StepUntil([] { return MailCacheManager::PendingWrites() == 0; }, 60));
        Engine().DeInit();
        // The pass before ended as "another", so the id is put back before the engine opens again.
        Hub().CharacterInfo().CharacterId = Character();
        // Counted before the opening, since earlier openings may have sent the same request; the
        // wait below needs one more than this.
        const size_t asked = Server().Requests(stalled).size();
        Server().Inject(stalled, {.Stall = true});
        m_Synced = 0;
        SDKMail::Init(
            "client", nullptr, std::nullopt, false, [](bool, const std::string&, const auto&) {},
            [this] { ++m_Synced; }, nullptr);
        ASSERT_TRUE(StepUntil([&] { return Server().Requests(stalled).size() > asked; }, 60));
        Hub().CharacterInfo().CharacterId = "another";
        Hub().FireEvent(Event::OnCharacterLogin, {"another"});
        Server().Release();
        ASSERT_TRUE(StepUntil([this] { return m_Synced > 0; }, 60)) << "The game hears that the start-up is over.";
        EXPECT_TRUE(Engine().IsGetBriefComplete()) << "Pushed ids would wait for good.";
        EXPECT_EQ(TotalMails(), 0) << "The former character's list changes the new one's cache in no way.";
    }
}

TEST_F(MailEngine, ABriefRunEndedByACharacterSwitchWritesNothingForTheNewCharacter) {
    Mails().DeliverMany(Character(), 150);
    // The first batch goes through; the second is answered only after the switch.
    Server().Inject("*/mail/brief", {.Stall = true}, 2);
    m_Synced = 0;
    SDKMail::Init(
        "client", nullptr, std::nullopt, false, [](bool, const std::string&, const auto&) {}, [this] { ++m_Synced; },
        nullptr);
    ASSERT_TRUE(StepUntil([this] { return Server().Requests("*/mail/brief").size() == 1; }, 60));
    Server().Release();
    ASSERT_TRUE(StepUntil([this] { return Server().Requests("*/mail/brief").size() == 2; }, 60));
    // Between the batches' answers: the first hundred briefs belong to the former character, the
    // last fifty arrive when "another" is set.
    Hub().CharacterInfo().CharacterId = "another";
    Hub().FireEvent(Event::OnCharacterLogin, {"another"});
    Server().Release();
    ASSERT_TRUE(StepUntil([this] { return m_Synced > 0; }, 60));
    // An id list wrongly queued would reach the disk only now, so the file check has to come after
    // the queue is empty.
    ASSERT_TRUE(StepUntil([] { return MailCacheManager::PendingWrites() == 0; }, 60));
    const std::string folder = MailCacheManager::CachingDataPath() + "/character_another";
    EXPECT_FALSE(Base::File::Exists(folder + "/" + MailCacheManager::MailIDListCacheKey))
        << "The former character's id list is not the new one's.";
    EXPECT_EQ(TotalMails(), 0);
}

TEST_F(MailEngine, AFormerCharactersLateBriefsDoNotEndTheNextOpeningsStartUp) {
    Mails().DeliverMany(Character(), 3);
    EnableLogs();
    // The first opening's briefs and the second's both wait, and are let go together.
    Server().Inject("*/mail/brief", {.Stall = true}, 2);
    // Opens without waiting, unlike Open(), because both openings are meant to be stuck on their
    // briefs at the same time.
    const auto open = [this] {
        SDKMail::Init(
            "client", nullptr, std::nullopt, false, [](bool, const std::string&, const auto&) {},
            [this] { ++m_Synced; }, nullptr);
    };
    open();
    ASSERT_TRUE(StepUntil([this] { return Server().Requests("*/mail/brief").size() == 1; }, 60));
    Engine().DeInit();
    Hub().CharacterInfo().CharacterId = "another";
    // Set to zero between the two openings, so the count at the end belongs to whatever ends after
    // the second one began.
    m_Synced = 0;
    open();
    ASSERT_TRUE(StepUntil([this] { return Server().Requests("*/mail/brief").size() == 2; }, 60));
    Server().Release();
    // The two answers may be handled in either order, so the wait asks for both signs: the second
    // start-up's end and the dropped briefs of the first.
    ASSERT_TRUE(StepUntil(
        [this] { return m_Synced > 0 && Logged("Dropped the briefs of a character whose mails are no longer open."); },
        60));
    // Gives a surplus callback from the first opening time to arrive before the count is checked.
    Settle();
    EXPECT_EQ(m_Synced, 1) << "Only the second opening's own briefs end its start-up.";
    // The token never changed, so the server offers the same three mails to the second opening,
    // which stores them for "another".
    EXPECT_EQ(TotalMails(), 3);
}

TEST_F(MailEngine, ContentIsAskedForOnceAndAnEmptyReplyStoresNothing) {
    const Ids ids = Mails().DeliverMany(Character(), 2);
    Open();
    std::vector<std::pair<bool, std::string>> answers;
    const auto record = [&](bool success, const std::string& message, const MailDataPtr& mail) {
        // Keeps the body where there is one and the message otherwise, so one list shows both
        // outcomes.
        answers.emplace_back(success, mail && mail->Body ? *mail->Body : message);
    };
    Engine().GetMailContent(ids[0], record);
    // Asked while the first request is still under way, so it is refused before that one is
    // answered: the refusal is answers[0] and the content answers[1].
    Engine().GetMailContent(ids[0], record);
    ASSERT_TRUE(StepUntil([&] { return answers.size() == 2; }, 60));
    EXPECT_EQ(answers[0], std::pair(false, std::string("Get mail content is failed.last http request not finish.")));
    EXPECT_EQ(answers[1], std::pair(true, std::string("body 1")));

    // From here on the content request succeeds but carries no mail. The engine must report
    // failure and leave the cached mail as the brief left it.
    Server().Serve("*/mail/content", DevServer::Response::Json("{}"));
    Engine().GetMailContent(ids[1], record);
    ASSERT_TRUE(StepUntil([&] { return answers.size() == 3; }, 60));
    EXPECT_FALSE(answers[2].first);
    EXPECT_EQ(MailCacheManager::LoadMails({ids[1]}, 0).at(0)->Body, "") << "The brief's empty body stays.";
}

TEST_F(MailEngine, DeletingABoxThatReservesMailsRemovesOnlyWhatTheServerDropped) {
    const Ids ids = Mails().DeliverMany(Character(), 3);
    Open();
    // Empty until the callback runs, so the wait can tell "no answer yet" from "answered false".
    std::optional<bool> read;
    Engine().ReadMail(
        std::to_string(ids[0]), std::nullopt, [&](bool ok, const auto&, const auto&) { read = ok; }, true);
    ASSERT_TRUE(StepUntil([&] { return read.has_value(); }, 60));
    std::optional<bool> deleted;
    SDKMail::DeleteBoxMail("0", true, [&](bool ok, const auto&, const auto&) { deleted = ok; }, std::nullopt);
    ASSERT_TRUE(StepUntil([&] { return deleted.has_value(); }, 60));
    EXPECT_TRUE(*deleted);
    // The flag travels as the text "True", with a capital letter.
    EXPECT_EQ(Server().Requests("*/mail/box").back().Field("reserve_unread_or_attachment_unfetched"), "True");
    // The read mail without an attachment is gone, while the two unread ones are reserved. The
    // cache follows the server's choice here and does not empty the whole box.
    EXPECT_THAT(MailCacheManager::LoadAllBoxMailIDList(), UnorderedElementsAre(ids[1], ids[2]));
}

TEST_F(MailEngine, AMoveWhoseAnswerIsLostIsInTheServersBoxAfterTheNextStart) {
    const Ids ids = Mails().DeliverMany(Character(), 2);
    Open();
    // The server makes the move and the connection drops before its answer.
    Server().Inject("*/mail/move", {.DropAfter = 0});
    std::optional<bool> moved;
    SDKMail::CollectionMail(
        std::to_string(ids[0]), "1", [&](bool ok, const auto&, const auto&) { moved = ok; }, std::nullopt);
    ASSERT_TRUE(StepUntil([&] { return moved.has_value(); }, 60));
    EXPECT_FALSE(*moved);
    // The two sides now differ: the cache keeps the mail in box 0 while the server has it in box
    // 1.
    EXPECT_EQ(MailCacheManager::GetBoxID(ids[0]), 0);
    ASSERT_EQ(Mails().Mails(Character()).at(0).Box, 1);

    Restart();
    // The id list alone would not reveal the move, since the id is known already; the mail is
    // asked for because its move was left in doubt.
    EXPECT_EQ(MailCacheManager::GetBoxID(ids[0]), 1);
    EXPECT_THAT(Page(0, 10), SizeIs(1));
    EXPECT_THAT(Page(1, 10), SizeIs(1));
    EXPECT_EQ(Server().Requests("*/mail/brief").back().Field("nmids"), std::to_string(ids[0]))
        << "Only the mail in doubt is asked for again.";

    Restart();
    EXPECT_EQ(MailCacheManager::GetBoxID(ids[0]), 1);
    EXPECT_THAT(Server().Requests("*/mail/brief"), SizeIs(2)) << "Once its box is known, it is not asked for again.";
    // The record of moves in doubt is deleted once none is left.
    EXPECT_FALSE(Base::File::Exists(MailCacheManager::GetCachingDataPath(MailCacheManager::MovingMailCacheKey, true)));
}

TEST_F(MailEngine, ACollectAskedForAgainTakesTheAttachmentOnce) {
    const int64_t id = Mails().Deliver(Character(), {.HasAttachment = 1, .Subject = "supplies", .Attachment = "wood"});
    Open();
    std::vector<Base::Value> collected;
    // The second request starts only after the first is answered, so this is a repeat of a
    // finished collection and not two at once.
    for (size_t asked = 1; asked <= 2; ++asked) {
        SDKMail::CollectionMail(
            std::to_string(id), "1",
            [&](bool ok, const std::string& message, const std::optional<Base::ValueMap>& map) {
                EXPECT_TRUE(ok) << message;
                const Base::Value* listed = map ? map->Find("collected_nmids") : nullptr;
                // A reply without the list is stored as an empty Value, which differs from an
                // empty list. The check on collected[1] therefore also proves that the key was
                // there.
                collected.push_back(listed ? *listed : Base::Value());
            },
            std::nullopt);
        ASSERT_TRUE(StepUntil([&] { return collected.size() == asked; }, 60));
    }
    EXPECT_EQ(collected[0], Base::Value(Base::ValueList{id}));
    EXPECT_EQ(collected[1], Base::Value(Base::ValueList{})) << "The second move grants nothing.";
    const DevServer::MailService::Mail held = Mails().Mails(Character()).at(0);
    EXPECT_EQ(held.Box, 1);
    EXPECT_EQ(held.Flags & 8, 8) << "The attachment is marked taken.";
    EXPECT_EQ(Mails().Repeated(id), 1) << "The service counts the collection asked again.";
    // The repeat left a single entry for the mail, not one for each move.
    EXPECT_EQ(MailCacheManager::LoadAllBoxMailIDList(), Ids{id});
    EXPECT_EQ(MailCacheManager::GetBoxID(id), 1);
}

// A claim that the service took, but whose answer comes after the player logged out, grants nothing in the session
// in force: the game hears that the claim's session has gone, and the box leaves the mail where the next start finds
// it.
TEST_F(MailEngine, AClaimAnsweredAfterALogoutTellsTheGameOfNoSuccess) {
    const int64_t id = Mails().Deliver(Character(), {.HasAttachment = 1, .Subject = "supplies", .Attachment = "wood"});
    Open();
    // Unlike a stalled request, this one is carried out by the service; its answer alone is kept
    // back.
    Server().Inject("*/mail/move", {.HoldAnswer = true});
    std::optional<std::pair<bool, std::string>> heard;
    SDKMail::CollectionMail(
        std::to_string(id), "1",
        [&](bool ok, const std::string& message, const std::optional<Base::ValueMap>&) { heard.emplace(ok, message); },
        std::nullopt);
    // Once an answer is being held, the service has done its work, so the logout falls between the
    // deed and the news of it.
    ASSERT_TRUE(StepUntil([&] { return Server().Holding("*/mail/move") == 1; }, 60));
    SDKAuth::LogOutV3(nullptr);
    Server().Release();
    ASSERT_TRUE(StepUntil([&] { return heard.has_value(); }, 60));
    EXPECT_FALSE(heard->first);
    EXPECT_EQ(heard->second, SessionTicket::GoneMessage);
    // Compared with box 1 and not with 0, so a cache that no longer knows the mail passes as well.
    EXPECT_NE(MailCacheManager::GetBoxID(id), 1);
    EXPECT_EQ(Mails().Mails(Character()).at(0).Flags & 8, 8) << "the service took the attachment all the same";
}

TEST_F(MailEngine, TheFacadeRefusesWhileTheServiceIsOffAndChecksShareLists) {
    Hub().ServiceStatus().MailServiceOpened = false;
    std::optional<std::string> refused;
    SDKMail::SendMail("{}", [&](bool, const std::string& message, const auto&) { refused = message; }, std::nullopt);
    // Checked without stepping the loop: the refusal has to come from within the call itself.
    EXPECT_EQ(refused, "sdk mail service isn't opened");
    Hub().ServiceStatus().MailServiceOpened = true;

    std::optional<int> code;
    // Round brackets make a list of 51 entries, all 1. It is refused with a code before the call
    // returns.
    SDKMail::ShareMails(Ids(51, 1), [&](bool, int result, const std::string&, const auto&) { code = result; });
    EXPECT_EQ(code, Codes::CODE_ARGS_INVALID);

    // The obsolete text forms: a part that is no number is 0 for reads and dropped for deletes.
    std::optional<bool> marked;
    std::optional<bool> deleted;
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    SDKMail::ReadMails(
        std::optional<std::string>("12,,x"), [&](bool ok, const auto&, const auto&) { marked = ok; }, std::nullopt);
    SDKMail::DeleteMail(
        "", std::optional<std::string>("12,x,34"), [&](bool ok, const auto&, const auto&) { deleted = ok; }, false,
        std::nullopt);
#pragma clang diagnostic pop
    ASSERT_TRUE(StepUntil([&] { return marked && deleted; }, 60));
    // "12,,x" has three parts; the empty one and the x each become 0. The delete form leaves out
    // its x, so "12,x,34" becomes "12,34".
    EXPECT_EQ(Server().Requests("*/mail/read/mark").back().Field("nmid_list"), "12,0,0");
    EXPECT_EQ(Server().Requests("/mailserver/mail").back().Field("nmid_list"), "12,34");
    // The payload is already passed as the first argument, so a parameter of the same name would
    // clash with it and the call throws.
    EXPECT_THROW(SDKMail::SendMail("{}", nullptr, Base::ValueMap{{"payload", 1}}), Base::ArgumentException)
        << "The game's parameters may not name the operation's own.";

    MailStruct mail;
    // The game id is set to an empty text and stays "" in the JSON, while the fields left unset
    // come out as null. The server id has no place in the output at all.
    mail.receivrInfoList.push_back({.userID = 7, .gameID = "", .serverID = "never written"});
    mail.mailInfo.Title = "hi";
    const std::string json = SDKMail::PayloadJson(mail);
    EXPECT_THAT(
        json,
        StartsWith(
            R"({"receivers":[{"id":7,"type":0,"gameid":"","to":null,"biuserid":null,"notify_address":null}],"mail":{"base":{"head":{"from":null,)"));
    // The title set above is what appears as the brief.
    EXPECT_THAT(json, HasSubstr(R"("brief":"hi","body":null,)")) << "A text left unset is null, a set one kept.";
    EXPECT_THAT(json, Not(HasSubstr("never written")));
}

} // namespace
} // namespace NYX
