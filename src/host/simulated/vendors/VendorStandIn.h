#pragma once

#include "base/Immortal.h"
#include "base/text/Format.h"
#include "host/simulated/DeviceState.h"
#include "platform/engine/Guarded.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Simulated {

/// The base of an outside SDK's stand-in, T. Instead of sending anything, it notes its calls.
template <class T>
class VendorStandIn {
public:
    /// The one that Simulated::Install puts in place. RestoreInstalled makes it afresh where it stands, so that the
    /// interface it is installed behind keeps it.
    [[nodiscard]] static const std::shared_ptr<T>& Instance() {
        static Base::Immortal<std::shared_ptr<T>> s_Instance([] {
            auto made = std::make_shared<T>();
            Detail::DeviceStates().Add([standIn = made.get()] {
                std::destroy_at(standIn);
                std::construct_at(standIn);
            });
            return made;
        }());
        return *s_Instance;
    }

    /// The latest calls, oldest first, each as its name and arguments with blanks between.
    [[nodiscard]] std::vector<std::string> Calls() const {
        const std::deque<std::string> calls = m_Calls.Read();
        return {calls.begin(), calls.end()};
    }
    void ClearCalls() { m_Calls.Set({}); }

protected:
    template <class... Args>
    void Note(std::string call, const Args&... arguments) {
        ((call += " " + Base::ToText(arguments)), ...);
        m_Calls.Edit([&](std::deque<std::string>& calls) {
            calls.push_back(std::move(call));
            if (calls.size() > MaxCalls) {
                calls.pop_front();
            }
        });
    }

private:
    static constexpr size_t MaxCalls = 1000;

    Engine::Guarded<std::deque<std::string>> m_Calls;
};

} // namespace Simulated
