#include "platform/java/Proxy.h"

#include <algorithm>

namespace Java {

Base::Value Proxy::Invoke(std::string_view method, Arguments arguments) {
    const auto found = std::ranges::find_if(
        m_Methods, [&](const Method& entry) { return entry.Name == method && entry.Accepts(arguments.size()); });
    if (found == m_Methods.end()) {
        return Peer::Invoke(method, arguments);
    }
    try {
        return found->Call(arguments);
    } catch (...) {
        Base::ReportUnhandled(std::current_exception());
        return {};
    }
}

Object Runnable(std::function<void()> action) {
    return Listener("java.lang.Runnable", "run", std::move(action));
}

} // namespace Java
