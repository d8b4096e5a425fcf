/*
 * Answers the game's initialisation and payment calls with a scripted or the usual answer, and
 * remembers the text that each was given. The state is one App behind a mutex, held in a
 * DeviceState so that RestoreInstalled starts it afresh. An answer is copied out under the lock
 * and handed on after its release, so a listener may start another payment or a test may change
 * the script meanwhile.
 */
#include "host/simulated/studio/AliPay.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/java/StandIn.h"

#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

struct App {
    std::mutex Mutex;
    std::optional<StudioAnswer> Init;
    std::optional<StudioAnswer> Buy;
    std::string InitText;
    std::string Request;
};

App& TheApp() {
    static DeviceState<App> s_App;
    return *s_App;
}

// Returns by value, as plain `auto` drops references, so callers get a copy that no longer needs
// the lock.
template <class F>
auto Locked(F use) {
    const std::lock_guard lock(TheApp().Mutex);
    return use(TheApp());
}

} // namespace

void InstallAliPay() {
    Define(AliPayClass)
        .Constructor()
        .Method("init",
                [](const std::string& text, const Object& listener) {
                    const StudioAnswer answer = Locked([&](App& app) {
                        app.InitText = text;
                        return app.Init.value_or(StudioAnswer{1, "init success"});
                    });
                    AnswerOnWorker(listener, "onSdkPayInitFinish", answer);
                    return true;
                })
        .Method("buyItem", [](const std::string& request, const Object& listener) {
            const StudioAnswer answer = Locked([&](App& app) {
                app.Request = request;
                return app.Buy.value_or(StudioAnswer{1, "pay success", R"({"resultStatus":"9000"})"});
            });
            // The request is stored by now, so AliPayRequest gives it even when no callback
            // follows, as with Times 0.
            if (!listener || answer.Times <= 0) {
                return true;
            }
            // One task makes all the calls, so with Times 2 onFinish comes twice in a row with the
            // same arguments.
            DeviceThreads::PostToWorker([listener, answer, request] {
                for (int time = 0; time < answer.Times; ++time) {
                    listener.Call("onFinish", answer.Code, answer.Message, request, answer.Data);
                }
            });
            return true;
        });
}

void ScriptAliPayInit(std::optional<StudioAnswer> answer) {
    Locked([&](App& app) { app.Init = std::move(answer); });
}

void ScriptAliPayBuy(std::optional<StudioAnswer> answer) {
    Locked([&](App& app) { app.Buy = std::move(answer); });
}

std::string AliPayInitText() {
    return Locked([](App& app) { return app.InitText; });
}

std::string AliPayRequest() {
    return Locked([](App& app) { return app.Request; });
}

} // namespace Simulated
