#include "host/simulated/studio/InternalChannel.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"

#include <deque>
#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

struct Dialogs {
    std::mutex Mutex;
    std::vector<InternalDialog> Shown;
    std::deque<Object> Open;
    Object RealName;
};

Dialogs& TheDialogs() {
    static DeviceState<Dialogs> s_Dialogs;
    return *s_Dialogs;
}

bool Show(std::string kind, int64_t duration, const Object& listener) {
    const std::lock_guard lock(TheDialogs().Mutex);
    TheDialogs().Shown.push_back({std::move(kind), duration});
    TheDialogs().Open.push_back(listener);
    return true;
}

} // namespace

void InstallInternalChannel() {
    StandIn& sdk = Define(InternalChannelClass).Constructor().Singleton();
    for (const char* notice :
         {"showMinorsPayTips", "notifyGetPhoneCodeResult", "notifyAccountBindRelation", "notifyPhoneCodeLoginSuccess",
          "notifyPhoneCodeLoginFailed", "showToast", "notifyRealNameResult", "notifyRealNameResultAgeUnder14"}) {
        sdk.Answer(notice);
    }
    sdk.Method("showAntiAddictionNotPlayAllowTimeDialog",
               [](const Object& /*activity*/, const Object& listener) { return Show("NotPlayAllowTime", 0, listener); })
        .Method("showAntiAddictionDurationDialog",
                [](const Object& /*activity*/, int64_t duration, const Object& listener) {
                    return Show("Duration", duration, listener);
                })
        .Method("showAntiAddictionCountDownDialog",
                [](const Object& /*activity*/, int64_t duration, const Object& listener) {
                    return Show("CountDown", duration, listener);
                })
        .Method("showAntiAddictionTimeUpDialog",
                [](const Object& /*activity*/, const Object& listener) { return Show("TimeUp", 0, listener); });
    sdk.Method("realName", [](const Object& /*activity*/, const Object& listener) {
        const std::lock_guard lock(TheDialogs().Mutex);
        TheDialogs().RealName = listener;
    });
    Define(InternalPreferencesClass).Static("getLastAccountInfo", [](const Object& /*activity*/) {
        return std::string();
    });
}

std::vector<InternalDialog> InternalDialogs() {
    const std::lock_guard lock(TheDialogs().Mutex);
    return TheDialogs().Shown;
}

void ClearInternalDialogs() {
    const std::lock_guard lock(TheDialogs().Mutex);
    TheDialogs().Shown.clear();
}

bool AnswerInternalDialog(int code, const std::string& msg, int reports) {
    Object listener;
    {
        const std::lock_guard lock(TheDialogs().Mutex);
        if (TheDialogs().Open.empty()) {
            return false;
        }
        listener = TheDialogs().Open.front();
        TheDialogs().Open.pop_front();
    }
    for (int report = 0; report < reports; ++report) {
        Notify(listener, "onAlertDialogInvoked", code, msg, std::string());
    }
    return true;
}

bool EnterRealName(const std::string& name, const std::string& idCard) {
    Object listener;
    {
        const std::lock_guard lock(TheDialogs().Mutex);
        listener = TheDialogs().RealName;
    }
    Notify(listener, "onData", name, idCard);
    return static_cast<bool>(listener);
}

bool LeaveRealName() {
    Object listener;
    {
        const std::lock_guard lock(TheDialogs().Mutex);
        listener = std::exchange(TheDialogs().RealName, nullptr);
    }
    Notify(listener, "onSwitchAccount");
    return static_cast<bool>(listener);
}

} // namespace Simulated
