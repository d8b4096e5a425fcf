#include "sdk/core/login/Proxy.h"

#include "base/Immortal.h"
#include "base/reflect/Type.h"
#include "base/text/Parse.h"
#include "sdk/core/json/PlainJSON.h"

#include <algorithm>

namespace NYX::Login {
namespace {

Proxy::Registry& TheRegistry() {
    static Base::Immortal<Proxy::Registry> s_Proxies;
    return *s_Proxies;
}

} // namespace

std::optional<Platform> ParsePlatform(std::string_view text) {
    const std::optional<int> number = Base::TryParse<int>(text);
    const std::string name = number ? Reflect::EnumName(static_cast<Platform>(*number)) : std::string(text);
    const auto& members = Reflect::TypeOf<Platform>().Enumerators();
    const auto found = std::ranges::find(members, name, &Reflect::Enumerator::Name);
    return found != members.end() ? std::optional(static_cast<Platform>(found->Number)) : std::nullopt;
}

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
