/*
 * Shows the account binding prompt and turns a button press into a call to
 * `SDKAuth::BindAccountV3`. `Show` instantiates the layout and attaches the handlers; a choice
 * goes through `StartAccountBind`, which hides the prompt and hands the result to the caller's
 * callback on the main thread. The prompt is kept in a static reference, so the class serves one
 * prompt at a time.
 */
#include "sdk/account/AccountBindView.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/ui/controls/Button.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

using Engine::Ref;
using Engine::SceneObject;

/// The button of that child; null when the layout lacks it.
Engine::Button* ButtonOf(const Ref<SceneObject>& prompt, std::string_view child) {
    const Ref<Engine::Transform> found = prompt->GetTransform()->Find(child);
    return found ? found->GetSceneObject()->GetComponent<Engine::Button>().Get() : nullptr;
}

} // namespace

void AccountBindView::Show(std::shared_ptr<SDKAuthInitparameter> bindParam, AuthCallBack callBack) {
    // Early failures take the same route as a binding's answer, through `NyxThreadMgr`. The posted
    // lambda holds its own copy of the callback, because the reference captured here ends with
    // `Show`.
    const auto answerLater = [&callBack](AuthV3CallbackCode code, std::string message) {
        NyxThreadMgr::RunInMainThread([callBack, code, message = std::move(message)] {
            if (callBack) {
                callBack(code, message, "");
            }
        });
    };
    // A choice writes its platform into the parameters, so without them there is nothing to bind with.
    if (!bindParam) {
        return answerLater(AuthV3CallbackCode::AUTH_MISSING_PARAMTERS, "Missing parameter : bind parameter");
    }
    const auto layout = Engine::BuiltinResources::Load<SceneObject>("Prefabs/AccountBind");
    if (!layout) {
        return answerLater(AuthV3CallbackCode::AUTH_UNKNOWN_ERROR, "Not Found AccountBind Prefab");
    }
    _accountBindGameObj = Engine::Instantiate(layout);
    _accountBindGameObj->SetActive(true);
    // Builds the click handler for one platform. It captures by value because the press comes
    // after `Show` has returned; the platform is written into the caller's own parameter object,
    // which is shared and not copied.
    const auto choose = [bindParam, callBack](Login::Platform platform) {
        return [bindParam, callBack, platform] {
            bindParam->Platform = platform;
            StartAccountBind(bindParam, callBack);
        };
    };
    // A button that the layout lacks is skipped, and the others still work.
    if (auto* google = ButtonOf(_accountBindGameObj, "google")) {
        google->Clicked.Add(choose(Login::Platform::GooglePlusV3));
    }
    if (auto* facebook = ButtonOf(_accountBindGameObj, "facebook")) {
        facebook->Clicked.Add(choose(Login::Platform::Facebook));
    }
    if (auto* close = ButtonOf(_accountBindGameObj, "close")) {
        close->Clicked.Add(&Destroy);
    }
}

void AccountBindView::StartAccountBind(const std::shared_ptr<SDKAuthInitparameter>& bindParam, AuthCallBack callBack) {
    SDKAuth::BindAccountV3(bindParam,
                           [callBack](AuthV3CallbackCode code, const std::string& message, const Base::Value& data) {
                               // Hides the prompt on failure as well as on success, so another try
                               // needs a new `Show`.
                               Destroy();
                               NyxThreadMgr::RunInMainThread([callBack, code, message, data] {
                                   if (callBack) {
                                       callBack(code, message, data);
                                   }
                               });
                           });
}

// Only deactivates the object and keeps the reference, so calling it again, or before the first
// `Show`, does no harm.
void AccountBindView::Destroy() {
    if (_accountBindGameObj) {
        _accountBindGameObj->SetActive(false);
    }
}

} // namespace NYX
