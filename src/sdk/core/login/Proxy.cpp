#include "sdk/core/login/Proxy.h"

#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/runtime/RunState.h"

namespace NYX::Login {
namespace {

Proxy::Registry& TheRegistry() {
    static RunState<Proxy::Registry> s_Proxies;
    return *s_Proxies;
}

} // namespace

void Proxy::Register(std::shared_ptr<Proxy> p) {
    if (!p) {
        throw Base::ArgumentNullException("There is no proxy to register.");
    }
    const Platform platform = p->mode;
    TheRegistry().Add(platform, std::move(p));
}

std::shared_ptr<Proxy> Proxy::P(Platform mode) {
    const std::shared_ptr<Proxy>* proxy = TheRegistry().Find(mode);
    return proxy ? *proxy : nullptr;
}

const Proxy::Registry& Proxy::Proxies() {
    return TheRegistry();
}

std::string Proxy::SafeGetString(const Base::ValueMap* dict, std::string_view key) {
    return PlainJSON::SafeGetString(dict, key);
}

} // namespace NYX::Login
