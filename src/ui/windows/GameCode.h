// Finds classes of the downloaded game code, which the framework cannot name when it is built.
#pragma once

#include <string_view>

namespace Reflect {
class Type;
struct Function;
} // namespace Reflect

namespace KVN::UI::GameCode {

inline constexpr std::string_view RuntimeModule = "KVN.Core.Runtime";

struct ClassName {
    std::string_view Module;
    std::string_view Class;
};

/// Null while the module is not loaded, and when it has no such class.
[[nodiscard]] const Reflect::Type* FindClass(const ClassName& name);
/// Whether the module is one of those configured for download, loaded or not.
[[nodiscard]] bool IsDownloadable(std::string_view module);
/// A public static method; null also for a null type.
[[nodiscard]] const Reflect::Function* FindStatic(const Reflect::Type* type, std::string_view method);

/// Asks the game's map camera, if there is one. During the tutorial it does nothing.
void EnableMapZoom(bool enable);

} // namespace KVN::UI::GameCode
