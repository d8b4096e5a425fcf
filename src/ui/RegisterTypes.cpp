#include "ui/RegisterTypes.h"

#include "base/reflect/Type.h"
#include "config/RegisterTypes.h"
#include "core/RegisterTypes.h"
#include "ui/widgets/events/DoubleClickEventTrigger.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/events/EventTriggerListenerWithoutDrag.h"
#include "ui/widgets/events/ScrollRectFilter.h"
#include "ui/widgets/image/KVNImage.h"
#include "ui/widgets/image/KVNRawImage.h"

#include <mutex>

namespace KVN::UI {
namespace {

void RegisterBasicWidgets() {
    EventTriggerListener::RegisterType();
    EventTriggerListenerWithoutDrag::RegisterType();
    DoubleClickEventTrigger::RegisterType();
    ScrollRectFilter::RegisterType();
    KVNImage::RegisterType();
    KVNRawImage::RegisterType();
    KVNSpriteRawImage::RegisterType();
}

} // namespace

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        Config::RegisterTypes();
        const Reflect::ModuleScope module(Core::ModuleName);
        RegisterBasicWidgets();
    });
}

} // namespace KVN::UI
