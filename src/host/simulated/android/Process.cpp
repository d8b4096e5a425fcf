/*
 * Simulates how an Android application ends, restarts itself and asks for permissions. A restart
 * takes two steps: an intent that launches the application is given to startActivity or to an
 * alarm, which sets RestartPending, and a later killProcess or System.exit reads that flag in
 * EndProcess. There the end is either reported to the interceptor or carried out for real, by
 * running the program again or leaving it. Features, permissions, the flag and the interceptor
 * belong to one Device.
 */
#include "host/simulated/android/Process.h"

#include "base/io/File.h"
#include "base/text/Strings.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Guarded.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <unistd.h>

namespace Simulated {
namespace {

using Java::Object;

constexpr const char* PendingIntentClass = "android.app.PendingIntent";

// A set of names with a lock of its own, since permissions are granted on the UI thread while
// other threads may ask for them. Setting a name twice or removing an absent one changes nothing.
class NameSet {
public:
    void Set(const std::string& name, bool present) {
        const std::lock_guard lock(m_Mutex);
        if (present) {
            m_Names.insert(name);
        } else {
            m_Names.erase(name);
        }
    }

    bool Has(const std::string& name) {
        const std::lock_guard lock(m_Mutex);
        return m_Names.contains(name);
    }

private:
    std::mutex m_Mutex;
    std::set<std::string> m_Names;
};

struct Device {
    NameSet Features;
    NameSet Permissions;
    std::atomic<bool> RestartPending = false;
    Engine::Guarded<std::function<void(ProcessEnd)>> Interceptor;
};

Device& TheDevice() {
    static DeviceState<Device> s_Device;
    return *s_Device;
}

/// The state of an intent: whether it starts this application.
struct Launches {
    bool Application = false;
};

Object Make(std::string_view className) {
    return Define(className).Make();
}

// The mark set here is what Schedule looks for; other intents, such as one that shares a text,
// keep the default of false and cause no restart.
Object MakeLaunchIntent() {
    const std::shared_ptr<Instance> intent = Define(IntentClass).Make();
    intent->With<Launches>([](Launches& launches) { launches.Application = true; });
    return intent;
}

void Schedule(const Object& intent) {
    const auto instance = std::dynamic_pointer_cast<Instance>(intent.GetPeer());
    if (instance && instance->With<Launches>([](Launches& launches) { return launches.Application; })) {
        // This just records the wish. Nothing starts until the process ends, and a later intent
        // without the mark does not take it back.
        TheDevice().RestartPending = true;
    }
}

/// Returns only when that fails.
void RunProgramAgain() {
    const Base::Bytes commandLine = Base::File::ReadBytes("/proc/self/cmdline");
    std::vector<std::string> words = Base::Split(std::string(commandLine.begin(), commandLine.end()), '\0');
    // Each argument in the command line file ends with a NUL character, also the last one, so
    // splitting leaves an empty piece at the end that is not an argument.
    words.pop_back();
    std::vector<char*> arguments;
    for (std::string& word : words) {
        // These pointers lead into the strings of words, which therefore must stay unchanged until
        // execv. The null pointer added after the loop marks the end of the list for it.
        arguments.push_back(word.data());
    }
    arguments.push_back(nullptr);
    // Libraries leave descriptors open, and the new run must not inherit their ports and files.
    close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    // On success execv does not return, as the new program replaces this one under the same
    // process id.
    execv(std::filesystem::read_symlink("/proc/self/exe").c_str(), arguments.data());
    std::perror("The application could not be started again");
}

void EndProcess(int status) {
    // The exchange also clears the flag, so that after an intercepted restart the next end is not
    // taken for another one.
    const ProcessEnd end{TheDevice().RestartPending.exchange(false), status};
    if (const auto interceptor = TheDevice().Interceptor.Read()) {
        interceptor(end);
        return;
    }
    // Neither execv nor _Exit writes out buffered output, so it would be lost without this.
    std::fflush(nullptr);
    if (end.Restart) {
        RunProgramAgain();
    }
    // With a restart pending, this line is reached only if the program could not be run again,
    // hence the failure status.
    std::_Exit(end.Restart ? EXIT_FAILURE : status);
}

void DefineRestart() {
    Define(IntentClass)
        .Constructor([](const Object&, const Object&) {})
        .Method("setFlags", [](Instance& self, int) { return self.Self(); })
        .Method("getComponent", [] { return Make("android.content.ComponentName"); })
        .Static("makeRestartActivityTask", [](const Object&) { return MakeLaunchIntent(); });
    Define(PackageManagerClass).Method("getLaunchIntentForPackage", [](const std::string&) {
        return MakeLaunchIntent();
    });
    Define(PendingIntentClass).Static("getActivity", [](const Object&, int, const Object& intent, int) {
        // The intent is kept in a field of the pending object, from which the alarm manager's set
        // method takes it out again.
        const Object pending = Define(PendingIntentClass).Field("intent", {}).Make();
        pending.Set("intent", intent);
        return pending;
    });
    // The alarm's type and time are ignored: the restart is marked as soon as the alarm is set.
    StandIn& alarms = Define("android.app.AlarmManager").Method("set", [](int, int64_t, const Object& pending) {
        Schedule(pending.Get<Object>("intent"));
    });
    SetSystemService("alarm", alarms.Make());
    Define(ActivityClass)
        .Method("getClass", [] { return Make("java.lang.Class"); })
        .Method("startActivity", Schedule)
        .Answer("finish");
}

void DefinePermissions() {
    Define(ActivityClass)
        .Method("checkSelfPermission",
                [](const std::string& name) { return TheDevice().Permissions.Has(name) ? 0 : -1; })
        .Method("requestPermissions", [](const std::vector<std::string>& names, int) {
            for (const std::string& name : names) {
                // Grants arrive later on the UI thread, one task for each name, so a check made
                // there right after the request still answers -1 for a permission not held before.
                DeviceThreads::PostToUi([name] { SetPermission(name, true); });
            }
        });
}

} // namespace

void InstallProcess() {
    Define("android.os.Process").Static("killProcess", [](int) { EndProcess(EXIT_SUCCESS); });
    Define("java.lang.System").Static("exit", EndProcess);
    Define(ActivityClass).Method("getPackageManager", [] { return Make(PackageManagerClass); });
    Define(PackageManagerClass).Method("hasSystemFeature", [](const std::string& name) {
        return TheDevice().Features.Has(name);
    });
    DefineRestart();
    DefinePermissions();
}

void InterceptProcessEnd(std::function<void(ProcessEnd)> interceptor) {
    // An empty function removes the interceptor, after which ending the process is real again.
    TheDevice().Interceptor.Set(std::move(interceptor));
}

void SetSystemFeature(const std::string& name, bool present) {
    TheDevice().Features.Set(name, present);
}

void SetPermission(const std::string& name, bool granted) {
    TheDevice().Permissions.Set(name, granted);
}

} // namespace Simulated
