#include "sdk/core/native/PlayServices.h"

#include "base/text/Strings.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/log/LogUtil.h"

#include <exception>

namespace NYX::CommonUtil {
namespace {

constexpr int PlayServicesDialogRequest = 65820;

bool CheckPlayServices(const Java::Object& activity) {
    const auto api =
        Java::Class("com.google.android.gms.common.GoogleApiAvailability").CallStatic<Java::Object>("getInstance");
    const int code = api.Call<int>("isGooglePlayServicesAvailable", activity);
    if (code == 0) {
        NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable...2...true");
        return true;
    }
    if (!api.Call<bool>("isUserResolvableError", code)) {
        NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable... 1...true");
        return true;
    }
    NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable...false resultCode:{0}", code);
    api.Call<Java::Object>("getErrorDialog", activity, code, PlayServicesDialogRequest).Call("show");
    return false;
}

} // namespace

bool isGooglePlayServicesAvailable(const Java::Object& activity) {
    const bool check = GlobalUtil::sGooglePlayServiceCheck;
    NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable check:{0}", check);
    if (!check) {
        NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable...not check, return true");
        return true;
    }
    try {
        return CheckPlayServices(activity);
    } catch (const std::exception& error) {
        NYX_LOG("NYX=>GPay isGooglePlayServicesAvailable ex:" + Base::Describe(error));
        return true;
    }
}

} // namespace NYX::CommonUtil
