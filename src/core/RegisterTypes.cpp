#include "core/RegisterTypes.h"

#include "base/reflect/Type.h"
#include "core/device/Vibration.h"
#include "core/routines/CoroutineMgr.h"
#include "core/scene/CameraTools.h"
#include "core/scene/CommonProperty.h"
#include "core/scene/EventRelays.h"
#include "core/scene/SceneUtilities.h"
#include "core/scene/TriggerHandler.h"
#include "core/sdk/Bugly.h"
#include "core/sdk/SDKManager.h"
#include "core/tracks/TrackInfo.h"
#include "core/values/StringMixedDictionary.h"
#include "platform/RegisterTypes.h"

#include <mutex>

namespace KVN::Core {

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Engine::RegisterTypes();
        const Reflect::ModuleScope module(ModuleName);
        BuglyConfig::RegisterType();
        CoroutineMgr::RegisterType();
        SDKBehaviour::RegisterType();
        StringMixedDictionary::RegisterType();
        TrackInfo::RegisterType();
        CameraView::RegisterType();
        CommonProperty::RegisterType();
        EngineAnimationEventToCallback::RegisterType();
        EngineEventFuncToAction::RegisterType();
        EngineVisibleFuncToAction::RegisterType();
        TriggerHandler::RegisterType();
        ActiveStateChangeNotifier::RegisterType();
        Utils::LightningChain::RegisterType();
        Vibration::Device::Vibration::RegisterType();
        Vibration::Device::VibrationAndroid::RegisterType();
    });
}

} // namespace KVN::Core
