/*
 * Drives the static mail cache through its public functions and checks both what it answers from
 * memory and what it leaves on disk. Saving a mail updates an index in memory and queues a file
 * for a save thread; the table, which lists the mails of each box, is queued by a separate call.
 * Because the cache is static, the fixture resets it around the tests and imitates a new run by
 * flushing, closing, forgetting and opening again, in that order. Many tests damage, delay or
 * block files between those steps and then look at what the next read makes of them.
 */
#include "sdk/services/mail/MailCacheManager.h"

#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/main/Eventually.h"
#include "support/main/NoSpace.h"
#include "support/sdk/SdkTest.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace NYX {
namespace {

using namespace testing;
using Cache = MailCacheManager;

// The brief carries the id, so a test can search a file's text for "brief 12" to tell plain from
// encrypted content. The middle part of the head, the body and the expiry stay unset, which gives
// the round trip some nulls to carry.
MailDataPtr Mail(int64_t id, int32_t box, double createTime, int32_t flags = 0, int32_t hasAttachment = 0) {
    auto mail = std::make_shared<MailData>();
    mail->Brief = "brief " + std::to_string(id);
    mail->HasAttachment = hasAttachment;
    auto& base = mail->Base.emplace();
    base.MailId = id;
    base.BoxId = box;
    base.Flags = flags;
    base.CreateTime = createTime;
    base.Head = MailData::MailHead{"from", std::nullopt, "subject"};
    return mail;
}

class MailCache : public Testing::SdkTest {
protected:
    // The id is set first because the cache's paths are built from it: forgetting and opening
    // under another id would start the test from the wrong folder.
    MailCache() {
        StartPump();
        SwitchTo("c1");
        // The index in memory lives for the run; each test starts from its own empty folder.
        Cache::ForgetCharacter();
        Cache::Init();
        // Writes that an earlier test left queued go out first, so that the queue starts empty.
        EXPECT_TRUE(Testing::Eventually([] { return Cache::PendingWrites() == 0; }));
    }
    ~MailCache() override {
        Cache::DeInit();
        // A requester of the test captures its stack.
        Cache::SetBriefRequester(nullptr);
    }

