/*
 * Defines the activity's Java methods and registers one instance as the current activity. Services
 * come from a table under a lock, which SetSystemService fills, and runnables go through the
 * device's UI thread.
 */
#include "host/simulated/android/Activity.h"

#include "base/Immortal.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Library.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Application.h"

#include <filesystem>

namespace Simulated {
namespace {

struct ServiceTable {
    std::mutex Mutex;
    std::map<std::string, Java::Object> Services;
};

ServiceTable& TheServices() {
    static Base::Immortal<ServiceTable> s_Table;
    return *s_Table;
}

Java::Object GetSystemService(const std::string& name) {
    const std::lock_guard lock(TheServices().Mutex);
    // Looked up with find, as indexing would add an entry for each unknown name asked for.
    const auto found = TheServices().Services.find(name);
    return found != TheServices().Services.end() ? found->second : nullptr;
}

void RunOnUiThread(const Java::Object& runnable) {
    // On the UI thread the runnable runs before this returns; from any other thread it is queued
    // behind the jobs already waiting.
    if (DeviceThreads::IsUiThread()) {
        runnable.Call("run");
    } else {
        Notify(runnable, "run");
    }
}

/// As on the device, the folder is made where it can be and named whether or not it could: what stands in its place
/// is for the application to set aside.
Java::Object GetFilesDir() {
    const auto folder = std::filesystem::path(Engine::Application::PersistentDataPath()) / "files";
    std::error_code error;
    // With an error code passed in, a failure to make the folder does not throw.
    std::filesystem::create_directories(folder, error);
    return MakeFile(folder);
}

} // namespace

void InstallActivity() {
    StandIn& activity = Define(ActivityClass)
                            .Method("runOnUiThread", RunOnUiThread)
                            .Method("getFilesDir", GetFilesDir)
                            .Method("getPackageName", [] { return Engine::Application::Identifier(); })
                            .Method("getSystemService", GetSystemService)
                            .Method("getApplicationContext", [](Instance& self) { return self.Self(); });
    Java::Registry::SetActivity(activity.Make());
}

void SetSystemService(std::string name, Java::Object service) {
    const std::lock_guard lock(TheServices().Mutex);
    // The swap leaves the replaced service in the parameter, which outlives the lock, so its
    // release does not run with the table locked.
    std::swap(TheServices().Services[std::move(name)], service);
}

} // namespace Simulated
