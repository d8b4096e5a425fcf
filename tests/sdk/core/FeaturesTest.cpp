/*
 * Drives the SDK's device features through their managers and checks both sides: what reaches the
 * simulated Java classes or the local server, and what the game's callbacks hear. Calls to the
 * Java side are recorded, so a test reads their arguments back with `Calls`, sets an answer with
 * `ScriptResult` or `Script`, and speaks for the device with `Notify`. Many answers arrive through
 * a queue, so a test runs `Settle`, `Step` or `StepUntil` before it looks at what its callbacks
 * collected. The managers are singletons that a test configures in steps, so the order of its
 * calls is part of what it checks.
 */
#include "host/simulated/studio/Features.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Library.h"
#include "host/simulated/java/Script.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/controls/Button.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/support/SDKAicsManager.h"
#include "sdk/core/support/SDKDiagnose.h"
#include "sdk/device/features/ADPermissionsUtil.h"
#include "sdk/device/features/AudioRecordManager.h"
#include "sdk/device/features/LiveActivityManager.h"
#include "sdk/device/features/LoadingAnimManager.h"
#include "sdk/device/features/LoginGroupView.h"
#include "support/sdk/SdkServicesTest.h"

namespace NYX {
namespace {

using namespace Simulated;
using namespace Utils;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The constructor runs before each test body, so the pump is going and calls are recorded before a
// test makes its first one.
class SdkFeatures : public Testing::SdkServicesTest {
protected:
    SdkFeatures() {
        StartPump();
        RecordCalls();
    }
};

TEST_F(SdkFeatures, CustomerServiceGetsItsConfigurationAndRefusesWhatItCannotOpen) {
    SDKAicsManager& support = SDKAicsManager::Instance();
    const auto config = std::make_shared<AicsParamConfig>();
    config->AccountToken = "character-secret";
    config->LogFilePaths = {"a", "b"};
    config->CustomParams = {{"level", 12}, {"tags", Base::ValueList{"x"}}, {"none", nullptr}};
    // The class is looked up before it is removed, because this pointer is what puts it back.
    // Without the class the update must report false; the same configuration must then be accepted
    // once the class is there.
    const auto library = Java::Registry::Find(CustomerServiceClass);
    Java::Registry::Remove(CustomerServiceClass);
    EXPECT_FALSE(support.UpdateConfig(config));
    Java::Registry::Add(library);
    ASSERT_TRUE(support.UpdateConfig(config));

    const JavaCall init = Calls(CustomerServiceClass, "initWithGameId").at(0);
    EXPECT_EQ(init.Argument<std::string>(4), "character-secret");
    EXPECT_EQ(init.Argument<std::string>(9), "a,b");
    // A number stays a number, but a nested list arrives as its JSON text and a null as an empty
    // text: `{"x"}` becomes `"[\"x\"]"`, and `none` keeps its key.
    EXPECT_EQ(Base::Json::Write(MapEntries(init.Argument<Java::Object>(10))),
              R"({"level":12,"tags":"[\"x\"]","none":""})");
    // Both sides are shared pointers, so this asks for the very object that was passed in, not for
    // an equal one.
    EXPECT_EQ(AicsParamConfig::Current(), config);
    EXPECT_THAT(config->ToString(), Not(HasSubstr("character-secret")));

    support.ShowFormPage("first");
    // From here the device says that its screen is showing, so the second form is refused and the
    // count of `openForm` stays at the one call made for "first".
    ScriptResult(CustomerServiceClass, "isAicsShowing", true);
    support.ShowFormPage("second");
    support.OpenRedemptionCode("1", "2", " ");
    EXPECT_EQ(Calls(CustomerServiceClass, "openForm").size(), 1u);
    EXPECT_THAT(Calls(CustomerServiceClass, "openRedemptionCode"), IsEmpty());
}

TEST_F(SdkFeatures, AReportNeedsACharacterAndIsAnsweredFromTheQueue) {
    std::vector<std::string> heard;
    // The empty id stands for a player without a character: that report is refused by the SDK,
    // while the one made as "7" is answered "ok".
    for (const char* character : {"", "7"}) {
        Hub().CharacterInfo().CharacterId = character;
        SDKAicsManager::Instance().Reports("id", "content", "reason", "place", "server", "name", "en", "", 5,
                                           [&](bool, const std::string& message) { heard.push_back(message); });
    }
    // Even the refusal, which needs no answer from the device, must not run the callback inside
    // `Reports`. A caller can rely on its callback coming later, and in the order of the calls.
    EXPECT_THAT(heard, IsEmpty());
    Settle();
    EXPECT_THAT(heard, ElementsAre("need login first.", "ok"));
    // The name is the sixth argument of `Reports` but the fourth of the device's call, so the
    // index here follows the Java method and not the C++ one.
    EXPECT_EQ(Calls(CustomerServiceClass, "report").at(0).Argument<std::string>(3), "name");
}

TEST_F(SdkFeatures, CustomerServiceAnswersTheLatestCallbackAndLeavesTheScreenOpenForDebugging) {
    SDKAicsManager& support = SDKAicsManager::Instance();
    std::vector<std::string> heard;
    // Each of the two registrations is answered with a count of 0, and both answers go to the
    // listener set last. That gives "0" twice and no "replaced"; the "ok" is the diagnosis.
    support.SetUnreadMessageListener([&](int32_t) { heard.emplace_back("replaced"); });
    support.SetUnreadMessageListener([&](int32_t count) { heard.push_back(std::to_string(count)); });
    support.SilentNetDiagnose([&](bool, const std::string& message) { heard.push_back(message); });
    support.OpenQuestionnairePage("poll", "wave");
    Settle();
    EXPECT_THAT(heard, testing::UnorderedElementsAre("0", "0", "ok"));
    EXPECT_EQ(Calls(CustomerServiceClass, "openQuestionnaire").at(0).Arguments.size(), 7u);

    // Debug mode goes first because recorded calls add up: the list is still empty after that
    // pass, and holds a call after the second. The other way round, the call made outside debug
    // mode would still be there when an empty list is expected.
    for (const bool debugMode : {true, false}) {
        GlobalUtil::sIsDebugMode = debugMode;
        support.ScreenProtectionSetUp({});
        EXPECT_EQ(Calls(CustomerServiceClass, "screenProtectionSetUp").empty(), debugMode);
    }
}

// The customer-service library keeps the listeners it was given past a quit. What they hear after it reaches nothing
// of the ended run's manager, and none of the callbacks the next run gave.
TEST_F(SdkFeatures, CustomerServiceListenersKeptPastAQuitReachNoRun) {
    std::vector<Java::Object> kept;
    for (const char* method : {"setUnreadMessageListener", "silentNetDiagnose", "report"}) {
        // The override stores the listener, which is the last argument of these methods, and
        // answers nothing. The test itself therefore decides when each listener is called.
        Define(CustomerServiceClass).Override(method, [&kept](Java::Arguments arguments) {
            kept.push_back(Java::FromValue<Java::Object>(arguments.back()));
        });
    }
    std::vector<std::string> heard;
    // `run` is copied into each callback, so a text in `heard` names the run that gave the
    // callback. The character id is set in each round, since a report without one is refused
    // before it reaches the device.
    const auto ask = [&heard](const std::string& run) {
        SDKAicsManager& support = SDKAicsManager::Instance();
        support.SetUnreadMessageListener(
            [&heard, run](int32_t count) { heard.push_back(run + std::to_string(count)); });
        support.SilentNetDiagnose([&heard, run](bool, const std::string& message) { heard.push_back(run + message); });
        Hub().CharacterInfo().CharacterId = "7";
        support.Reports("id", "content", "reason", "place", "server", "name", "en", "", 5,
                        [&heard, run](bool, const std::string& message) { heard.push_back(run + message); });
    };
    ask("ended ");
    ASSERT_EQ(kept.size(), 3u);
    QuitAndEndTheProcess();

    // Logs are switched on before the late answers are sent, so that the line about the dropped
    // report can be found at the end.
    EnableLogs();
    StartPump();
    ask("next ");
    ASSERT_EQ(kept.size(), 6u);
    // Listeners were kept in the order in which `ask` made its calls: unread count, diagnosis,
    // report. `first` picks the run, 0 for the ended one and 3 for the next.
    const auto answer = [&kept](size_t first, int32_t count, const std::string& message) {
        Notify(kept[first], "onResult", count);
        Notify(kept[first + 1], "onResult", true, "diagnosis " + message);
        Notify(kept[first + 2], "onResult", true, "report " + message);
    };
    answer(0, 5, "late");
    answer(3, 9, "fresh");
    // The device answers in order, so the late answers, whatever became of them, came first.
    ASSERT_TRUE(StepUntil([&] { return heard.size() >= 3; }, 60));
    // Three texts are enough to end the wait, so the queue is drained once more before the
    // comparison. The match is exact: a late "ended 5" or "next 5" would be a fourth text and fail
    // it.
    Settle();
    EXPECT_THAT(heard, testing::UnorderedElementsAre("next 9", "next diagnosis fresh", "next report fresh"));
    EXPECT_TRUE(Logged("A report answered after the run that asked for it ended: dropped"));
}

TEST_F(SdkFeatures, AGamesDiagnosisIsAddedOnceAndItsResultsReachTheDevice) {
    SDKDiagnose& bridge = SDKDiagnose::Instance();
    DiagnoseResult result;
    // The last end time counts, so the duration is 25 - 10 = 15 and the earlier 3 leaves no trace.
    // Putting null under "a" takes that entry out, which leaves only "b" in the JSON.
    result.SetEndTime(3).SetStartTime(10).SetEndTime(25).PutUiData("a", 1).PutUiData("b", 2).PutUiData("a", nullptr);
    const auto diagnose = std::make_shared<FixedResultDiagnose>(std::vector{result});
    EXPECT_FALSE(bridge.AddDiagnose(std::make_shared<FixedResultDiagnose>()));
    EXPECT_TRUE(bridge.AddDiagnose(diagnose));
    EXPECT_FALSE(bridge.AddDiagnose(diagnose));
    // Three calls to `AddDiagnose` came before this, and only the accepted one may reach the
    // device: neither the diagnosis built without a result nor the repeated one does.
    EXPECT_EQ(Calls(DiagnoseManagerClass, "addDiagnose").size(), 1u);
    EXPECT_TRUE(bridge.StartDiagnose(false));
    Settle();
    EXPECT_EQ(Calls(DiagnoseResultClass).at(0).Argument<std::string>(0),
              R"({"startTime":10,"duration":15,"ui":{"b":2}})");
    EXPECT_TRUE(bridge.RemoveDiagnose(diagnose));
    // Removal also clears what the check for duplicates goes by, so the same object can be added
    // again.
    EXPECT_TRUE(bridge.AddDiagnose(diagnose));
}

TEST_F(SdkFeatures, TheDiagnosisPingsTheServicesUnlessToldNotTo) {
    Discover();
    SDKDiagnose& bridge = SDKDiagnose::Instance();
    DiagnoseConfig config;
    // The first argument is the key and the second the title, as the JSON below shows. Of the
    // three checks only "kept" is left: "NetSpeed" is removed by the predicate and the blank key
    // is not taken.
    config.AddInnerUrlDiagnose("UrlsPing", "kept", {}).AddInnerUrlDiagnose("NetSpeed", "dropped", {});
    config.AddInnerUrlDiagnose(" ", "invalid", {});
    config.RemoveInnerUrlDiagnose([](const DiagnoseKeyValue& check) { return check.GetKey() == "NetSpeed"; });
    ASSERT_TRUE(bridge.SetConfig(&config));
    const DiagnoseKeyValue ping = bridge.GetConfig().value().GetNyxServerUrls().value().at(0);
    // The address is built from the title of the entry, so this holds whichever service comes
    // first in the list.
    EXPECT_EQ(ping.GetValue().AsText(), Server().Url("/" + ping.GetTitle() + "/ping?client_id=q9:1.2.3"));

    ASSERT_TRUE(bridge.SetConfig(&config.SetNyxServerUrls(false)));
    // The configuration has been set twice by now, and `back` takes the second call, in which the
    // services' pings are switched off and only the game's own check is left.
    EXPECT_EQ(Calls(DiagnoseManagerClass, "setConfig").back().Argument<std::string>(0),
              R"({"diagnose":[{"title":"kept","key":"UrlsPing","data":[]}]})");
    // No answer at all and valid JSON that is a list instead of an object both read as no
    // configuration.
    for (const Base::Value& answer : {Base::Value(), Base::Value("[1]")}) {
        ScriptResult(DiagnoseManagerClass, "getConfig", answer);
        EXPECT_FALSE(bridge.GetConfig());
    }
}

TEST_F(SdkFeatures, TheLoadingAnimationReportsItsStatus) {
    using enum AnimStatus::StatusEnum;
    std::vector<AnimStatus::StatusEnum> heard;
    const auto listen = [&](AnimStatus status) { heard.push_back(status.Status); };
    LoadingAnimManager::PlayAnim();
    Settle();
    LoadingAnimManager::AnimStatusChangeEvent(listen);
    Settle();
    ScriptFailure(AnimManagerClass, "getAnimStatusAsync", "gone");
    // No `Settle` follows, because a failing call is answered before it returns: its `Error` has
    // to stand in the list ahead of the four readings below.
    LoadingAnimManager::AnimStatusChangeEvent(listen);
    // The status may be a number in a text, so "3" reads as `Paused`. The unknown 7 gives `Error`,
    // while an object without a status and a reply cut short both give `Loading`.
    for (const char* reply : {R"({"status":"3"})", R"({"status":7})", "{}", "{\"sta"}) {
        ScriptResult(AnimManagerClass, "getAnimStatusSync", reply);
        listen(LoadingAnimManager::GetAnimStatusSync());
    }
    EXPECT_THAT(heard, ElementsAre(Playing, Error, Paused, Error, Loading, Loading));
}

TEST_F(SdkFeatures, ARecordingReportsVolumesThatParseAndItsEnd) {
    AudioRecordManager& recorder = AudioRecordManager::Instance();
    std::vector<float> volumes;
    NYXAudioRecordResultCode outcome{};
    recorder.StartRecording(
        Engine::Application::PersistentDataPath() + "/voice", AudioFormat::AAC,
        [&](float volume) { volumes.push_back(volume); },
        [&](NYXAudioRecordResultCode code, const std::string&, float) { outcome = code; });
    EXPECT_TRUE(recorder.IsRecording());
    // The third argument of the device's call is the listener. It is sent a volume that is no
    // number, which must be dropped without ending the recording.
    Notify(Calls(AudioRecorderClass, "startRecording").at(0).Argument<Java::Object>(2), "onVolumeChanged", "loud");
    recorder.StopRecording();
    Settle();
    // The 0.5 comes from the simulated recorder; "loud" adds no entry, not even a zero.
    EXPECT_THAT(volumes, ElementsAre(0.5f));
    EXPECT_EQ(outcome, NYXAudioRecordResultCode::Success);

    bool played = false;
    recorder.PlayRecording("voice", [&] { played = true; });
    Settle();
    EXPECT_TRUE(played);
}

TEST_F(SdkFeatures, ConsentIsNeverAssumedInTheEUAndIsAskedForOnce) {
    const auto request = [](const char* country) {
        // Starting at -1 tells a callback that never ran from a refusal, which is 0. `Settle` has
        // to come before the return, since the callback writes to this local variable.
        int flags = -1;
        ADPermissionsUtil::RequestPermission(country,
                                             [&](ADPermissionType granted) { flags = static_cast<int>(granted); });
        Settle();
        return flags;
    };
    struct Case {
        const char* Country;
        Base::Value Dialog;
        int Flags;
        const char* Stored;
    };
    const char* some = "ad_storage,ad_user_data, analytics_storage";
    // An unknown country gets 0 and no dialog, the US gets all four permissions and no dialog, and
    // the EU is asked. "fr" gives 5, two bits for three names, because the name after the space is
    // not counted, though the text is stored as it came. An empty answer is a refusal and is kept
    // as "none"; the answer 3 is no text, so nothing is stored.
    for (const Case& c :
         {Case{"", some, 0, ""}, Case{"fr", some, 5, some}, Case{"DE", "", 0, "none"}, Case{"DE", 3, 0, ""},
          Case{"US", "", 15, "ad_storage,analytics_storage,ad_user_data,ad_personalization_signals"}}) {
        // An answer left by the case before would be used in place of the dialog, so each case
        // starts without one.
        Engine::Preferences::DeleteKey("ad_permission_key");
        Script(ConsentDialogClass, "show", [answer = c.Dialog](Java::Object, std::string, Java::Object listener) {
            Notify(listener, "adPermissionsCallback", answer);
        });
        EXPECT_EQ(request(c.Country), c.Flags) << c.Country;
        EXPECT_EQ(Engine::Preferences::GetString("ad_permission_key"), c.Stored);
        // A stored answer goes before the rule of the country: after "fr" a request from the US
        // gets 5 and not 15, and Italy gets it without a dialog.
        if (*c.Stored) {
            EXPECT_EQ(request("US"), c.Flags);
            EXPECT_EQ(request("IT"), c.Flags);
        }
    }
    // The three dialogs are those of "fr" and the two "DE" cases; the repeated requests added
    // none.
    EXPECT_EQ(Calls(ConsentDialogClass, "show").size(), 3u);
}

TEST_F(SdkFeatures, APushTokenIsUploadedButNotLogged) {
    ASSERT_TRUE(StartSdk().Success);
    LogIn();
    EnableLogs();
    Server().Serve("*/liveactivity/register", DevServer::Response::Json("{}"));
    LiveActivity::LiveActivityManager::Instance().UploadPushToken("push-secret", "march");
    // The success line is logged at the end of the upload, so once it is found the check that the
    // token is missing from the log covers the whole request.
    ASSERT_TRUE(StepUntil([] { return Logged("UploadPushToken Success"); }, 30));
    EXPECT_EQ(Server().Requests("*/liveactivity/register").at(0).Field("push_token"), "push-secret");
    EXPECT_FALSE(Logged("push-secret"));
}

TEST_F(SdkFeatures, TheLoginViewListsPlatformsAndClosesOnlyWhenBinding) {
    using Engine::Button;
    using Engine::RectTransform;
    const std::string layout = Engine::BuiltinResources::Folder() + "/Prefabs/LoginPlatformItem.prefab";
    Base::Directory::CreateParent(layout);
    // The view makes its rows from this layout, so the file has to be there before the view looks
    // for it. The children's names are those the checks below search for.
    Base::File::WriteAtomic(layout, R"({"components": [{"$type": "RectTransform"}, {"$type": "Button"}], "children": [
        {"name": "Icon"}, {"name": "Name", "components": [{"$type": "Text"}]}, {"name": "Bind"}]})");
    const auto view = Spawn<OAuth::UI::LoginGroupView>();
    const auto frame = RectTransform::Create("loginContentView", view->GetTransform());
    const auto close = RectTransform::Create("closeBtn", RectTransform::Create("top", frame))
                           ->GetSceneObject()
                           ->AddComponent<Button>();
    auto list = frame;
    // Each object becomes the parent of the next, so `list` ends at the innermost "Content", under
    // which the rows are looked up.
    for (const char* name : {"content", "loginContentView", "Viewport", "Content"}) {
        list = RectTransform::Create(name, list);
    }
    std::vector<std::string> heard;
    view->LoginTypeList = {"Email", "Line"};
    view->IsBind = true;
    view->SelectedLoginCallback = [&](const std::string& type, bool bind) {
        heard.push_back(type + (bind ? " bind" : ""));
    };
    view->CloseAction = [&] { heard.emplace_back("closed"); };
    view->SetBindedAccounts({"Line"});
    Step();

    const auto items = list->GetComponentsInChildren<Button>();
    ASSERT_EQ(items.size(), 2u);
    const auto shows = [&](size_t i, const char* child) {
        return items[i]->GetTransform()->Find(child)->GetSceneObject()->ActiveSelf();
    };
    // Rows run downwards, the second one 150 below the origin. "Email" is not among the bound
    // accounts, so its bind mark is hidden, while that of "Line" shows.
    EXPECT_EQ(items[1]->GetComponent<RectTransform>()->AnchoredPosition().y, -150);
    EXPECT_THAT((std::vector{shows(0, "Icon"), shows(0, "Bind"), shows(1, "Bind")}), ElementsAre(false, false, true));
    // The pass without binding goes first, because its click on close must leave the view alive
    // for the second pass. That gives "Line", then "Line bind" and "closed".
    for (const bool bind : {false, true}) {
        view->IsBind = bind;
        items[1]->Clicked.Raise();
        close->Clicked.Raise();
    }
    // Closing takes effect with the next step, after which the handle to the view reads as empty.
    Step();
    EXPECT_THAT(heard, ElementsAre("Line", "Line bind", "closed"));
    EXPECT_FALSE(view);
}

} // namespace
} // namespace NYX
