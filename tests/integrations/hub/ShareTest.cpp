/*
 * Checks how link shares report their outcome through one callback. Facebook tells its outcome
 * itself, while a WhatsApp share is judged by the player's return to the application, seen as a
 * pause and a resume. The fixture starts both modules first and records calls afterwards, so the
 * counted calls come from the shares alone.
 */
#include "host/simulated/android/Sharing.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/vendors/Analytics.h"
#include "integrations/hub/SDKShare.h"
#include "platform/engine/Application.h"
#include "support/integrations/FrameworkTest.h"

namespace {

using Platform = KVN::SDKShare::Platform;
using Result = KVN::SDKShare::ResultCode;
using testing::ElementsAre;
using testing::IsEmpty;

class Sharing : public Testing::FrameworkTest {
protected:
    Sharing() {
        KVN::SDKManager::Register<KVN::WhatsAppShare>();
        KVN::SDKManager::Register<KVN::FacebookShare>();
        StartModules();
        Simulated::RecordCalls();
    }

    void Share(Platform platform, const std::string& url = "https://example.test/a") {
        KVN::SDKShare::ShareLinkUrl(platform, "Title", "Text", url, false,
                                    [this](Result result) { m_Results.push_back(result); });
    }

    static void LeaveAndReturn() {
        Engine::Application::NotifyPause(true);
        Engine::Application::NotifyPause(false);
    }

    std::vector<Result> m_Results;
};

TEST_F(Sharing, FacebookTellsTheTrueOutcomeOfOneShareAtATime) {
    // A malformed link throws in the call itself and adds no result.
    EXPECT_THROW(Share(Platform::Facebook, "no link"), Base::FormatException);
    using Outcome = Vendors::Facebook::ShareResult;
    for (const Outcome& outcome : {Outcome{.PostId = "7"}, Outcome{.Cancelled = true}, Outcome{.Error = "offline"}}) {
        Simulated::Facebook::Instance()->NextShare = outcome;
        // No module was registered for QQ, so this adds nothing: three rounds of two shares give
        // three results.
        Share(Platform::QQ);
        Share(Platform::Facebook);
        Step(2);
    }
    // A cancelled share counts as an error, just like a failed one.
    EXPECT_THAT(m_Results, ElementsAre(Result::Success, Result::Error, Result::Error));
}

TEST_F(Sharing, WhatsAppSucceedsOnceWhenThePlayerReturns) {
    Share(Platform::WhatsApp);
    Share(Platform::WhatsApp);
    // The second share came while the first was pending and opened nothing.
    EXPECT_EQ(Simulated::Calls({}, "startActivity").size(), 1U);
    EXPECT_EQ(Simulated::Calls({}, "putExtra").at(1).Argument<std::string>(1), "Text\n\nhttps://example.test/a");
    EXPECT_THAT(m_Results, IsEmpty());
    LeaveAndReturn();
    // The first return settled the share, so this one reports nothing.
    LeaveAndReturn();
    EXPECT_THAT(m_Results, ElementsAre(Result::Success));
}

TEST_F(Sharing, WhatsAppGivesUpAfterTenSecondsAndSaysWhenItIsMissing) {
    Share(Platform::WhatsApp);
    // A package whose name merely begins like WhatsApp's must not pass for it.
    Simulated::SetInstalledPackages({"com.whatsapp.other"});
    StepFor(9, 0.25);
    // At nine seconds the first share is still pending, so this one is dropped before the missing
    // application is noticed.
    Share(Platform::WhatsApp);
    // Eleven seconds in total, past the limit of ten, so the return below finds no share to
    // settle.
    StepFor(2, 0.25);
    LeaveAndReturn();
    EXPECT_THAT(m_Results, IsEmpty());
    Share(Platform::WhatsApp);
    // A missing application is reported at once and leaves nothing pending, so the repeated share
    // gets its own answer.
    Share(Platform::WhatsApp);
    EXPECT_THAT(m_Results, ElementsAre(Result::AppNotInstall, Result::AppNotInstall));
}

} // namespace
