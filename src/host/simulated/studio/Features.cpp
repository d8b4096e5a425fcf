/*
 * Answers the studio's smaller features with fixed results or a few fields of state. Customer
 * service and the consent dialog hold no state and report success straight away. Diagnosis keeps
 * registered listeners and calls them on each start, the animation moves between three states as
 * it is told to, and the recorder pairs a start with a stop that writes the file. InstallFeatures
 * defines them all.
 */
#include "host/simulated/studio/Features.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"

#include <utility>

namespace Simulated {
namespace {

using Java::Object;

/// A method whose last argument is a listener, which hears `result`.
template <class... Args>
Body Reporting(Args... result) {
    // The results are captured by value, so every call of the method gives the same answer:
    // Reporting(true, "ok") calls onResult(true, "ok"). The listener is taken from the end of the
    // arguments, so the method must be called with at least one.
    return [=](Java::Arguments arguments) { Notify(Java::FromValue<Object>(arguments.back()), "onResult", result...); };
}

void InstallCustomerService() {
    StandIn& library = Define(CustomerServiceClass)
                           .Singleton()
                           .Answer("isAicsShowing", false)
                           .Answer("initWithGameId", true)
                           .Method("setUnreadMessageListener", Reporting(0))
                           .Method("silentNetDiagnose", Reporting(true, std::string("ok")))
                           .Method("openQuestionnaire", Reporting(true))
                           .Method("report", Reporting(true, std::string("ok")));
    // These methods are accepted and answer with no value.
    for (const char* method : {"isUseIjkPlayer", "setDeviceId", "openFAQDetail", "openForm", "openAiCustomService",
                               "openRedemptionCode", "screenProtectionSetUp", "screenProtectionClear"}) {
        library.Answer(method);
    }
}

// Config is kept as the text it was given, without parsing, and getConfig returns that same text.
struct Diagnosis {
    std::string Config = "{}";
    Base::OrderedMap<std::string, Object> Listeners;
};

// Runs every registered listener with the current configuration, and returns true even when there
// are none. One sink is made for each run and shared by its listeners; it accepts their updates
// and keeps nothing.
bool StartDiagnose(Diagnosis& state, Object activity, bool /*showConfirm*/) {
    const Object sink = Define("com.nyx.aics.diagnose.ResultSink").Make();
    for (const auto& [id, listener] : state.Listeners) {
        Notify(listener, "onExecuteDiagnose", activity, state.Config, Object(), sink);
    }
    return true;
}

void InstallDiagnosis() {
    Define(DiagnoseResultClass).Constructor([](std::string /*json*/) {});
    Define("com.nyx.aics.diagnose.ResultSink").Answer("onDiagnoseResultUpdate");
    Define(DiagnoseManagerClass)
        .Static("addDiagnose",
                [](Diagnosis& state, std::string json, Object listener) {
                    // The key is the "id" field of the JSON, and removeDiagnose must be given that
                    // same id.
                    return state.Listeners.TryAdd(Base::Json::Parse(json)["id"].AsText(), listener);
                })
        .Static("removeDiagnose", [](Diagnosis& state, std::string id) { return state.Listeners.Remove(id); })
        .Static("setConfig",
                [](Diagnosis& state, std::string json) {
                    state.Config = std::move(json);
                    return true;
                })
        .Static("getConfig", [](Diagnosis& state) { return state.Config; })
        .Static("startDiagnose", StartDiagnose);
}

// The numeric value of the state goes into the JSON, so the order of the names matters: Loading is
// 0, Ready is 1 and Playing gives {"status":2}.
struct Animation {
    enum { Loading, Ready, Playing } Status = Loading;

    [[nodiscard]] std::string Json() const { return "{\"status\":" + std::to_string(Status) + "}"; }
};

// The state changes only on these calls: playing does not end by itself, and removing the view
// goes back to Loading, whatever came before. The synchronous and asynchronous queries give the
// same JSON.
void InstallAnimation() {
    Define(AnimManagerClass)
        .Singleton()
        .Answer("updateMediaConfig")
        .Method("injectVideo", [](Animation& state, Object) { state.Status = Animation::Ready; })
        .Method("playAnim", [](Animation& state, Object) { state.Status = Animation::Playing; })
        .Method("removeAnimView", [](Animation& state, Object) { state.Status = Animation::Loading; })
        .Method("getAnimStatusSync", [](Animation& state) { return state.Json(); })
        .Method("getAnimStatusAsync",
                [](Animation& state, Object, Object listener) { Notify(listener, "onStatus", state.Json()); });
}

// A set Listener is what marks a recording as running; isRecording and StopRecording both go by
// it.
struct Recording {
    std::string Path;
    Object Listener;
};

void StopRecording(Recording& state) {
    constexpr int Success = 1;
    constexpr int RecordFailed = 4;
    // The state is emptied before anything is written or told. A second stop then finds no
    // listener and returns, and a recording that the listener starts on hearing the end is not
    // wiped.
    const Recording ended = std::exchange(state, {});
    if (!ended.Listener) {
        return;
    }
    // The empty file is written before success is told, so the listener can open it at once. A
    // failed write is reported as false with code 4 and the error's message, not thrown to the
    // caller.
    try {
        Base::File::WriteAtomic(ended.Path, std::string_view());
        Notify(ended.Listener, "onRecordingFinished", true, Success, std::string(), 1.0);
    } catch (const Base::IOException& error) {
        Notify(ended.Listener, "onRecordingFinished", false, RecordFailed, error.Message(), 0.0);
    }
}

void InstallRecorder() {
    Define(AudioRecorderClass)
        .Constructor()
        .Static("startRecording",
                [](Recording& state, Object, std::string path, Object listener) {
                    // A start takes the place of whatever was recording, and only the newest
                    // listener hears the stop.
                    state = {std::move(path), listener};
                    Notify(listener, "onVolumeChanged", std::string("0.5"));
                })
        .Static("stopRecording", StopRecording)
        .Static("isRecording", [](Recording& state) { return static_cast<bool>(state.Listener); })
        .Static("playRecording", [](std::string /*path*/, Object listener) { Notify(listener, "onPlayFinish"); })
        .Static("stopPlaying", [] {});
}

} // namespace

void InstallFeatures() {
    InstallCustomerService();
    InstallDiagnosis();
    InstallAnimation();
    InstallRecorder();
    Define(ConsentDialogClass).Constructor().Static("show", [](Object, std::string /*policy*/, Object listener) {
        Notify(listener, "adPermissionsCallback",
               std::string("ad_storage,analytics_storage,ad_user_data,ad_personalization_signals"));
    });
}

} // namespace Simulated
