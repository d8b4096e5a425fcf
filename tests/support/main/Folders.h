#pragma once

#include <filesystem>

namespace Testing {

/// An empty folder of this test's own, removed when the run ends. A process started by RunInNewProcess shares it.
[[nodiscard]] std::filesystem::path ScratchDir();
/// The run's folder, which holds each test's own.
[[nodiscard]] const std::filesystem::path& BaseScratchDir();
[[nodiscard]] std::filesystem::path SourceDir();
[[nodiscard]] std::filesystem::path BuildDir();

} // namespace Testing
