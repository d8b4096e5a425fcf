/*
 * Lets the game look for installed applications and build an intent that shares a text. The
 * package list can be replaced by SetInstalledPackages and is read anew by each
 * getInstalledPackages call. The intent methods accept the usual chain of calls but keep none of
 * what they are given.
 */
#include "host/simulated/android/Sharing.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/android/Process.h"
#include "host/simulated/java/Library.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Guarded.h"

namespace Simulated {
namespace {

using Java::Object;
using Names = std::vector<std::string>;

struct Packages {
    Engine::Guarded<Names> Installed{Names{"com.android.settings", "com.whatsapp"}};
};

Engine::Guarded<Names>& InstalledPackages() {
    static DeviceState<Packages> s_Packages;
    return s_Packages->Installed;
}

Object ListPackages(int /*flags*/) {
    Base::ValueList packages;
    for (const std::string& name : InstalledPackages().Read()) {
        // A new object is made for each name and the name is set on that object, so the entries do
        // not share one packageName.
        const Object package = Define("android.content.pm.PackageInfo").Field("packageName", {}).Make();
        package.Set("packageName", name);
        packages.push_back(Java::ToValue(package));
    }
    return MakeList(std::move(packages));
}

} // namespace

void InstallSharing() {
    Define(PackageManagerClass).Method("getInstalledPackages", ListPackages);

    // Returns the intent itself, as Android does, so that calls can be chained. Taking the raw
    // arguments lets one lambda serve methods with different parameters, such as putExtra with its
    // two.
    const auto chain = [](Instance& self, Java::Arguments) { return self.Self(); };
    Define(IntentClass)
        .Constructor()
        .StaticField("ACTION_SEND", "android.intent.action.SEND")
        .StaticField("EXTRA_SUBJECT", "android.intent.extra.SUBJECT")
        .StaticField("EXTRA_TEXT", "android.intent.extra.TEXT")
        .Method("setAction", chain)
        .Method("setType", chain)
        .Method("setPackage", chain)
        .Method("putExtra", chain)
        .Static("createChooser", [](const Object&, const std::string&) { return Object(Define(IntentClass).Make()); });
}

void SetInstalledPackages(std::vector<std::string> names) {
    InstalledPackages().Set(std::move(names));
}

} // namespace Simulated
