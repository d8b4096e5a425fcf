#pragma once

#include <filesystem>
#include <vector>

namespace Host {

/// Debian's fonts for Latin, Arabic and Chinese, for Engine::Font::SetDefaultFiles.
[[nodiscard]] inline std::vector<std::filesystem::path> DesktopFonts() {
    const std::filesystem::path folder = "/usr/share/fonts/truetype";
    return {folder / "noto/NotoSans-Regular.ttf", folder / "noto/NotoSansArabic-Regular.ttf",
            folder / "wqy/wqy-microhei.ttc"};
}

} // namespace Host
