#pragma once

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/TypeName.h"

#include <memory>
#include <mutex>

namespace Vendors {

/// Where the implementation of an outside SDK's interface is found. The host installs it before the framework
/// starts; callers fetch it for each use. Any thread.
///
///     Vendor<CrashReporter>::Get()->SetUserId(id);
template <class Interface>
class Vendor {
public:
    /// Replaces the implementation; null removes it. Calls under way keep the old one alive.
    static void Install(std::shared_ptr<Interface> implementation) {
        const std::lock_guard lock(GetSlot().Mutex);
        GetSlot().Implementation.swap(implementation);
    }

    /// Null on a host that lacks this SDK.
    [[nodiscard]] static std::shared_ptr<Interface> Find() {
        const std::lock_guard lock(GetSlot().Mutex);
        return GetSlot().Implementation;
    }

    /// Throws NotSupportedException on a host that lacks this SDK.
    [[nodiscard]] static std::shared_ptr<Interface> Get() {
        if (auto implementation = Find()) {
            return implementation;
        }
        throw Base::NotSupportedException("This host has no " + Base::ShortTypeName(typeid(Interface)) + ".");
    }

private:
    struct Slot {
        std::mutex Mutex;
        std::shared_ptr<Interface> Implementation;
    };

    static Slot& GetSlot() {
        static Base::Immortal<Slot> s_Slot;
        return *s_Slot;
    }
};

} // namespace Vendors
