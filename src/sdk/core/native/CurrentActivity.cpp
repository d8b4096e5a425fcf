#include "sdk/core/native/CurrentActivity.h"

#include "base/text/Strings.h"
#include "platform/engine/Log.h"

#include <exception>

namespace NYX::CommonUtil {

Java::Object GetAndroidCurrentActivity() {
    try {
        return Java::CurrentActivity();
    } catch (const std::exception& error) {
        Engine::Log::Warning("Exception get android current activity." + Base::Describe(error));
        return nullptr;
    }
}

} // namespace NYX::CommonUtil
