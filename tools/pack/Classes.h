#pragma once

#include <string_view>

namespace KVN::Pack {

/// Whether content may name the class: one that the framework or the engine registers, or one of another namespace,
/// which the game's code may register once it is loaded. A class of the framework's or the engine's namespaces that
/// none of them registers is a misspelling that the client would only find when it loads the asset.
[[nodiscard]] bool IsKnownClass(std::string_view name);

/// Whether content may give a record of the class that key: a stored field of a class that the framework or the engine
/// registers, or any key of a class that only a downloaded module registers.
[[nodiscard]] bool IsKnownField(std::string_view className, std::string_view key);

} // namespace KVN::Pack
