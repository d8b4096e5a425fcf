#include "sdk/device/features/LoadingAnimManager.h"

#include "base/Immortal.h"
#include "base/text/LenientJson.h"
#include "platform/java/Proxy.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX::Utils {
namespace {

using Status = AnimStatus::StatusEnum;

AnimStatus ParseStatus(std::string_view text) {
    try {
        const Base::Value reply = Base::LenientJson::Read(text);
        if (const Base::Value* status = reply.Find("status")) {
            return AnimStatus(Convert::ToInt32(*status));
        }
    } catch (const std::exception& error) {
        NYX_ERROR("Parse anim status json failed: {0}", error.what());
    }
    return AnimStatus(Status::Loading);
}

template <class F>
bool Attempt(const char* operation, F call) {
    try {
        call();
        return true;
    } catch (const std::exception& error) {
        NYX_ERROR("Calling AnimManager.{0} failed: {1}", operation, error.what());
        return false;
    }
}

template <class... Args>
void CallOnUiThread(const char* operation, const char* method, const Args&... arguments) {
    Attempt(operation, [&] {
        const Java::Object activity = Java::CurrentActivity();
        activity.Call("runOnUiThread", Java::Runnable([=] {
                          Attempt(operation, [&] {
                              LoadingAnimManager::GetAnimManagerInstance().Call(method, activity, arguments...);
                          });
                      }));
    });
}

void Respond(const LoadingAnimManager::AnimStatusResponse& response, AnimStatus status) {
    try {
        response(status);
    } catch (const std::exception& error) {
        NYX_ERROR("Anim status response callback error: {0}", error.what());
    }
}

Java::Object StatusListener(const LoadingAnimManager::AnimStatusResponse& response) {
    const auto onStatus = [response](const Base::Value& text) {
        try {
            const AnimStatus status = ParseStatus(Java::FromValue<std::string>(text));
            NyxThreadMgr::RunInMainThread([response, status] { Respond(response, status); }, true);
        } catch (const std::exception& error) {
            NYX_ERROR("AnimStatusCallbackProxy onStatus error: {0}", error.what());
        }
    };
    return Java::Listener("com.nyx.sdk.anim.AnimManager$AnimStatusCallback", "onStatus", onStatus);
}

} // namespace

Java::Object LoadingAnimManager::GetAnimManagerInstance() {
    static Base::Immortal<Java::Object> s_Manager(
        Java::Class("com.nyx.sdk.anim.AnimManager").CallStatic<Java::Object>("getInstance"));
    return *s_Manager;
}

void LoadingAnimManager::InjectAnimView() {
    CallOnUiThread("injectAnimView", "injectVideo");
}

void LoadingAnimManager::PlayAnim() {
    CallOnUiThread("playAnim", "playAnim");
}

void LoadingAnimManager::UpdateLoadingMediaConfig(const std::string& mediaPath) {
    CallOnUiThread("UpdateLoadingMediaConfig", "updateMediaConfig", mediaPath);
}

void LoadingAnimManager::RemoveAnimView() {
    CallOnUiThread("removeAnimView", "removeAnimView");
}

AnimStatus LoadingAnimManager::GetAnimStatusSync() {
    AnimStatus status(Status::Error);
    Attempt("getAnimStatusSync",
            [&] { status = ParseStatus(GetAnimManagerInstance().Call<std::string>("getAnimStatusSync")); });
    return status;
}

void LoadingAnimManager::AnimStatusChangeEvent(const AnimStatusResponse& response) {
    const auto ask = [&] {
        GetAnimManagerInstance().Call("getAnimStatusAsync", Java::CurrentActivity(), StatusListener(response));
    };
    if (response && !Attempt("getAnimStatusAsync", ask)) {
        Respond(response, AnimStatus(Status::Error));
    }
}

} // namespace NYX::Utils
