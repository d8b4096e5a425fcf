/*
 * Answers the Java calls of an operator login from one shared Operator record. The four calls that
 * take a callback go through Answer, which prefers a scripted answer to the usual one and reports
 * it on a worker. The other calls read the device or count under the lock and return at once. The
 * setters at the end change the same record, so a change holds from the next call on.
 */
#include "host/simulated/studio/OneClick.h"

#include "base/codec/Json.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/java/StandIn.h"

#include <map>
#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

constexpr int Succeeded = 2000;

struct Operator {
    std::mutex Mutex;
    OneClickDevice Device;
    std::map<std::string, StudioAnswer, std::less<>> Scripted;
    int Hidden = 0;
};

Operator& TheOperator() {
    static DeviceState<Operator> s_Operator;
    return *s_Operator;
}

// Returns by value because of the plain auto, so what a caller gets is a copy that outlives the
// lock. The mutex is not recursive, so use must not call Locked again.
template <class F>
auto Locked(F use) {
    const std::lock_guard lock(TheOperator().Mutex);
    return use(TheOperator());
}

// The answer is picked when the call is made, so a script set afterwards does not alter an answer
// already on its way. The lock is released before the callback is posted.
void Answer(const std::string& method, const Object& callback, StudioAnswer usual) {
    const StudioAnswer answer = Locked([&](Operator& op) {
        const auto found = op.Scripted.find(method);
        return found != op.Scripted.end() ? found->second : usual;
    });
    AnswerOnWorker(callback, "OnAndroidNativeCallback", answer);
}

} // namespace

void InstallOneClick() {
    Define(OneClickClass)
        .Constructor()
        .Method("init", [](const std::string& /*args*/,
                           const Object& callback) { Answer("init", callback, {Succeeded, "init success"}); })
        .Method("login",
                [](int /*timeout*/, const Object& callback) {
                    Answer("login", callback,
                           {Succeeded, "login success",
                            Base::Json::Write(Base::ValueMap{{"oneClickLoginToken", OneClickOperatorToken}})});
                })
        .Method("verifySelfNumberToken",
                [](int /*timeout*/, const Object& callback) {
                    Answer("verifySelfNumberToken", callback, {Succeeded, "verified"});
                })
        .Method(
            "cancelLogin",
            [](bool /*anim*/, const Object& callback) { Answer("cancelLogin", callback, {Succeeded, "cancelled"}); })
        .Method("hideLoginLoading", [] { Locked([](Operator& op) { ++op.Hidden; }); })
        .Method("isSimSupportedOk", [] { return Locked([](Operator& op) { return op.Device.SimCard; }); })
        .Method("getCurrentCarrierName", [] { return Locked([](Operator& op) { return op.Device.Carrier; }); })
        .Method("isDeviceCellularDataEnable",
                [](const Object& /*activity*/) { return Locked([](Operator& op) { return op.Device.CellularData; }); })
        .Method("getCurrentMobileNetworkName",
                [](const Object& /*activity*/) { return Locked([](Operator& op) { return op.Device.Network; }); });
}

void SetOneClickDevice(OneClickDevice device) {
    Locked([&](Operator& op) { op.Device = std::move(device); });
}

// An empty answer erases the entry, after which the find in Answer misses and the usual answer
// returns.
void ScriptOneClick(const std::string& method, std::optional<StudioAnswer> answer) {
    Locked([&](Operator& op) {
        if (answer) {
            op.Scripted[method] = std::move(*answer);
        } else {
            op.Scripted.erase(method);
        }
    });
}

int OneClickLoadingHidden() {
    return Locked([](Operator& op) { return op.Hidden; });
}

} // namespace Simulated
