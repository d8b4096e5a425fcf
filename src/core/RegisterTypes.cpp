#include "core/RegisterTypes.h"

#include "base/reflect/Class.h"
#include "core/containers/LinkedHashList.h"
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
namespace {

/// The framework's generic containers, each with the instantiations the framework itself holds, so that an expression
/// can read and make them by their names.
void RegisterContainers() {
    Reflect::DeclareGenericDefinition("KVN.LinkedHashList`1", typeid(Reflect::GenericDefinitionTag<LinkedHashList>), 1);
    using Names = LinkedHashList<std::string>;
    using Keyed = LinkedHashList<std::string, std::string>;
    Reflect::Class<Names>("KVN.LinkedHashList`1[String]")
        .InstanceOf<LinkedHashList, std::string>()
        .Property("Count", &Keyed::Count)
        .Method("ContainsItem", &Keyed::ContainsItem)
        .Method("AddFirst", static_cast<void (Names::*)(const std::string&)>(&Names::AddFirst))
        .Method("AddLast", static_cast<void (Names::*)(const std::string&)>(&Names::AddLast))
        .Method("PeekFirst", &Keyed::PeekFirst)
        .Method("PeekLast", &Keyed::PeekLast)
        .Method("PopFirst", &Keyed::PopFirst)
        .Method("PopLast", &Keyed::PopLast)
        .Method("Remove", &Keyed::Remove)
        .Method("MoveToFirst", &Keyed::MoveToFirst)
        .Method("MoveToLast", &Keyed::MoveToLast)
        .Method("Clear", &Keyed::Clear);
}

} // namespace

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Engine::RegisterTypes();
        const Reflect::ModuleScope module(ModuleName);
        RegisterContainers();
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
