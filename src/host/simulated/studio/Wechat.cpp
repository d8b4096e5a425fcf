/*
 * Plays the WeChat wrapper: initialize stores the listener, and login and buyItem answer to that
 * stored listener later on a worker. The setters and scripts change the shared state that those
 * calls read. Every access goes through Locked, while the answers are posted after the lock is
 * released.
 */
#include "host/simulated/studio/Wechat.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/java/StandIn.h"

#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

struct Wechat {
    std::mutex Mutex;
    bool Installed = true;
    std::string Player = "player-1";
    // An empty optional means the usual answer, worked out at each call; a set one stays in force
    // until it is replaced.
    std::optional<StudioAnswer> Init;
    std::optional<StudioAnswer> Login;
    std::optional<StudioAnswer> Buy;
    std::string Prepay;
    std::string AppId;
    Object Listener;
    // Counts the codes handed out. It isn't reset when the player changes, so a code number
    // doesn't repeat between players.
    int Codes = 0;
};

Wechat& TheApp() {
    static DeviceState<Wechat> s_App;
    return *s_App;
}

// Runs the function under the mutex and returns its result by value, so no reference to the state
// leaks out through the return. The mutex isn't recursive: the function must not call Locked
// again.
template <class F>
auto Locked(F use) {
    const std::lock_guard lock(TheApp().Mutex);
    return use(TheApp());
}

} // namespace

void InstallWechat() {
    Define(WechatSdkClass)
        .Static("initialize",
                [](const Object& /*activity*/, const std::string& appId, const Object& listener) {
                    const StudioAnswer answer = Locked([&](Wechat& app) {
                        app.AppId = appId;
                        app.Listener = listener;
                        // A scripted answer wins even over an empty app id.
                        return app.Init.value_or(appId.empty() ? StudioAnswer{-1, "app id is empty"}
                                                               : StudioAnswer{0, "init success"});
                    });
                    // The last argument leaves out the data, so this callback gets two arguments
                    // where login and payment get three.
                    AnswerOnWorker(listener, "onInitCallBack", answer, false);
                })
        .Static("login",
                [] {
                    Object listener;
                    const StudioAnswer answer = Locked([&](Wechat& app) {
                        // Before the first initialize this is null, and AnswerOnWorker then posts
                        // nothing.
                        listener = app.Listener;
                        // The script is checked first, so it applies even when the app isn't
                        // installed, and it uses up no code number.
                        if (app.Login) {
                            return *app.Login;
                        }
                        if (!app.Installed) {
                            return StudioAnswer{-2, "WeChat is not installed"};
                        }
                        // The count rises before it is printed: the first login of "player-1"
                        // gives "wxcode.player-1.1". If the player then becomes "player-2", the
                        // next gives "wxcode.player-2.2".
                        return StudioAnswer{0, "login success",
                                            WechatCodePrefix + app.Player + "." + std::to_string(++app.Codes)};
                    });
                    AnswerOnWorker(listener, "onLoginCallBack", answer);
                })
        .Static("buyItem",
                [](const std::string& prepay, const std::string& orderId) {
                    Object listener;
                    const StudioAnswer answer = Locked([&](Wechat& app) {
                        listener = app.Listener;
                        app.Prepay = prepay;
                        // Order "A1" gives the data {"order_id":"A1","mch_id":"mch-1"}. The
                        // installed flag plays no part in a payment.
                        return app.Buy.value_or(
                            StudioAnswer{0, "pay success", R"({"order_id":")" + orderId + R"(","mch_id":"mch-1"})"});
                    });
                    AnswerOnWorker(listener, "onBuyItemCallBack", answer);
                })
        .Static("isWechatAppInstalled", [] { return Locked([](Wechat& app) { return app.Installed; }); });
}

void SetWechatInstalled(bool installed) {
    Locked([&](Wechat& app) { app.Installed = installed; });
}

void SetWechatPlayer(std::string player) {
    Locked([&](Wechat& app) { app.Player = std::move(player); });
}

void ScriptWechatInit(std::optional<StudioAnswer> answer) {
    Locked([&](Wechat& app) { app.Init = std::move(answer); });
}

void ScriptWechatLogin(std::optional<StudioAnswer> answer) {
    Locked([&](Wechat& app) { app.Login = std::move(answer); });
}

void ScriptWechatBuy(std::optional<StudioAnswer> answer) {
    Locked([&](Wechat& app) { app.Buy = std::move(answer); });
}

std::string WechatPrepay() {
    return Locked([](Wechat& app) { return app.Prepay; });
}

std::string WechatAppId() {
    return Locked([](Wechat& app) { return app.AppId; });
}

} // namespace Simulated
