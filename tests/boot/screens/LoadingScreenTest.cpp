/*
 * Drives the boot loading screen and its video through the static calls and events of
 * LoginUIProxy, then lets simulated time pass and reads the resulting scene objects, log lines and
 * recorded device calls. A test loads the sample content first when it needs layouts, since a part
 * whose layout is absent is logged and left out. The screen and the video manager are shared
 * static state, so the fixtures set them up or release them in their constructors. The video side
 * never plays a film: a scripted device status stands in for it, and the manager takes up a new
 * status when a frame is stepped.
 */
#include "ScreenTest.h"
#include "boot/application/AppInfos.h"
#include "boot/screens/LoadingVideoMgr.h"
#include "boot/screens/LogoBackground.h"
#include "boot/screens/LogoLoading.h"
#include "boot/screens/LogoMessage.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/Features.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/controls/Slider.h"
#include "resources/bundles/Bundle.h"
#include "resources/facade/ResourceMgr.h"
#include "support/content/ContentTest.h"

namespace {

using KVN::LoadingVideoMgr;
using KVN::LogoBackground;
using KVN::LogoLoading;
using testing::IsEmpty;
using UI::LoginProgress;
using UI::LoginUIProxy;

// The "(Clone)" suffix belongs to the name of the scene object made from the prefab, so the path
// finds nothing without it.
constexpr std::string_view Picture = "BackgroundNew/BackgroundVideo(Clone)";

class LogoScreen : public Testing::ScreenTest {
protected:
    LogoScreen() { LogoLoading::Init(); }

