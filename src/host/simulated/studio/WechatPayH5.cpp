/*
 * Plays the web payment page: init and buy each answer once by default to the listener passed in
 * that same call, so no listener is stored. Both report through onSdkFinish, which leaves the
 * caller to tell them apart by the listener it gave.
 */
#include "host/simulated/studio/WechatPayH5.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/java/StandIn.h"

#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

struct Page {
    std::mutex Mutex;
    std::optional<StudioAnswer> Init;
    std::optional<StudioAnswer> Buy;
    std::string Purchase;
};

Page& ThePage() {
    static DeviceState<Page> s_Page;
    return *s_Page;
}

// Holds the mutex just while the function runs and returns a copy of its result. Calling Locked
// inside the function would lock the same mutex twice.
template <class F>
auto Locked(F use) {
    const std::lock_guard lock(ThePage().Mutex);
    return use(ThePage());
}

} // namespace

void InstallWechatPayH5() {
    Define(WechatPayH5Class)
        .Constructor()
        .Method("init",
                [](const std::optional<std::string>& /*extension*/, const Object& listener) {
                    // Locked has returned before AnswerOnWorker starts, so the lock isn't held
                    // while the answer is posted.
                    AnswerOnWorker(listener, "onSdkFinish", Locked([](Page& page) {
                                       return page.Init.value_or(StudioAnswer{2000, "init success"});
                                   }));
                    return true;
                })
        .Method("buy", [](const Object& /*activity*/, const std::string& purchase, const Object& listener) {
            const StudioAnswer answer = Locked([&](Page& page) {
                page.Purchase = purchase;
                return page.Buy.value_or(StudioAnswer{2000, "page finished"});
            });
            AnswerOnWorker(listener, "onSdkFinish", answer);
            // True goes back at once whatever is scripted; a scripted failure shows in the
            // listener's code alone.
            return true;
        });
}

void ScriptWechatPayH5Init(std::optional<StudioAnswer> answer) {
    Locked([&](Page& page) { page.Init = std::move(answer); });
}

void ScriptWechatPayH5Buy(std::optional<StudioAnswer> answer) {
    Locked([&](Page& page) { page.Buy = std::move(answer); });
}

std::string WechatPayH5Purchase() {
    return Locked([](Page& page) { return page.Purchase; });
}

} // namespace Simulated
