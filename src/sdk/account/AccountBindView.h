#pragma once

#include "platform/engine/Ref.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/records/AuthV3CallbackCode.h"

#include <memory>

namespace Engine {
class SceneObject;
}

namespace NYX {

/// A small prompt that offers to bind the current account to Google or Facebook. The game ships its layout,
/// "Prefabs/AccountBind", with the buttons "google", "facebook" and "close". A choice runs the binding, hides the
/// prompt and passes the binding's answer on; closing the prompt answers nothing. Main thread.
class AccountBindView {
public:
    static constexpr int BindGoogle = 0;
    static constexpr int BindFacebook = 1;

    AccountBindView() = delete;

    static void Show(std::shared_ptr<SDKAuthInitparameter> bindParam, AuthCallBack callBack);

private:
    static void StartAccountBind(const std::shared_ptr<SDKAuthInitparameter>& bindParam, AuthCallBack callBack);
    static void Destroy();

    static inline Engine::Ref<Engine::SceneObject> _accountBindGameObj;
};

} // namespace NYX
