/*
 * Pins how mail records are read from loosely typed JSON, converted and written back. A reply's
 * dictionary becomes a MailData directly through FromDictionary, while a pushed mail is read into
 * a LostMail first and then converted by FromLostMail. The two paths treat absence differently:
 * the first makes Base and Head even from null, the second leaves Base empty when the brief has
 * none. The tests share no state and need neither server nor engine.
 */
#include "sdk/services/mail/MailRecords.h"

#include "base/Exception.h"
#include "sdk/core/json/PlainJSON.h"

#include <gtest/gtest.h>

namespace NYX {
namespace {

using Mail = MailData;
using Flag = MailData::MailBase::MailFlag;

TEST(MailFlags, SettersKeepOnlyTheFourKnownBits) {
    struct Case {
        const char* name;
        void (*apply)(MailData::MailBase&);
        int32_t expected;
    };
    // Every case starts from 18, which is 16 + 2. SetFlag adds bits: 18 | 9 is 27, and keeping the
    // low four bits gives 11. An argument without a known bit, such as 0 or 16, changes nothing,
    // so even the stray 16 stays. The boolean setters drop it also when clearing: 18 without the
    // star bit is 16, which is masked to 0.
    const Case cases[] = {
        {"SetFlag(9)", [](MailData::MailBase& b) { b.SetFlag(9); }, 11},
        {"SetFlag(0)", [](MailData::MailBase& b) { b.SetFlag(0); }, 18},
        {"SetFlag(16)", [](MailData::MailBase& b) { b.SetFlag(16); }, 18},
        {"SetIsRead(true)", [](MailData::MailBase& b) { b.SetIsRead(true); }, 3},
        {"SetIsStar(false)", [](MailData::MailBase& b) { b.SetIsStar(false); }, 0},
        {"SetIsShared(true)", [](MailData::MailBase& b) { b.SetIsShared(true); }, 6},
        {"SetIsGetAttachment(true)", [](MailData::MailBase& b) { b.SetIsGetAttachment(true); }, 10},
    };
    for (const Case& c : cases) {
        MailData::MailBase base;
        base.Flags = 18; // IsStar and a bit no flag names
        c.apply(base);
        EXPECT_EQ(base.Flags, c.expected) << c.name;
    }
    EXPECT_TRUE(Mail::IsShared(4) && Mail::IsGetAttachment(8) && !Mail::IsRead(18) && Mail::IsStar(18));
    EXPECT_EQ(MailData::MailBase::Bit(Flag::IsGetAttachment), 8);
}

TEST(MailFlags, CreateTimeTruncatesTowardZeroAndSaturates) {
    // A plain cast of 1e300 or NaN to a 64-bit integer is undefined in C++, so the conversion must
    // give these a fixed result: the nearest limit, or 0 for NaN.
    const std::pair<double, int64_t> cases[] = {
        {1.9, 1}, {-1.9, -1}, {1e300, INT64_MAX}, {-1e300, INT64_MIN}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& [time, expected] : cases) {
        MailData::MailBase base;
        base.CreateTime = time;
        EXPECT_EQ(base.GetCreateTimeLong(), expected) << time;
    }
}

TEST(MailData, FromReplyMapAlwaysMakesBaseAndHead) {
    // The types are mixed on purpose: numbers come as text, a text field comes as a number, and
    // box_id is no number at all.
    const Base::Value reply =
        PlainJSON::Deserialize(R"({"brief":"hi","has_attachment":"2","mail_content_id":9007199254740993,
        "base":{"nmid":"9223372036854775807","flags":5,"box_id":"x","group_id":7,"create_time":"1.5e3",
                "head":{"from":"a","to":"b"}},"body":"text","attachment":"never read"})");
    const MailData mail = MailData::FromDictionary(PlainJSON::AsDictionary(reply));
    EXPECT_EQ(mail.Brief, "hi");
    EXPECT_EQ(mail.HasAttachment, 2);
    // This is 2^53 + 1, the first whole number a double cannot hold; by way of one it would end in
    // 992.
    EXPECT_EQ(mail.MailContentId, 9007199254740993); // not through a double
    EXPECT_EQ(mail.MailId(), INT64_MAX);
    EXPECT_EQ(mail.Base->Flags, 5);
    // Text that is no number reads as 0 and does not throw.
    EXPECT_EQ(mail.BoxId(), 0);
    EXPECT_EQ(mail.Base->GroupId, "7");
    EXPECT_EQ(mail.Base->CreateTime, 1500.0);
    EXPECT_EQ(mail.Base->Head, (MailData::MailHead{"a", "b", ""}));
    EXPECT_EQ(mail.Body, "text");
    // The reply does name an attachment, yet this path leaves the field empty.
    EXPECT_FALSE(mail.Attachment || mail.Extdata);

