#include "host/simulated/Install.h"

#include "host/simulated/android/Activity.h"
#include "host/simulated/java/Library.h"

#include <mutex>

namespace Simulated {

void Install() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        InstallJavaLibrary();
        InstallActivity();
    });
}

} // namespace Simulated
