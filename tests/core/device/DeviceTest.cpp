/*
 * Runs the device helpers against a simulated Android device: metadata and strict mode, detection
 * of PCs, dialogs, and vibration. Tests script the simulation, call the helper, and then read what
 * the device recorded. Device work may run on other threads, so the fixture and the dialog test
 * wait for those to go idle before they continue.
 */
#include "core/device/AndroidDialog.h"
#include "core/device/AndroidUtility.h"
#include "core/device/PcCheck.h"
#include "core/device/Vibration.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/Install.h"
#include "host/simulated/android/AlertDialog.h"
#include "host/simulated/android/FrameworkUtility.h"
#include "host/simulated/android/Process.h"
#include "host/simulated/android/Vibrator.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Application.h"
#include "support/engine/EngineTest.h"

namespace KVN {
namespace {

using Android::AndroidUtility;
using testing::ElementsAre;
using Vibration::Device::VibrationManager;

struct Device : Testing::EngineTest {
    Device() {
        Simulated::Install();
        // The device lives for the run: what an earlier test scripted or made it record is not this test's.
        EXPECT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
        // Waiting comes first; work still running from an earlier test could otherwise record
        // something after this reset.
        Simulated::RestoreInstalled();
    }
};

TEST_F(Device, UtilityCallsAnswerAndEachFailsInItsOwnWay) {
    Simulated::SetMetaData("CHANNEL", "store");
    EXPECT_EQ(AndroidUtility::GetStringFromMetaData("CHANNEL"), "store");
    EXPECT_FALSE(AndroidUtility::GetStringFromMetaData("other"));
    EXPECT_TRUE(AndroidUtility::OpenStrictMode(true));
    Simulated::ReportStrictModeViolation("disk read");
    EXPECT_EQ(AndroidUtility::PollStrictExceptionLog(), "disk read");
    // Polling takes the entry away, so a second poll finds an empty text.
    EXPECT_EQ(AndroidUtility::PollStrictExceptionLog(), "");

    // With the class gone, the same cause shows in three ways: the strict mode calls answer false
    // or nothing, the metadata call throws, and the base band call logs an error and gives an
    // empty text.
    Java::Registry::Remove(std::string(Simulated::FrameworkUtilityClass));
    EXPECT_FALSE(AndroidUtility::OpenStrictMode(true) || AndroidUtility::PollStrictExceptionLog());
    EXPECT_THROW((void)AndroidUtility::GetIntFromMetaData("n"), Java::JavaException);
    EXPECT_EQ(AndroidUtility::GetBaseBandVersion(), "");
    EXPECT_THAT(Errors(), ElementsAre(testing::StartsWith("Failed to get base band version: ")));
}

TEST_F(Device, APcIsToldByItsFeaturesAndAskedOnlyOnAndroid) {
    using Engine::Application;
    Simulated::SetSystemFeature("org.chromium.arc", true);
    Application::SetPlatform(Engine::PlatformKind::Linux);
    // The feature is set, but on another platform the answer is no. That no is not kept, since the
    // same question succeeds once the platform is Android.
    EXPECT_FALSE(Android::RunsOnPc());
    Application::SetPlatform(Engine::PlatformKind::Android);
    EXPECT_TRUE(Android::RunsOnPc());
    EXPECT_FALSE(Android::RunsOnPlayGamesPc());
    // Each answer is kept for the process.
    Simulated::SetSystemFeature("org.chromium.arc", false);
    Simulated::SetSystemFeature("com.google.android.play.feature.HPE_EXPERIENCE", true);
    // Both features have been flipped since the first questions, and neither answer follows them.
    EXPECT_TRUE(Android::RunsOnPc() && !Android::RunsOnPlayGamesPc());
}

TEST_F(Device, ADialogShowsItsButtonsAndAnswersOnTheUiThread) {
    for (const bool html : {false, true}) {
        std::atomic<int> taps = 0;
        // The tap counts just when it arrives on the UI thread; a callback from elsewhere would
        // add 0 and fail the check below.
        const auto confirm = [&] { taps += Simulated::DeviceThreads::IsUiThread(); };
        UI::AndroidDialog::ShowDialog("Title", "<b>Rest</b>", "Quit", "", confirm, nullptr, html);
        EXPECT_THAT(Simulated::TopAlertDialog().value(),
                    testing::FieldsAre("Title", html ? "Rest" : "<b>Rest</b>", "Quit", "", false, html));
        // An empty caption makes no button, so there is nothing to tap.
        EXPECT_FALSE(Simulated::TapDialogButton(Simulated::DialogButton::Negative));
        EXPECT_TRUE(Simulated::TapDialogButton(Simulated::DialogButton::Positive));
        // The callback refers to locals of this loop round, so it has to finish before the count
        // is read and the round ends.
        ASSERT_TRUE(Simulated::DeviceThreads::WaitUntilIdle());
        EXPECT_EQ(taps, 1);
    }
}

TEST_F(Device, VibrationWaitsForInitAndTruncatesToMilliseconds) {
    // Before Init, playing and stopping do nothing; the recorded list at the end has no entry for
    // this call.
    VibrationManager::Play(1, 1, 1);
    VibrationManager::Stop();
    VibrationManager::Init(true);
    VibrationManager::Play(0.25f, 1, 0.5f);
    EXPECT_TRUE(Logged("vibrate seconds:0.25 intensity:1 sharpness:0.5") && Simulated::IsVibrating());
    VibrationManager::Stop();
    EXPECT_FALSE(Simulated::IsVibrating());
    // This is 1.9 milliseconds, cut to 1 and not rounded to 2.
    VibrationManager::Play(0.0019f, 1, 1);
    EXPECT_THAT(Simulated::Vibrations(), ElementsAre(250, 1));
}

TEST_F(Device, PlayingPulsesAgainReplacesTheEarlierRun) {
    const auto pulses = Spawn<Vibration::Device::Vibration>();
    pulses->Play(60, 1, 1);
    pulses->Play(1.2f, 1, 1);
    StepFor(3);
    // The first run gives one pulse at once, before it is replaced. The second adds three over the
    // 3 seconds; a surviving first run would add more.
    EXPECT_EQ(Simulated::Vibrations().size(), 1U + 3U);
}

} // namespace
} // namespace KVN
