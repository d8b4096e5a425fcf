#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine::BuiltinShaders {

inline constexpr std::string_view ErrorName = "Engine/Error";
inline constexpr std::string_view CopyName = "Engine/Copy";

[[nodiscard]] std::optional<std::string> Source(std::string_view name);

/// What comes before the text of every vertex and fragment stage.
extern const std::string_view VertexPrelude;
extern const std::string_view FragmentPrelude;
/// The vertex stage of a pass that has none of its own.
extern const std::string_view DefaultVertex;

} // namespace Engine::BuiltinShaders
