#include "sdk/manager/V3SDKManager.h"

#include "base/ErrorText.h"
#include "platform/engine/SceneObject.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/NYXCoroutineMgr.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

Base::Routine Pump() {
    for (;;) {
        co_yield Base::WaitForSeconds{V3SDKManager::UpdateFrequency};
        try {
            NyxThreadMgr::DrainMainThreadQueue();
            SessionSnapshot::Publish();
        } catch (...) {
            NYX_LOG("SDKManager FixedUpdate cause exception, e = " + Base::TextOf(std::current_exception()).Message);
        }
    }
}

} // namespace

V3SDKManager& V3SDKManager::Instance() {
    static Base::Immortal<V3SDKManager> s_Instance;
    return *s_Instance;
}

std::string V3SDKManager::GetSDKVersion() const {
    return ISDKManager && NyxSwitch::GetSwitch(NyxSwitch::Key_HotUpdate) ? ISDKManager->HotUpdateVersion() : Version;
}

void V3SDKManager::RegisterUpdate() {
    if (HasRegisterUpdate) {
        NYX_LOG("already has register update");
        return;
    }
    HasRegisterUpdate = true;
    NYX_LOG("Start register new Update.");
    try {
        SDKSettings::Current(); // The SDK's other threads cannot read the record themselves.
        const auto host = Engine::SceneObject::Create("NYXCoroutineMgr");
        host->AddComponent<NYXCoroutineMgr>();
        host->KeepAcrossScenes();
        NYXCoroutineMgr::StartCoroutine(Pump());
    } catch (const std::exception& error) {
        HasRegisterUpdate = false;
        const std::string message = std::string("SDKManager registerUpdate cause exception inner, e = ") + error.what();
        NYX_LOG(message);
        UploadLogUtil::Instance().UploadKeyLogs(UploadLogUtil::V3SdkManagerInit, message);
    }
}

} // namespace NYX
