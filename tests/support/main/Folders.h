#pragma once

#include <filesystem>

namespace Testing {

/// An empty folder of this test's own, removed when it ends. A process started by RunInNewProcess shares it.
[[nodiscard]] const std::filesystem::path& ScratchDir();
[[nodiscard]] std::filesystem::path SourceDir();
[[nodiscard]] std::filesystem::path BuildDir();

} // namespace Testing