    // Reads the slider on its scale of 0 to 100. The screen must have been loaded and shown
    // before, as the result of the lookup is used unchecked.
    float Percent() { return At("LogoLoading/Bottom/Other/Slider")->GetComponent<Engine::Slider>()->Value(); }
    // Draws the four status lights as text, first light first: "***." means that the first three
    // are lit and the fourth is dark. ActiveSelf reads the light's own switch, whether or not its
    // parents are shown.
    std::string Lights() {
        std::string lights;
        for (const std::string number : {"1", "2", "3", "4"}) {
            lights +=
                At("LogoLoading/Bottom/Other/NetworkStatus/Status_" + number + "/Light")->ActiveSelf() ? '*' : '.';
        }
        return lights;
    }
};

TEST_F(LogoScreen, GlidesForwardsJumpsBackAndStaysInRange) {
    LoadSample();
    // The fixture has called Init already; a second call must not add a second progress handler.
    LogoLoading::Init();
    EXPECT_EQ(LoginUIProxy::OnShowProgress.Count(), 1u);
    LoginUIProxy::ShowProgress(40, "1.00M/2.50M");
    StepFor(0.6);
    EXPECT_EQ(TextAt("LogoLoading/Bottom/Other/Label"), "1.00M/2.50M");
    EXPECT_EQ(TextAt("LogoLoading/Side/Version"), "App: " + KVN::AppInfos::Version() + ".50781 Res: 50781");

    LoginUIProxy::ShowProgress(80);
    // A quarter of a second covers half of the way from 40 to 80, hence 60. A glide thus takes
    // about half a second, which is why 0.6 seconds are enough elsewhere for one to finish.
    Step(1, 0.25);
    EXPECT_FLOAT_EQ(Percent(), 60);
    // A lower value is not glided to: a single frame is enough to land on 10.
    LoginUIProxy::ShowProgress(10);
    Step();
    EXPECT_FLOAT_EQ(Percent(), 10);
    // 1000 is cut to 100 before the glide starts. Half of the way from 10 to 100 is 55; an uncut
    // target would give 505.
    LoginUIProxy::ShowProgress(1000);
    Step(1, 0.25);
    EXPECT_FLOAT_EQ(Percent(), 55);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(LogoScreen, LoginStepsLightTheLightsUnlessReconnecting) {
    LoadSample();
    EXPECT_TRUE(LoginUIProxy::IsProgressNone());
    LoginUIProxy::SetLoginProcess(LoginProgress::AuthSucceed);
    StepFor(0.6);
    EXPECT_EQ(Lights(), "***.");
    EXPECT_FALSE(LoginUIProxy::IsProgressNone());

    // While the game reconnects, neither the login step nor the progress may reach the screen. The
    // slider reads 75 further down, so the 5 asked for here has left no trace.
    m_Game->IsReconnecting = true;
    LoginUIProxy::SetLoginProcess(LoginProgress::EntranceFetched);
    LoginUIProxy::ShowProgress(5);
    EXPECT_EQ(Lights(), "***.");
    m_Game->IsReconnecting = false;
    LoginUIProxy::SetLoginProcess(LoginProgress::None);
    StepFor(0.6);
    EXPECT_EQ(Lights(), "....");
    EXPECT_FLOAT_EQ(Percent(), 75);
    EXPECT_TRUE(LoginUIProxy::IsProgressNone());

    LoginUIProxy::ToggleNetworkErrorMark.Raise(true);
    EXPECT_TRUE(Shown("LogoLoading/Disconnected"));
}

TEST_F(LogoScreen, ShowingAgainCallsOffTheDelayedHideAndTheRelease) {
    LoadSample();
    LoginUIProxy::ShowProgress(0);
    // Showing again at once must cancel both effects of this call, the hiding and the freeing. Two
    // seconds are well past its delay of 0.5, so a timer left running would have fired by then.
    LoginUIProxy::HideProgress(true, 0.5f);
    LoginUIProxy::ShowProgress(0);
    StepFor(2);
    EXPECT_TRUE(Shown("LogoLoading"));

    // With false the parts are hidden after the delay. The checks bracket the 2 seconds: still
    // shown at 1.8, gone at 2.2.
    LoginUIProxy::HideProgress(false, 2);
    StepFor(1.8);
    EXPECT_TRUE(Shown("BackgroundNew"));
    StepFor(0.4);
    EXPECT_FALSE(Shown("LogoLoading") || Shown("BackgroundNew"));
}

TEST_F(LogoScreen, TheReleaseFreesEveryPartButTheMessageBox) {
    LoadSample("?", {{"Assets/Q9/ResNew/Loading/Prefab/Winter.prefab", R"({"components": [{"$type": "Canvas"}]})"}});
    LoginUIProxy::ShowProgress(0);
    // The third argument names another background prefab, which takes the place of BackgroundNew.
    // Its canvas must sort exactly one below the loading screen's, so that it lies behind it.
    LoginUIProxy::ShowProgress(0, "", "Winter");
    EXPECT_FALSE(Shown("BackgroundNew"));
    EXPECT_EQ(At("Winter")->GetComponent<Engine::Canvas>()->SortingOrder(),
              At("LogoLoading")->GetComponent<Engine::Canvas>()->SortingOrder() - 1);
    // Kept across the release to compare identity: the box found afterwards must be this same
    // living object, not a new one of the same name.
    const Object box = At("LogoMessage");

    LoginUIProxy::HideProgress(true, 3);
    StepFor(4);
    EXPECT_FALSE(LogoLoading::I() || At("LogoLoading") || At("Winter") || At("BackgroundNew"));
    LoginUIProxy::ShowProgress(0);
    EXPECT_TRUE(Shown("LogoLoading") && Shown(Picture));
    EXPECT_TRUE(box && At("LogoMessage") == box);
    EXPECT_THAT(Errors(), IsEmpty());
}

// With the main layout absent no instance comes into being, and each later request must pass
// without one instead of failing.
TEST_F(LogoScreen, DoesNothingWithoutItsLayout) {
    LoadSample("LogoLoading.prefab");
    LoginUIProxy::SetLoginProcess(LoginProgress::EntranceFetched);
    LoginUIProxy::ToggleNetworkErrorMark.Raise(true);
    LoginUIProxy::HideProgress(true);
    EXPECT_FALSE(LogoLoading::I());
    EXPECT_TRUE(Logged("Failed to load LogoLoading"));
}

// A missing background costs only the background: the loading screen still appears, and the log
// names the full path that failed.
TEST_F(LogoScreen, ShowsWithoutABackground) {
    LoadSample("BackgroundNew.prefab");
    LoginUIProxy::ShowProgress(10);
    EXPECT_TRUE(Shown("LogoLoading"));
    EXPECT_TRUE(Logged("Failed to load logo part: Assets/Q9/ResNew/Loading/Prefab/BackgroundNew.prefab"));
}

TEST_F(LogoScreen, TheAccountButtonLogsOutAndIsHiddenFromInvaders) {
    LoadSample();
    LoginUIProxy::ShowProgress(0);
    Step();
    Click(At("LogoLoading/Side/Buttons/BtnTopRight"));
    EXPECT_EQ(m_Game->Logouts, 1);
    // The predicate is replaced while the screen is already up, so the button has to follow it in
    // a later frame and not only when the screen is first shown.
    LogoMessage::LogoMessage::IsZvZInvader = [] { return true; };
    Step();
    EXPECT_FALSE(Shown("LogoLoading/Side/Buttons/BtnTopRight"));
}

// A channel that starts with "qv-" in either case gets a picture named by its upper-case form, as
// "qv-a1" gives BackgroundQV-A1. A bare "QV" without a suffix falls back to the common picture.
TEST(LogoBackground, OnlyQvChannelsHaveTheirOwnPicture) {
    EXPECT_THAT(LogoBackground::GetBackgroundPrefabPath("qv-a1"), testing::EndsWith("/BackgroundQV-A1.prefab"));
    EXPECT_THAT(LogoBackground::GetBackgroundPrefabPath("QV"), testing::EndsWith("/BackgroundVideo.prefab"));
}

// Adds the video manager and a scripted device player to the loading screen. The camera starts
// disabled, so a test that finds it enabled knows that playback did it, and the device reports
// playing unless a test says otherwise.
class LoadingVideo : public LogoScreen {
protected:
    LoadingVideo() {
        LoadingVideoMgr::Init();
        m_Camera->SetEnabled(false);
        Simulated::RecordCalls();
        Report(Playing);
    }

    enum { Error = -1, Playing = 2, Paused = 3 };
    // Sets the answer that later status queries get. It changes nothing by itself, so a frame must
    // be stepped before the effect is checked.
    static void Report(int status) {
        Simulated::ScriptResult(Simulated::AnimManagerClass, "getAnimStatusSync",
                                "{\"status\":" + std::to_string(status) + "}");
    }
    // Waits for the device threads first, since a call still under way there would be missing from
    // the count.
    static size_t Calls(std::string_view method) {
        Simulated::DeviceThreads::WaitUntilIdle();
        return Simulated::Calls(Simulated::AnimManagerClass, method).size();
    }

    // Initialised after the base fixture, which provides m_Root, and before the constructor's
    // body, which already disables this camera.
    Engine::Ref<Engine::Camera> m_Camera =
        Engine::SceneObject::Create("VideoTransparency", m_Root->GetTransform())->AddComponent<Engine::Camera>();
};

TEST_F(LoadingVideo, TakesTheBackgroundsPlaceWhileItPlays) {
    LoadSample();
    LoginUIProxy::ShowProgress(0);
    // A second request while the video is up must not start it again, hence the single playAnim
    // below.
    LoginUIProxy::ShowProgress(1);
    Step();
    EXPECT_EQ(Calls("playAnim"), 1u);
    EXPECT_TRUE(m_Camera->Enabled());
    EXPECT_FALSE(Shown(Picture));
    Report(Paused);
    Step();
    LoginUIProxy::RefreshBackground();
    EXPECT_TRUE(Shown(Picture));
    // Going back to playing needs no refresh call: one frame hides the picture again.
    Report(Playing);
    Step();
    EXPECT_FALSE(Shown(Picture));

    LoginUIProxy::HideProgress();
    // Asking to play right after the screen was hidden must not keep the video alive: two frames
    // later it has stopped, and its view was removed exactly once.
    LoadingVideoMgr::I().Play();
    Step(2);
    EXPECT_FALSE(LoadingVideoMgr::I().IsPlaying() || m_Camera->Enabled());
    EXPECT_EQ(Calls("removeAnimView"), 1u);
    EXPECT_TRUE(KVN::CoroutineMgr::HasCoroutine("SetFrameBufferAlphaOne"));
    EXPECT_TRUE(LoadingVideoMgr::I().ForceAlphaMaterial());
    EXPECT_THAT(Errors(), IsEmpty());

    // A new login step brings the screen back, which must end the per-frame alpha coroutine that
    // the video's end started.
    LoginUIProxy::SetLoginProcess(LoginProgress::EntranceFetched);
    Step(2);
    EXPECT_FALSE(KVN::CoroutineMgr::HasCoroutine("SetFrameBufferAlphaOne"));
}

class LoadingVideoFromTheCdn : public Testing::ContentTest {
protected:
    // A new manager, as at launch: an earlier test's may hold the material it made.
    LoadingVideoFromTheCdn() { LoadingVideoMgr::Release(); }
};

// The shader that makes each frame opaque after a video, in a bundle whose cached copy is found damaged, is missing
// while the copy is fetched again and found once it is back, asked for in every frame as the video's end asks.
TEST_F(LoadingVideoFromTheCdn, TheOpaqueFrameShaderOfADamagedBundleIsFoundOnceTheCopyIsBack) {
    constexpr const char* Shader = "Assets/Q9/Res/Shader/UI/UI_AlphaBlit.shader";
    Publish(1, {{"shaders.ab",
                 {{Shader, std::string(Base::AsText(Base::File::ReadBytes(
                               (Testing::SourceDir() / "sample/content" / Shader).string())))}}}});
    Await(KVN::ResourceMgr::Init());
    Announce({{"Main", "1", KVN::ResourceManagement::UpdateType::UpdateOnDemand}});
    Await(KVN::ResourceMgr::PullManifest({KVN::ResourceManagement::UpdateType::UpdateOnDemand}));
    PutInCache("shaders.ab");
    DamageCachedCopy("shaders.ab");
    // The first request meets the damaged copy, gets no material and sets off the fetch that the
    // loop below waits for.
    EXPECT_FALSE(LoadingVideoMgr::I().ForceAlphaMaterial());
    ASSERT_TRUE(StepUntil([] {
        // The result is dropped on purpose: it may be empty while the fetch runs, and only the
        // check after the loop counts.
        static_cast<void>(LoadingVideoMgr::I().ForceAlphaMaterial());
        return !KVN::ResourceManagement::Bundle::IsRefetching("shaders.ab");
    }));
    EXPECT_TRUE(LoadingVideoMgr::I().ForceAlphaMaterial());
}

TEST_F(LoadingVideo, AFailureGivesTheScreenBack) {
    LoadingVideoMgr::I().Play();
    // Play takes the background away at once, before any frame, so a failure has to hand it back.
    EXPECT_TRUE(LogoBackground::DisableBackground);
    Report(Error);
    Step();
    EXPECT_FALSE(LoadingVideoMgr::I().IsPlaying() || m_Camera->Enabled() || LogoBackground::DisableBackground);
    EXPECT_EQ(Calls("removeAnimView"), 1u);
}

TEST_F(LoadingVideo, AReleasedManagerLeavesTheBackgroundAlone) {
    LoadingVideoMgr::I().Play();
    LoadingVideoMgr::Release();
    // Cleared by hand after the release, so that a leftover per-frame update of the old manager
    // would show by setting it again.
    LogoBackground::DisableBackground = false;
    Step(3);
    EXPECT_FALSE(LogoBackground::DisableBackground);
    EXPECT_FALSE(LoadingVideoMgr::Ins());
}

TEST_F(LoadingVideo, ThePreferenceSwitchesItOff) {
    Engine::Preferences::SetInt(LoadingVideoMgr::PlayPrefKey, 0);
    LoadingVideoMgr::I().Play();
    EXPECT_EQ(Calls("playAnim"), 0u);
}

TEST_F(LoadingVideo, ShowingAgainCallsOffTheDelayedStop) {
    LoadSample("UI_AlphaBlit");
    LoginUIProxy::ShowProgress(0);
    LoginUIProxy::HideProgress(false, 1.5f);
    StepFor(1);
    // Comes 1 second into a delay of 1.5. The check one second later, at 2, would find the video
    // stopped if the old timer still ran.
    LoginUIProxy::ShowProgress(0);
    StepFor(1);
    EXPECT_TRUE(LoadingVideoMgr::I().IsPlaying());
    LoginUIProxy::HideProgress(false, 1.5f);
    StepFor(1.7);
    EXPECT_FALSE(LoadingVideoMgr::I().IsPlaying());

    EXPECT_TRUE(Logged("UI_AlphaBlit"));
    ClearLog();
    Step(5);
    EXPECT_THAT(Errors(), IsEmpty()) << "a missing shader is reported once";
}

TEST_F(LoadingVideo, HandsAnUpdatedFileToTheDevice) {
    LoadSample("?", {{std::string(LoadingVideoMgr::VideoPath), "film"}});
    // The film is in the content but has not been extracted to a file yet, so there is nothing to
    // hand over and a log line is all that happens.
    LoadingVideoMgr::OnHotUpdate();
    EXPECT_TRUE(Logged("Loading video not found: Assets/Q9/ResNew/Loading/Video/Loading.mp4"));

    ASSERT_TRUE(KVN::ResourceMgr::Extract(LoadingVideoMgr::VideoPath));
    LoadingVideoMgr::OnHotUpdate();
    ASSERT_EQ(Calls("updateMediaConfig"), 1u);
    const auto arguments = Simulated::Calls(Simulated::AnimManagerClass, "updateMediaConfig")[0].Arguments;
    // The path may stand alone or inside quoted text, so "extract/" must follow the start of the
    // argument or a quote, which rules out a longer path in front of it.
    EXPECT_THAT(arguments.back().AsText(), testing::ContainsRegex("(^|\")extract/.*\\.mp4"));
}

} // namespace
