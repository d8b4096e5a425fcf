// A mail sent at the server reaches the logged-in character as the chat's mail notice, and the mail engine acts on it.
#include "devserver/chat/ChatServer.h"
#include "devserver/services/mail/MailService.h"
#include "sdk/chat/ChatClient.h"
#include "sdk/chat/ChatFixture.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/Hooks.h"
#include "sdk/services/mail/MailCacheManager.h"
#include "sdk/services/mail/SDKMail.h"
#include "support/assets/Assets.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace NYX {
namespace {

using namespace testing;
using Ids = std::vector<int64_t>;

// The fixture joins the two server sides: the mail service's notice sink is the chat server, so
// what a test does to m_Mails travels over chat to the client. The mail engine's callbacks then
// record the outcome in m_NewMails and m_Lost, which the tests step on until they fill.
class MailNotice : public Testing::SdkServicesTest {
protected:
    MailNotice() {
        Testing::ConnectChat(m_Chat, Services(), Gateway());
        m_Mails.SetNoticeSink(m_Chat.MailNoticeSink());
        EXPECT_TRUE(StartSdk().Success);
        LogIn();
        m_Character = Hub().CharacterInfo().CharacterId;
    }
    ~MailNotice() override {
        // The client exists only once OpenMailAndChat got past the mail synchronisation. The steps
        // after QuitChat run while the client, its handler and the servers still exist, since
        // members are destroyed after this body.
        if (m_Client) {
            m_Client->QuitChat();
            StepFor(0.2);
        }
        // The engine is a singleton whose callbacks hold this fixture's pointer, so it is shut
        // down before the members they write to are gone.
        SDKMailImplement::Instance().DeInit();
        Hooks::EnterMailRoom = nullptr;
    }

    /// Opens mail, then logs the character into chat, and steps until both are done.
    void OpenMailAndChat() {
        SDKMail::Init(
            "client", nullptr, std::nullopt, false,
            [this](bool success, const std::string&, const std::optional<std::vector<MailDataPtr>>& mails) {
                EXPECT_TRUE(success);
                // An absent list counts as an empty one.
                for (const MailDataPtr& mail : mails.value_or(std::vector<MailDataPtr>())) {
                    m_NewMails.push_back(mail);
                }
            },
            [this] { ++m_Synced; },
            [this](bool, int, const std::string&, const Ids& lost) {
                m_Lost.insert(m_Lost.end(), lost.begin(), lost.end());
            });
        ASSERT_TRUE(StepUntil([this] { return m_Synced > 0; }, 60));
        m_Client = std::make_unique<Chat::ChatClient>(m_Handler, Testing::ScratchDir(), false, true, 15, 0);
        m_Client->Login(10);
        ASSERT_TRUE(StepUntil([this] { return m_Handler->Has("OnLogin "); }, 60));
        ASSERT_EQ(m_Handler->Last("OnLogin "), "OnLogin true ");
        // The login's poll has come back, so what follows comes only from the notices.
        ASSERT_TRUE(StepUntil([this] { return !Server().Requests("*/mail/polling").empty(); }, 60));
        Step(10);
    }

    DevServer::MailService m_Mails{Server(), Gateway()};
    DevServer::ChatServer m_Chat;
    std::string m_Character;
    std::shared_ptr<Testing::RecordingChatHandler> m_Handler = std::make_shared<Testing::RecordingChatHandler>();
    // Declared after the handler and the chat server, so it is destroyed before both.
    std::unique_ptr<Chat::ChatClient> m_Client;
    int m_Synced = 0;
    std::vector<MailDataPtr> m_NewMails;
    Ids m_Lost;
};

TEST_F(MailNotice, AMailSentAtTheServerArrivesOverChatAndAnExpiredOneLeaves) {
    OpenMailAndChat();
    // Taken after the login's own poll, so an unchanged count later shows that no further poll
    // ran.
    const size_t polls = Server().Requests("*/mail/polling").size();
    const int64_t id = m_Mails.Deliver(m_Character, {.Subject = "Reward", .Brief = "for the siege"});
    ASSERT_TRUE(StepUntil([this] { return !m_NewMails.empty(); }, 60));
    ASSERT_THAT(m_NewMails, SizeIs(1));
    EXPECT_EQ(m_NewMails[0]->Base->MailId, id);
    EXPECT_EQ(m_NewMails[0]->Brief, "for the siege");
    EXPECT_EQ(Server().Requests("*/mail/polling").size(), polls) << "The notice, not a poll, brought it.";
    EXPECT_NE(MailCacheManager::GetBoxID(id), MailCacheManager::BoxIdNotFound);

    // Sent before the expiry, so that the wait for the lost mail also gives a wrongly routed
    // notice time to show up in the last check.
    m_Mails.Deliver("someone-else", {.Subject = "not ours"});
    m_Mails.Expire(m_Character, id);
    ASSERT_TRUE(StepUntil([this] { return !m_Lost.empty(); }, 60));
    EXPECT_THAT(m_Lost, ElementsAre(id));
    EXPECT_EQ(MailCacheManager::GetBoxID(id), MailCacheManager::BoxIdNotFound);
    EXPECT_THAT(m_NewMails, SizeIs(1)) << "Another character's mail is not told here.";
}

} // namespace
} // namespace NYX
