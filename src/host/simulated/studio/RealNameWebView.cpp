/*
 * Remembers pages shown through the Java class and lets a test close the latest one. The show
 * method appends to the list and stores the listener; the close takes that listener out and
 * notifies it. Showing, listing and closing share one state and take its mutex.
 */
#include "host/simulated/studio/RealNameWebView.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"

#include <mutex>

namespace Simulated {
namespace {

using Java::Object;

struct Pages {
    std::mutex Mutex;
    std::vector<RealNamePage> Shown;
    Object OpenListener;
};

Pages& ThePages() {
    static DeviceState<Pages> s_Pages;
    return *s_Pages;
}

} // namespace

void InstallRealNameWebView() {
    Define(RealNameWebViewClass)
        .Constructor()
        .Method("show",
                [](const Object& /*activity*/, const std::string& url, bool cancelable, const Object& listener) {
                    const std::lock_guard lock(ThePages().Mutex);
                    ThePages().Shown.push_back({url, cancelable});
                    // A second show before a close replaces the first listener, so the close
                    // reaches the latest page's listener alone.
                    ThePages().OpenListener = listener;
                    return true;
                });
}

std::vector<RealNamePage> PartnerRealNamePages() {
    const std::lock_guard lock(ThePages().Mutex);
    return ThePages().Shown;
}

bool ClosePartnerRealNamePage() {
    Object listener;
    {
        const std::lock_guard lock(ThePages().Mutex);
        // The exchange leaves null behind, so a second close returns false. Notify runs after the
        // lock is gone, so that a listener which shows another page doesn't meet a held mutex.
        listener = std::exchange(ThePages().OpenListener, nullptr);
    }
    Notify(listener, "onClose");
    return static_cast<bool>(listener);
}

} // namespace Simulated
