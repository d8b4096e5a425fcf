/*
 * Resolves a platform from a name or a number by searching the reflected members.
 */
#include "sdk/core/records/Platform.h"

#include "base/reflect/Type.h"
#include "base/text/Parse.h"

#include <algorithm>
#include <string>

namespace NYX::Login {

std::optional<Platform> ParsePlatform(std::string_view text) {
    // A number is first turned into its member's name: "1" becomes "Facebook" and is found, while
    // "6", which no member has, yields nothing.
    const std::optional<int> number = Base::TryParse<int>(text);
    const std::string name = number ? Reflect::EnumName(static_cast<Platform>(*number)) : std::string(text);
    const auto& members = Reflect::TypeOf<Platform>().Enumerators();
    const auto found = std::ranges::find(members, name, &Reflect::Enumerator::Name);
    return found != members.end() ? std::optional(static_cast<Platform>(found->Number)) : std::nullopt;
}

} // namespace NYX::Login
