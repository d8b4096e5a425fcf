// The sample's mail window, from its own layout and code, following what the mail API answers.
#include "MailBox.h"
#include "MailWindow.h"
#include "SampleWindowTest.h"
#include "config/localization/LocalizationMgr.h"

namespace {

using NYX::MailDataPtr;

// The fixture opens the mail window on an empty box and keeps hold of both, so a test can play the
// mail API's part by calling the box's handlers and then read what the window shows.
class SampleMail : public Testing::SampleWindowTest {
protected:
    SampleMail() : SampleWindowTest("Mail.prefab") {
        auto data = std::make_shared<Sample::MailBoxData>();
        // The member initialisers run before this body, so m_Box already exists here, and the
        // window follows the very box that the test feeds.
        data->Box = m_Box;
        m_Window = ShowWindow<Sample::MailWindow>(data);
    }
    static MailDataPtr Mail(int64_t id, int32_t box, const std::string& from, const std::string& subject, bool read,
                            int32_t attachment) {
        auto mail = std::make_shared<NYX::MailData>();
        mail->HasAttachment = attachment;
        // Base holds nothing until this call, and the lines below reach through it.
        mail->Base.emplace();
        mail->Base->MailId = id;
        mail->Base->BoxId = box;
        mail->Base->SetIsRead(read);
        mail->Base->Head = NYX::StoredMailHead{.From = from, .To = "Aster", .Subject = subject};
        return mail;
    }

    std::shared_ptr<Sample::MailBox> m_Box = std::make_shared<Sample::MailBox>();
    std::shared_ptr<Sample::MailWindow> m_Window;
};

TEST_F(SampleMail, TheWindowListsTheBoxShowsTheOpenedMailAndFollowsTheBox) {
    EXPECT_EQ(Shown("Board/State"), "正在获取邮件…");
    EXPECT_EQ(Shown("Board/Opened/Body"), "选择一封邮件阅读");
    EXPECT_FALSE(Visible("Board/Opened/Delete"));
    // No mail is listed yet, so there is no first row to open.
    EXPECT_FALSE(m_Window->OpenRow(0));

    const MailDataPtr welcome = Mail(5001, Sample::MailBox::Inbox, "The council", "Welcome, commander", false, 1);
    welcome->Body = "The city is yours to build. Take these supplies to raise your first walls.";
    welcome->Attachment = "500 wood, 300 stone";
    m_Box->OnListed({Mail(5003, Sample::MailBox::Inbox, "Scout", "Riders seen in the east", false, 0), welcome,
                     Mail(5000, Sample::MailBox::Collected, "The council", "Harvest tithe", true, 1)});
    m_Box->OnOpened(welcome);
    Step(2);
    SavePicture("sample-mail");
    EXPECT_EQ(Shown("Board/State"), "正在获取邮件…") << "Until the box is in step, it says so.";
    EXPECT_EQ(Shown("Board/List/0/Marks"), "来自 Scout · 未读");
    EXPECT_EQ(Shown("Board/List/1/Marks"), "来自 The council · 未读 · 有附件");
    // This mail has an attachment too, but its place in the collected box decides the mark, so no
    // attachment note follows.
    EXPECT_EQ(Shown("Board/List/2/Marks"), "来自 The council · 已领取");
    // Three mails fill rows 0 to 2, which leaves row 3 hidden.
    EXPECT_FALSE(Visible("Board/List/3"));
    EXPECT_EQ(Shown("Board/Opened/Subject"), "Welcome, commander");
    EXPECT_EQ(Shown("Board/Opened/Attachment"), "附件：500 wood, 300 stone");
    EXPECT_TRUE(Visible("Board/Opened/Collect"));

    // Collected, the mail sits with the collected ones and has nothing more to take.
    welcome->Base->BoxId = Sample::MailBox::Collected;
    welcome->Base->SetIsRead(true);
    // OnOpened is not called again: the new listing alone has to bring the opened pane up to date.
    // The other two mails go back in unchanged, at their old places.
    m_Box->OnListed({m_Box->Mails()[0], welcome, m_Box->Mails()[2]});
    Step(2);
    EXPECT_EQ(Shown("Board/Opened/Attachment"), "已领取：500 wood, 300 stone");
    EXPECT_FALSE(Visible("Board/Opened/Collect"));
    EXPECT_FALSE(m_Window->CollectOpened());

    // The Arabic window is kept as a picture; no text is compared after the switch.
    KVN::Localization::LocalizationMgr::SetCurrentLanguage("ar");
    m_Window->Refresh();
    Step(2);
    SavePicture("sample-mail-ar");
}

} // namespace