    const MailData bare = MailData::FromDictionary(nullptr);
    ASSERT_TRUE(bare.Base && bare.Base->Head);
    EXPECT_EQ(bare.MailId(), 0);
    EXPECT_EQ(bare.Base->Head, (MailData::MailHead{"", "", ""}));
    EXPECT_EQ(bare.Brief, "");
}

TEST(LostMail, ReadsPushedJsonAndBuildsTheMail) {
    const LostMail pushed = LostMail::FromJson(PlainJSON::Deserialize(R"({"box_id":3,
        "mail_brief_info":{"brief":"b","has_attachment":1,"mail_content_id":44,
            "base":{"nmid":12,"flags":1,"type":2,"box_id":3,"group_id":"g","relation_id":5,"create_time":77,
                    "expire_after":88,"head":{"from":"f","to":"t","subject":"s"}}},
        "mail_content":{"nmid":99,"body":"body","attr":"att","extdata":null}})"));
    // The pushed object has no nmid at its top level, and the default there is -1, not 0.
    EXPECT_EQ(pushed.GetMailId(), -1);
    EXPECT_EQ(pushed.GetBoxId(), 3);

    const MailData mail = MailData::FromLostMail(pushed);
    // The id comes from the brief's base, not from the 99 in mail_content or the -1 at the top.
    EXPECT_EQ(mail.MailId(), 12);
    EXPECT_EQ(mail.BoxId(), 3);
    EXPECT_EQ(mail.MailContentId, 44);
    EXPECT_EQ(mail.Base->RelationId, 5);
    EXPECT_EQ(mail.Base->CreateTime, 77.0);
    EXPECT_EQ(mail.Base->ExpireAfter, 88);
    EXPECT_EQ(mail.Base->Head, (MailData::MailHead{"f", "t", "s"}));
    EXPECT_EQ(mail.Body, "body");
    EXPECT_EQ(mail.Attachment, "att");
    EXPECT_EQ(mail.Extdata, std::nullopt);
}

TEST(LostMail, ABriefWithoutBaseGivesAMailWithoutBase) {
    const LostMail pushed = LostMail::FromJson(PlainJSON::Deserialize(R"({"nmid":5,"mail_brief_info":{"brief":"b"}})"));
    const MailData mail = MailData::FromLostMail(pushed);
    // The top-level nmid of 5 is not used to make up a Base, so the id and box accessors throw
    // instead of answering a default.
    EXPECT_FALSE(mail.Base);
    EXPECT_THROW((void)mail.MailId(), Base::NullReferenceException);
    EXPECT_THROW((void)mail.BoxId(), Base::NullReferenceException);
    // Without any brief the conversion itself refuses, before there is a mail to ask.
    EXPECT_THROW((void)MailData::FromLostMail(LostMail{}), Base::ArgumentException);
}

TEST(LostMail, WritesEveryFieldWithNullsAndReadsItBack) {
    LostMail mail;
    mail.nmid = 7;
    mail.mail_brief_info.emplace().baseObj.emplace().nmid = 7;
    const std::string json = PlainJSON::Serialize(mail.ToJson());
    // Compared as text, so the order of the keys counts too. Unset optionals are written as null,
    // not left out, and the default box_id is -1 at the top but 0 inside base.
    EXPECT_EQ(json, R"({"nmid":7,"box_id":-1,"mail_brief_info":{"brief":null,"has_attachment":0,"mail_content_id":0,)"
                    R"("base":{"nmid":7,"flags":0,"type":0,"box_id":0,"group_id":null,"relation_id":0,"create_time":0,)"
                    R"("expire_after":0,"head":null}},"mail_content":null})");
    const LostMail back = LostMail::FromJson(PlainJSON::Deserialize(json));
    EXPECT_EQ(back.mail_brief_info->baseObj->nmid, 7);
    // A written null comes back as an absent value, not as an empty string or object.
    EXPECT_FALSE(back.mail_content || back.mail_brief_info->brief || back.mail_brief_info->baseObj->head);

    const auto status = MailStatusChangeNotification::FromJson(PlainJSON::Deserialize(R"({"flags":9})"));
    EXPECT_EQ(status.GetMailId(), -1);
    EXPECT_EQ(status.GetFlags(), 9);
    // A value of the wrong kind where an object belongs throws; it is not taken for a missing one.
    EXPECT_THROW((void)LostMail::FromJson(PlainJSON::Deserialize(R"({"mail_brief_info":"x"})")),
                 Base::InvalidCastException);
    EXPECT_THROW((void)LostMail::FromJson(PlainJSON::Deserialize("[1]")), Base::InvalidCastException);
}

TEST(MailGroupList, ReadsOnlyAList) {
    const Base::Value reply = PlainJSON::Deserialize(R"({"mail_group_list":["a",null,3]})");
    // Elements are turned into text and keep their places: null becomes an empty string and 3
    // becomes "3".
    EXPECT_EQ(MailGroupList::FromDictionary(PlainJSON::AsDictionary(reply)).List,
              (std::vector<std::string>{"a", "", "3"}));
    // A lone string is not wrapped into a list of one; like a null dictionary, it gives an empty
    // list without throwing.
    const Base::Value notList = PlainJSON::Deserialize(R"({"mail_group_list":"a"})");
    EXPECT_TRUE(MailGroupList::FromDictionary(PlainJSON::AsDictionary(notList)).List.empty());
    EXPECT_TRUE(MailGroupList::FromDictionary(nullptr).List.empty());
}

} // namespace
} // namespace NYX
