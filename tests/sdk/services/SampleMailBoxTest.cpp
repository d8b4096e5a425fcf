// The sample's mail box, built on the public mail API, beside the sample's world chat, which brings the mail notices.
#include "MailBox.h"
#include "WorldChat.h"

#include "devserver/chat/ChatServer.h"
#include "devserver/services/mail/MailService.h"
#include "sdk/chat/ChatFixture.h"
#include "sdk/core/Hooks.h"
#include "sdk/services/mail/SDKMail.h"
#include "support/assets/Assets.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>

namespace {

using NYX::MailDataPtr;
using Mail = DevServer::MailService::Mail;

class SampleMailBox : public Testing::SdkServicesTest {
protected:
    SampleMailBox() {
        Testing::ConnectChat(m_Chat, Services(), Gateway());
        m_Mails.SetNoticeSink(m_Chat.MailNoticeSink());
        EXPECT_TRUE(StartSdk().Success);
        LogIn();
        m_Character = Hub().CharacterInfo().CharacterId;
    }
    ~SampleMailBox() override {
        m_Box.reset();
        m_World.reset();
        StepFor(0.2);
        NYX::Hooks::EnterMailRoom = nullptr;
    }

    /// The mail of the box with the subject; null when there is none.
    [[nodiscard]] MailDataPtr Find(const std::string& subject) const {
        for (const MailDataPtr& mail : m_Box->Mails()) {
            if (mail->Base->Head && mail->Base->Head->Subject == subject) {
                return mail;
            }
        }
        return nullptr;
    }
    /// The server's copy of the mail.
    [[nodiscard]] std::optional<Mail> AtServer(int64_t id) const {
        for (const Mail& mail : m_Mails.Mails(m_Character)) {
            if (mail.Id == id) {
                return mail;
            }
        }
        return std::nullopt;
    }

    DevServer::MailService m_Mails{Server(), Gateway()};
    DevServer::ChatServer m_Chat;
    std::string m_Character;
    std::unique_ptr<Sample::WorldChat> m_World = std::make_unique<Sample::WorldChat>();
    std::unique_ptr<Sample::MailBox> m_Box = std::make_unique<Sample::MailBox>();
};

TEST_F(SampleMailBox, ItListsReadsCollectsAndDeletesAndANewMailAppearsWithoutAsking) {
    // The server's welcome, which only a box that is empty on its first look gets, and a report.
    m_Mails.SetWelcomeMail(Mail{.HasAttachment = 1,
                                .From = "The council",
                                .Subject = "Welcome",
                                .Body = "Take these supplies.",
                                .Attachment = "500 wood"});
    m_Mails.Deliver("someone-else", {.Subject = "not ours"});
    // As the first state does: the chat first, then the mail, which hears the chat's notices.
    m_World->Start();
    m_Box->Start();
    ASSERT_TRUE(StepUntil([&] { return m_Box->State() == "ready"; }, 60));
    ASSERT_EQ(m_Box->Mails().size(), 1u);
    const MailDataPtr welcome = Find("Welcome");
    ASSERT_TRUE(welcome);
    EXPECT_FALSE(welcome->Base->IsRead());
    EXPECT_EQ(welcome->HasAttachment, 1);

    // Opening it fetches its content and marks it read, at the server too.
    m_Box->Open(welcome->Base->MailId);
    ASSERT_TRUE(StepUntil([&] { return m_Box->Opened() && m_Box->Opened()->Base->IsRead(); }, 60));
    EXPECT_EQ(m_Box->Opened()->Body, "Take these supplies.");
    EXPECT_EQ(m_Box->Opened()->Attachment, "500 wood");
    EXPECT_EQ(AtServer(welcome->Base->MailId)->Flags & 1, 1);

    // Collecting files it with the collected mails, here and at the server.
    m_Box->Collect(welcome->Base->MailId);
    ASSERT_TRUE(StepUntil([&] { return m_Box->Notice() == "collected"; }, 60)) << m_Box->Notice();
    ASSERT_TRUE(m_Box->Opened());
    EXPECT_EQ(m_Box->Opened()->BoxId(), Sample::MailBox::Collected);
    EXPECT_EQ(AtServer(welcome->Base->MailId)->Box, Sample::MailBox::Collected);

    // A mail sent at the server appears at once: the chat's notice brings it, not the next poll.
    ASSERT_TRUE(StepUntil([&] { return m_World->State() == "connected"; }, 60)) << m_World->State();
    ASSERT_TRUE(StepUntil([&] { return !Server().Requests("*/mail/polling").empty(); }, 60));
    Step(10);
    const size_t polls = Server().Requests("*/mail/polling").size();
    const int64_t report = m_Mails.Deliver(m_Character, {.From = "Scout", .Subject = "Report", .Body = "All quiet."});
    ASSERT_TRUE(StepUntil([&] { return Find("Report") != nullptr; }, 60));
    EXPECT_EQ(m_Box->Notice(), "arrived");
    EXPECT_EQ(Server().Requests("*/mail/polling").size(), polls);
    ASSERT_EQ(m_Box->Mails().size(), 2u);
    EXPECT_EQ(m_Box->Mails().front()->Base->MailId, report) << "The inbox comes before the collected mails.";

    // Deleting takes it from the box and from the server; the opened one stays.
    m_Box->Delete(report);
    ASSERT_TRUE(StepUntil([&] { return m_Box->Notice() == "deleted"; }, 60)) << m_Box->Notice();
    EXPECT_EQ(Find("Report"), nullptr);
    EXPECT_FALSE(AtServer(report));
    EXPECT_EQ(m_Box->Mails().size(), 1u);
    EXPECT_TRUE(m_Box->Opened());

    // A mail the server no longer has answers with the failure, and the box stays as it is.
    m_Box->Open(report);
    ASSERT_TRUE(StepUntil([&] { return m_Box->Notice().starts_with("failed: "); }, 60)) << m_Box->Notice();
    EXPECT_EQ(m_Box->Mails().size(), 1u);
}

} // namespace