    // Changes the id and nothing else. The index in memory still belongs to the former character
    // until the test calls ForgetCharacter, so the two calls go together.
    static void SwitchTo(const std::string& character) {
        V3SDKManager::Instance().CharacterInfo().CharacterId = character;
    }
    static void Flush() {
        // A failed ASSERT leaves this function but not its caller, so the test runs on after a
        // timeout and may report further failures that follow from this one.
        ASSERT_TRUE(StepUntil([] { return Cache::PendingWrites() == 0; }, 60));
        Settle();
    }
    /// Forgets what is in memory, as a new run would.
    static void Restart() {
        // The flush has to come before DeInit. With the save thread stopped, queued writes stay in
        // the queue, and the reopened cache would read older files or none.
        Flush();
        Cache::DeInit();
        Cache::ForgetCharacter();
        Cache::Init();
    }
    static std::string TablePath() { return Cache::GetCachingDataPath(Cache::MailBoxCacheKey, true); }
    // The box is part of the path, so moving a mail means a new file in one folder and a deletion
    // in another.
    static std::string MailPath(int64_t id, int32_t box) {
        return Cache::GetMailCachingDataPath("mail_" + std::to_string(id), box);
    }
    static std::vector<int64_t> Ids(const std::vector<MailDataPtr>& mails) {
        std::vector<int64_t> ids;
        for (const auto& mail : mails) {
            ids.push_back(mail->MailId());
        }
        return ids;
    }
    // The table is queued after the mails and by a call of its own; without it a restart would not
    // find the new mails in the index.
    void SaveAll(const std::vector<MailDataPtr>& mails) {
        for (const auto& mail : mails) {
            Cache::SaveMail(mail);
        }
        Cache::SaveBoxMailIDList();
    }
};

TEST_F(MailCache, FilesAreAesCbcUnderTheKeySettingThatOpensslReads) {
    SaveAll({Mail(12, 3, 1700000000.5, 1)});
    Flush();
    const std::string path = MailPath(12, 3);
    // CBC output with padding comes in whole blocks of 16 bytes.
    EXPECT_EQ(Base::File::Size(path) % 16, 0);
    EXPECT_THAT(Base::File::ReadText(path), Not(HasSubstr("brief 12")));

    // The key is the setting's UTF-8 bytes and the IV sixteen zero bytes.
    std::string keyHex;
    // openssl takes the key as hex, two digits a byte, so 'A' becomes 41. The cast matters where
    // char is signed: a byte of 0x80 or more would be negative and not print as two digits.
    for (const char c : SDKSettings::Current().MailCacheAESKey) {
        keyHex += fmt::format("{:02x}", static_cast<unsigned char>(c));
    }
    const std::string plain = Engine::Application::PersistentDataPath() + "/plain.json";
    const std::string command = fmt::format("openssl enc -d -aes-128-cbc -K {} -iv {} -in '{}' -out '{}' 2>&1", keyHex,
                                            std::string(32, '0'), path, plain);
    // openssl returns a non-zero status when the last block's padding does not decode, so the
    // status is checked before the output file is read.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string json = Base::File::ReadText(plain);
    EXPECT_THAT(json, HasSubstr(R"("Brief":"brief 12")"));
    // Mail() left this part of the head unset, and it is written as null, not left out.
    EXPECT_THAT(json, HasSubstr(R"("To":null)"));

    Restart();
    const auto loaded = Cache::LoadMails({12}, 3);
    ASSERT_THAT(loaded, SizeIs(1));
    EXPECT_EQ(*loaded[0], *Mail(12, 3, 1700000000.5, 1)) << "Every field, nulls included, comes back.";
    // The restart emptied the index, so this box number comes from the decrypted table on disk.
    EXPECT_EQ(Cache::GetBoxID(12), 3);
}

TEST_F(MailCache, AQueuedMailIsTheMailOfTheMomentOfTheRequest) {
    const MailDataPtr mail = Mail(1, 0, 10);
    Cache::SaveMail(mail);
    // The cache was handed a shared pointer to this same object. The old body after the restart
    // shows that the file's content was settled when SaveMail was called, not when the save thread
    // got to it.
    mail->Body = "changed after the request";
    Restart();
    EXPECT_EQ(Cache::LoadMails({1}, 0).at(0)->Body, std::nullopt);
}

TEST_F(MailCache, DamagedFilesAreDeletedAndTheirMailsAskedForAgain) {
    std::vector<int64_t> asked;
    Cache::SetBriefRequester(
        [&](const std::vector<int64_t>& ids) { asked.insert(asked.end(), ids.begin(), ids.end()); });
    SaveAll({Mail(1, 0, 30), Mail(2, 0, 20), Mail(3, 0, 10)});
    Restart();
    const std::string truncated = MailPath(2, 0);
    const Base::Bytes bytes = Base::File::ReadBytes(truncated);
    // Two kinds of damage: taking 5 bytes off leaves a length that is no multiple of 16, and the
    // file of mail 3 is left with no bytes at all.
    Base::File::WriteAtomic(truncated, Base::ByteView(bytes).first(bytes.size() - 5));
    Base::File::WriteAtomic(MailPath(3, 0), std::string_view());

    EXPECT_EQ(Ids(Cache::LoadMails({1, 2, 3}, 0)), (std::vector<int64_t>{1}));
    EXPECT_FALSE(Base::File::Exists(MailPath(2, 0)));
    EXPECT_FALSE(Base::File::Exists(MailPath(3, 0)));
    // One load reports both lost mails in the order asked for, and the index drops them as well,
    // so that the list below holds mail 1 alone.
    EXPECT_EQ(asked, (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(Cache::LoadAllBoxMailIDList(), (std::vector<int64_t>{1}));
    EXPECT_EQ(Cache::CryptoFailedCount(), 0) << "A mail file does not count.";

    // Any write still queued for the table would replace the damaged text below, so the queue is
    // emptied first.
    Flush();
    Base::File::WriteAtomic(TablePath(), std::string_view("not a table"));
    Restart();
    EXPECT_TRUE(Cache::LoadAllBoxMailIDList().empty());
    EXPECT_EQ(Cache::CryptoFailedCount(), 1);
    EXPECT_FALSE(Base::File::Exists(TablePath()));
}

TEST_F(MailCache, FourBoxTableDecryptionFailuresSwitchToPlainFilesForGood) {
    SaveAll({Mail(5, 1, 1)});
    Flush();
    // Readable JSON but not encrypted: decryption fails and is counted, while the plain read that
    // follows succeeds. That is why this file stays, unlike the "not a table" one of the test
    // before.
    const std::string wellFormed = R"({"$type":"BoxMailTable","boxes":[{"boxId":1,"entries":[]}]})";
    for (int failure = 1; failure <= 4; ++failure) {
        Base::File::WriteAtomic(TablePath(), std::string_view(wellFormed));
        Restart();
        // The table is read when something first needs it, not by Init, so this call has to come
        // before the count is checked.
        EXPECT_THAT(Cache::GetBoxInfo(), IsEmpty()) << "The plain table is read.";
        EXPECT_TRUE(Base::File::Exists(TablePath()));
        EXPECT_EQ(Cache::CryptoFailedCount(), failure);
        EXPECT_EQ(Cache::IsCryptoFailedLimited(), failure == 4);
    }
    Settle();
    EXPECT_EQ(Engine::Preferences::GetInt(Cache::MailCryptoFailedKey), 4);
    // Mail 5 was written encrypted before the switch. Its box is passed in, because the plain
    // table that was read lists no mails.
    EXPECT_THAT(Cache::LoadMails({5}, 1), IsEmpty()) << "An encrypted file fails the plain read.";
    EXPECT_FALSE(Base::File::Exists(MailPath(5, 1)));
    SaveAll({Mail(6, 1, 1)});
    Flush();
    EXPECT_THAT(Base::File::ReadText(MailPath(6, 1)), HasSubstr("brief 6"));
}

TEST_F(MailCache, ASuccessfulDecryptionOfTheTableResetsTheCount) {
    // Three is one short of the limit of four. The count is still 3 after the restart and drops to
    // 0 once GetBoxID makes the cache read the table.
    Engine::Preferences::SetInt(Cache::MailCryptoFailedKey, 3);
    SaveAll({Mail(5, 1, 1)});
    Restart();
    EXPECT_EQ(Cache::CryptoFailedCount(), 3);
    EXPECT_EQ(Cache::GetBoxID(5), 1);
    EXPECT_EQ(Cache::CryptoFailedCount(), 0);
}

TEST_F(MailCache, EachCharacterHasItsOwnFilesAndAnUnsafeIdNone) {
    SaveAll({Mail(1, 0, 1)});
    Flush();
    SwitchTo("c2");
    Cache::ForgetCharacter();
    // Loads the index from the folder of the character now set; c2 has none yet, so mail 1 is
    // unknown and the biggest id is 0.
    Cache::UpdateBoxMailIDList();
    EXPECT_EQ(Cache::GetBoxID(1), Cache::BoxIdNotFound);
    EXPECT_EQ(Cache::GetBiggestMailID(), 0);
    SaveAll({Mail(2, 0, 1)});
    Flush();
    EXPECT_THAT(TablePath(), EndsWith("/nyx/mail/character_c2/box_mail_id_list"));

    SwitchTo("c1");
    Cache::ForgetCharacter();
    Cache::UpdateBoxMailIDList();
    EXPECT_EQ(Cache::LoadAllBoxMailIDList(), (std::vector<int64_t>{1}));

    for (const char* unsafe : {"..", ".", "a/../../x", "a\\b", "\0x"}) {
        // The last entry starts with a NUL, so strlen gives 0 for it; the length 2 keeps both the
        // NUL and the x.
        SwitchTo(std::string(unsafe, unsafe[0] ? std::strlen(unsafe) : 2));
        EXPECT_EQ(TablePath(), "") << unsafe;
        EXPECT_EQ(MailPath(1, 0), "") << unsafe;
        Cache::UpdateBoxMailIDList();
        // With an empty path nothing may reach the disk, so the folders counted below must still
        // be those of c1 and c2 alone.
        SaveAll({Mail(9, 0, 1)});
    }
    Flush();
    const std::string root = Cache::CachingDataPath();
    EXPECT_THAT(Base::Directory::Directories(root),
                UnorderedElementsAre(root + "/character_c1", root + "/character_c2"));
    // Where "a/../../x" would lead: from nyx/mail/character_a one step up is nyx/mail, the next is
    // nyx, and x would land there.
    EXPECT_FALSE(Base::Directory::Exists(Engine::Application::PersistentDataPath() + "/nyx/x"));
}

TEST_F(MailCache, WritesWaitForTheNextSaveThreadAndOnlyAFilesLatestIsWritten) {
    // Stops the save thread, so both saves below meet in the queue. They share a path, and the
    // second takes the place of the first: one write pending, not two.
    Cache::DeInit();
    Cache::SaveMailIDList(std::vector<int64_t>{1});
    Cache::SaveMailIDList(std::vector<int64_t>{1, 2});
    EXPECT_EQ(Cache::PendingWrites(), 1);
    const std::string path = Cache::GetCachingDataPath(Cache::MailIDListCacheKey, true);
    EXPECT_FALSE(Base::File::Exists(path));
    Cache::Init();
    Flush();
    // This read has to come first, since asking the same file for a MailData deletes it.
    EXPECT_EQ(Cache::DeserializeObject<std::vector<int64_t>>(path), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(Cache::DeserializeObject<MailData>(path), std::nullopt) << "Another record type is deleted.";
    EXPECT_FALSE(Base::File::Exists(path));
}

TEST_F(MailCache, ATableSavedAfterEachBatchOfAStartUpIsWrittenOnceAsItEnds) {
    // A hundred batches of briefs, each saving the table after it, while the save thread has not caught up.
    constexpr int64_t Batches = 100;
    constexpr int64_t PerBatch = 10;
    Cache::DeInit();
    for (int64_t batch = 0; batch < Batches; ++batch) {
        for (int64_t mail = 0; mail < PerBatch; ++mail) {
            // Ids run from 1 (batch 0, mail 0) to 1000 (batch 99, mail 9). The id is also the
            // create time, so mail 1000 is the newest and leads the table.
            const int64_t id = batch * PerBatch + mail + 1;
            Cache::SaveMail(Mail(id, 0, static_cast<double>(id)));
        }
        Cache::SaveBoxMailIDList();
    }
    // 1000 mail files and one table: the hundred table saves share a path and collapse into one
    // write.
    EXPECT_EQ(Cache::PendingWrites(), static_cast<size_t>(Batches * PerBatch) + 1u);
    Cache::Init();
    Flush();
    const auto table = Cache::DeserializeObject<BoxMailTable>(TablePath());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->At(0).size(), static_cast<size_t>(Batches * PerBatch));
    EXPECT_EQ(table->At(0).front().mailId, Batches * PerBatch);
    Restart();
    EXPECT_EQ(Cache::GetBoxID(Batches * PerBatch), 0);
    EXPECT_THAT(Ids(Cache::LoadMails({1, Batches * PerBatch}, 0)), ElementsAre(1, Batches * PerBatch));
}

TEST_F(MailCache, ADeletionIsNotUndoneByAWriteStillWaiting) {
    SaveAll({Mail(1, 0, 3), Mail(2, 0, 2)});
    Flush();
    // The writes below wait for a save thread that has not started yet, as they may wait behind others.
    Cache::DeInit();
    // Queues fresh files for both mails in box 0. The move and the removal that follow must
    // outlast them, or both old files would be back once the thread runs.
    Cache::UpdateIsShared({1, 2}, true);
    Cache::MoveMail({1}, 1, 0);
    Cache::RemoveMail({2});
    Cache::SaveMailIDList(std::vector<int64_t>{1, 2});
    Cache::RemoveMailIDList();
    Cache::Init();
    Flush();
    EXPECT_FALSE(Base::File::Exists(MailPath(1, 0)));
    EXPECT_FALSE(Base::File::Exists(MailPath(2, 0)));
    EXPECT_TRUE(Base::File::Exists(MailPath(1, 1)));
    EXPECT_FALSE(Base::File::Exists(Cache::GetCachingDataPath(Cache::MailIDListCacheKey, true)));
}

// On a full disk a mail and the table are held and read in their files' stead, a removal drops the held write so that
// no retry brings the mail back, and what is held lands once there is space.
TEST_F(MailCache, SavesOnAFullDiskAreReadHeldAndLandOnceThereIsSpaceButAMailRemovedMeanwhileStaysGone) {
    {
        // The disk counts as full until this object goes out of scope at the closing brace.
        const Testing::NoSpace full;
        SaveAll({Mail(1, 0, 3), Mail(2, 0, 2)});
        // The queue runs empty although nothing reached the disk: a held write no longer counts as
        // pending.
        Flush();
        EXPECT_FALSE(Base::File::Exists(MailPath(1, 0)));
        EXPECT_TRUE(Base::KeptFile::IsHeld(MailPath(1, 0)));
        Cache::RemoveMail({2});
        Flush();
        Restart();
        EXPECT_THAT(Ids(Cache::LoadMails({1, 2}, 0)), ElementsAre(1));
        // Lets retries come due while the disk is still full; they must fail without giving up
        // what is held.
        AdvanceClock(2 * Engine::KeptWrites::RetrySeconds);
    }
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    EXPECT_TRUE(Base::File::Exists(MailPath(1, 0)));
    EXPECT_FALSE(Base::File::Exists(MailPath(2, 0)));
    EXPECT_FALSE(Base::KeptFile::IsHeld(TablePath()));
    // Nothing is held for the table any more, so this time the answer comes from the files.
    Restart();
    EXPECT_THAT(Ids(Cache::LoadMails({1, 2}, 0)), ElementsAre(1));
}

TEST_F(MailCache, PagesFollowTheSavedOrderNewestFirst) {
    std::vector<MailDataPtr> mails;
    for (int64_t id = 1; id <= 10; ++id) {
        // Mail 1 gets time 99 and mail 10 gets 90, so newest first is the same as ascending ids.
        mails.push_back(Mail(id, 2, static_cast<double>(100 - id)));
    }
    SaveAll(mails);
    // The start is the id of the last mail already shown, not a position: 4 gives what follows
    // mail 4, and 0 begins at the top. After mail 10 nothing is left.
    const std::pair<int64_t, std::vector<int64_t>> pages[] = {
        {0, {1, 2, 3, 4}}, {4, {5, 6, 7, 8}}, {8, {9, 10}}, {10, {}}};
    for (const auto& [start, expected] : pages) {
        EXPECT_EQ(Cache::GetMailIDListWith(2, start, 4), expected) << start;
    }
    // Loading a page of mails answers nullopt past the end, where the id list answers an empty
    // list.
    EXPECT_EQ(Cache::LoadMails(2, 10, 4), std::nullopt);
    EXPECT_THAT(Cache::GetMailIDListWith(2, 0, 0), IsEmpty());
    EXPECT_THAT(Cache::GetMailIDListWith(2, 0, INT32_MAX), SizeIs(10));
    EXPECT_THAT(Cache::GetMailIDListWith(7, 0, 4), IsEmpty());

    // NaN compares false with every number, which would upset a plain sort by time, so the save
    // needs a fixed place for it.
    Cache::AddBoxMailID(12, 2, std::numeric_limits<double>::quiet_NaN(), 0, 0);
    Cache::AddBoxMailID(11, 2, 1000, 0, 0);
    EXPECT_EQ(Cache::GetMailIDListWith(2, 10, 4), (std::vector<int64_t>{12, 11})) << "At the end until the next save.";
    Cache::SaveBoxMailIDList();
    EXPECT_EQ(Cache::GetMailIDListWith(2, 0, 1), (std::vector<int64_t>{11}));
    // The order is now 11, 1 to 10, 12, so mail 12 alone follows mail 10.
    EXPECT_EQ(Cache::GetMailIDListWith(2, 10, 4), (std::vector<int64_t>{12})) << "A time that is no number is oldest.";
    // The answer is 11, the newest mail with time 1000, although 12 is the larger number.
    EXPECT_EQ(Cache::GetBiggestMailID(), 11);
}

TEST_F(MailCache, FlagUpdatesMovesAndRemovalsKeepTableMapAndFilesInStep) {
    SaveAll({Mail(1, 0, 3, 15), Mail(2, 0, 2, 1), Mail(3, 0, 1, 8, 1), Mail(4, 1, 1, 1, 1)});
    Cache::UpdateIsShared({1}, false);
    Cache::UpdateIsShared({2}, true);
    Cache::UpdateFlags({{3, 1}, {99, 1}});
    // Unsharing clears the bit 4: 15 becomes 11. Sharing sets it, so 1 becomes 5, and UpdateFlags
    // adds bits to those present: 8 and 1 make 9. The unknown id 99 is passed over.
    EXPECT_EQ(Cache::LoadMails({1, 2, 3}, 0).at(0)->Base->Flags, 11);
    EXPECT_EQ(Cache::LoadMails({2}, 0).at(0)->Base->Flags, 5);
    EXPECT_EQ(Cache::LoadMails({3}, 0).at(0)->Base->Flags, 9);
    EXPECT_EQ(Cache::GetMailIdsWithNeedUpdateStatus(), (std::vector<int64_t>{2})) << "2 is read, its attachment open.";

    Cache::MoveMail({1, 2}, 1, 77);
    EXPECT_FALSE(Base::File::Exists(MailPath(1, 0)));
    Restart();
    EXPECT_EQ(Cache::GetBoxID(1), 1);
    const auto moved = Cache::LoadMails({1}, 1);
    EXPECT_EQ(moved.at(0)->Base->ExpireAfter, 77);
    EXPECT_EQ(moved.at(0)->Base->CreateTime, 3);
    // Box 0 keeps mail 3 and box 1 holds 1, 2 and 4, hence the totals 1 and 3.
    EXPECT_EQ(Cache::GetBoxInfo(), (std::vector<BoxInfo>{{0, 0, 1}, {1, 0, 3}}));

    Cache::RemoveMailWithBoxId(1);
    EXPECT_EQ(Cache::GetBoxInfo(), (std::vector<BoxInfo>{{0, 0, 1}}));
    EXPECT_FALSE(Base::File::Exists(MailPath(4, 1)));
    Cache::RemoveMail({3, 42});
    Restart();
    EXPECT_THAT(Cache::GetBoxInfo(), IsEmpty());
    // Mail 3 had its read bit set but has been removed, and an id the cache does not know passes
    // as unread.
    EXPECT_THAT(Cache::FilterUnreadMailIds({3}), ElementsAre(3));
}

TEST_F(MailCache, CheckMailIsDeleteInServerDropsWhatTheServerDidNotReturn) {
    SaveAll({Mail(1, 0, 1), Mail(2, 0, 2), Mail(3, 0, 3)});
    // The first list is what was asked for, the second what came back, so 1 and 3 go. A mail
    // without its base, as below, cannot be saved at all.
    Cache::CheckMailIsDeleteInServer({1, 2, 3}, {Mail(2, 0, 2)});
    EXPECT_EQ(Cache::LoadAllBoxMailIDList(), (std::vector<int64_t>{2}));
    EXPECT_THROW(Cache::SaveMail(std::make_shared<MailData>()), Base::NullReferenceException);

    // An id that two boxes hold belongs to the first of them in the table's order.
    Cache::AddBoxMailID(50, 1, 0, 0, 0);
    Cache::AddBoxMailID(50, 0, 0, 0, 0);
    // Box 0 answers although the id entered box 1 first. Once it leaves box 0, the copy in box 1
    // shows through.
    EXPECT_EQ(Cache::GetBoxID(50), 0);
    Cache::RemoveBoxMailID(50, 0);
    EXPECT_EQ(Cache::GetBoxID(50), 1);
    EXPECT_FALSE(Cache::CheckMailIDIsExistInCache(50, 0));
}

} // namespace
} // namespace NYX
