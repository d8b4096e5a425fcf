/*
 * Defines the Java classes that the SDK core talks to and gives the host two ways to drive them.
 * SetForeground and WriteNativeLog go through the Java classes themselves, so they run the same
 * handlers that a Java call would. Install must therefore come before either.
 */
#include "host/simulated/studio/SdkCore.h"

#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"

namespace Simulated {
namespace {

constexpr const char* DialogClass = "android.app.Dialog";

struct DebugLog {
    bool Enabled = false;
    Java::Object Listener;
};

using LifecycleListeners = Base::OrderedMap<std::string, Java::Object>;

} // namespace

void InstallSdkCore() {
    Define(DebugClass)
        .Static("setEnable", [](DebugLog& log, bool enabled) { log.Enabled = enabled; })
        .Static("setDebugListener", [](DebugLog& log, const Java::Object& listener) { log.Listener = listener; })
        .Static("log", [](DebugLog& log, const std::string& line) {
            // Switching the log off doesn't drop the listener: null merely stands in for it here,
            // and it hears lines again once the log is enabled.
            Notify(log.Enabled ? log.Listener : nullptr, "onLog", line);
        });

    Define(ActivityLifecycleClass)
        .Singleton()
        .Method("put", [](LifecycleListeners& listeners, const std::string& key,
                          const Java::Object& listener) { listeners.Set(key, listener); })
        .Method("dispatch", [](LifecycleListeners& listeners, bool foreground) {
            for (const auto& [key, listener] : listeners) {
                // The current activity is read at the time of the dispatch, not when the listener
                // was put.
                Notify(listener, "onForegroundChange", foreground, Java::CurrentActivity());
            }
        });

    Define(AdvertisingIdClass).Static("loadAdvertisingId", [](const Java::Object&, const Java::Object& listener) {
        Notify(listener, "onAdvertisingIdLoad", AdvertisingId);
    });

    // Codes 1 to 3 say that Play services are missing, too old or disabled.
    Define(DialogClass).Answer("show");
    // The default answer 0 lies outside 1 to 3, so isUserResolvableError(0) is false. The error
    // dialog is made from DialogClass, whose show is defined just above.
    Define(GoogleApiAvailabilityClass)
        .Singleton()
        .Answer("isGooglePlayServicesAvailable", 0)
        .Method("isUserResolvableError", [](int code) { return code >= 1 && code <= 3; })
        .Method("getErrorDialog", [](Java::Arguments) { return Define(DialogClass).Make()->Self(); });
}

void SetForeground(bool foreground) {
    Java::Class(ActivityLifecycleClass).CallStatic<Java::Object>("getInstance").Call("dispatch", foreground);
}

void WriteNativeLog(const std::string& line) {
    Java::Class(DebugClass).CallStatic("log", line);
}

} // namespace Simulated
