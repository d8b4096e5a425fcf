#include "sdk/core/native/GoogleAdvertisingId.h"

#include "base/Immortal.h"
#include "platform/java/Proxy.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {

Java::Class GoogleAdvertisingId::AndroidAdvertisingId() {
    static Base::Immortal<Java::Class> s_Class("com.nyx.sdk.google.ads.AdvertisingId");
    return *s_Class;
}

void GoogleAdvertisingId::LoadAdvertisingId(std::function<void(const std::string&)> callback) {
    const auto deliver = [callback](const std::string& id) {
        if (callback) {
            NyxThreadMgr::RunInMainThread(std::bind_front(callback, id));
        }
    };
    try {
        AndroidAdvertisingId().CallStatic(
            "loadAdvertisingId", CommonUtil::GetAndroidCurrentActivity(),
            Java::Listener("com.nyx.sdk.google.ads.OnAdvertisingIdLoadListener", "onAdvertisingIdLoad", deliver));
    } catch (const std::exception& error) {
        NYX_LOG("Exception load advertising id.e={0}", Base::Describe(error));
        if (callback) {
            callback({});
        }
    }
}

} // namespace NYX
