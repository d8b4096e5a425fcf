// The include graph of src/ keeps the layers honest where the linker cannot: inside the one library of the SDK, and
// between the files of one folder.
#include "support/main/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// One `#include "..."` of a source or header, both paths relative to the tree's root.
struct Include {
    std::string From;
    std::string To;
    auto operator<=>(const Include&) const = default;
};

/// Where a quoted include leads, as the compiler looks: beside the including file first, then from the root.
std::string Target(const fs::path& root, const fs::path& from, const std::string& text) {
    const fs::path beside = (from.parent_path() / text).lexically_normal();
    return fs::is_regular_file(root / beside) ? beside.generic_string() : text;
}

/// Every quoted include of the tree's sources and headers, written from the root or from the including file's folder.
std::vector<Include> ReadIncludes(const fs::path& root) {
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) {
            continue;
        }
        std::ifstream file(path);
        for (std::string line; std::getline(file, line);) {
            const size_t hash = line.find_first_not_of(" \t");
            if (hash == std::string::npos || line[hash] != '#') {
                continue;
            }
            const size_t word = line.find_first_not_of(" \t", hash + 1);
            if (word == std::string::npos || line.compare(word, 7, "include") != 0) {
                continue;
            }
            const size_t open = line.find('"', word);
            const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close != std::string::npos) {
                const fs::path from = fs::relative(path, root);
                includes.push_back(
                    {from.generic_string(), Target(root, from, line.substr(open + 1, close - open - 1))});
            }
        }
    }
    std::ranges::sort(includes);
    return includes;
}

/// The SDK's layers, each using only those before it: its base, the services in order, then the manager. Nothing for a
/// file outside them (the library's registration, which strings every layer together).
std::optional<size_t> SdkLayer(const std::string& path) {
    static constexpr std::array<std::string_view, 8> Layers{"core", "device", "account",  "login",
                                                            "pay",  "chat",   "services", "manager"};
    for (size_t i = 0; i < Layers.size(); ++i) {
        if (path.starts_with("sdk/" + std::string(Layers[i]) + "/")) {
            return i;
        }
    }
    return std::nullopt;
}

/// Includes of an SDK file that reach a later layer.
std::vector<Include> UpwardIncludes(const std::vector<Include>& includes) {
    std::vector<Include> upward;
    for (const Include& include : includes) {
        const auto from = SdkLayer(include.From);
        const auto to = SdkLayer(include.To);
        if (from && to && *to > *from) {
            upward.push_back(include);
        }
    }
    return upward;
}

/// The unit a file belongs to: a source and its header are one, named by their path without the extension, since
/// whoever includes the header depends on what the source includes too.
std::string Unit(const std::string& path) {
    fs::path unit(path);
    if (unit.extension() == ".h" || unit.extension() == ".cpp") {
        unit.replace_extension();
    }
    return unit.generic_string();
}

/// A file on its own.
std::string File(const std::string& path) {
    return path;
}

/// Each circle of includes among the files or units of one folder, as what is on it in include order, the first again
/// last: a search finds at least one in every folder that has any.
std::vector<std::vector<std::string>> Circles(const std::vector<Include>& includes,
                                              std::string (*node)(const std::string&)) {
    std::map<std::string, std::vector<std::string>> edges;
    for (const Include& include : includes) {
        const std::string from = node(include.From);
        const std::string to = node(include.To);
        if (fs::path(from).parent_path() == fs::path(to).parent_path() && from != to &&
            std::ranges::find(edges[from], to) == edges[from].end()) {
            edges[from].push_back(to);
        }
    }
    std::vector<std::vector<std::string>> circles;
    std::set<std::string> done;
    std::vector<std::string> path;
    const auto visit = [&](const auto& self, const std::string& file) -> void {
        if (const auto on = std::ranges::find(path, file); on != path.end()) {
            std::vector<std::string> circle(on, path.end());
            circle.push_back(file);
            circles.push_back(std::move(circle));
            return;
        }
        if (done.contains(file)) {
            return;
        }
        path.push_back(file);
        for (const std::string& next : edges[file]) {
            self(self, next);
        }
        path.pop_back();
        done.insert(file);
    };
    for (const auto& [file, _] : edges) {
        visit(visit, file);
    }
    return circles;
}

std::string Describe(const std::vector<Include>& includes) {
    std::string text;
    for (const Include& include : includes) {
        text += "\n  " + include.From + " includes " + include.To;
    }
    return text;
}

std::string Describe(const std::vector<std::string>& circle) {
    std::string text;
    for (const std::string& node : circle) {
        text += (text.empty() ? "" : " -> ") + node;
    }
    return text;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST(Imports, TheCheckFindsUpwardIncludesAndCirclesInATree) {
    const fs::path root = Testing::ScratchDir() / "tree";
    Write(root / "sdk/core/Base.cpp", "#include \"sdk/core/Base.h\"\n  #  include \"sdk/account/Gateway.h\"\n");
    Write(root / "sdk/core/Hooks.h", "#include \"sdk/manager/Manager.h\"\n");
    Write(root / "sdk/account/Gateway.cpp", "#include \"sdk/device/Device.h\"\n#include \"sdk/login/Proxy.h\"\n");
    // Written from the including file's folder, an include reaches the same file.
    Write(root / "sdk/device/Device.cpp", "#include \"Device.h\"\n#include \"../pay/Store.h\"\n");
    Write(root / "sdk/device/Device.h", "");
    Write(root / "sdk/pay/Store.h", "");
    Write(root / "sdk/RegisterTypes.cpp", "#include \"sdk/manager/Manager.h\"\n");
    Write(root / "ui/A.h", "#include \"ui/B.h\"\n#include <ui/C.h>\n");
    Write(root / "ui/B.h", "#include \"C.h\"\n");
    Write(root / "ui/C.h", "#include \"ui/A.h\"\n// #include \"ui/B.h\"\n");
    Write(root / "ui/D.cpp", "#include \"ui/D.h\"\n#include \"ui/A.h\"\n");
    Write(root / "ui/D.h", "#include \"ui/widgets/D.h\"\n");
    Write(root / "ui/widgets/D.h", "#include \"ui/D.h\"\n");
    // Two sources that each include the other's header depend on each other, though no header includes another.
    Write(root / "chat/Store.cpp", "#include \"chat/Store.h\"\n#include \"chat/Manager.h\"\n");
    Write(root / "chat/Store.h", "");
    Write(root / "chat/Manager.cpp", "#include \"chat/Manager.h\"\n#include \"chat/Store.h\"\n");
    Write(root / "chat/Manager.h", "");

    const std::vector<Include> includes = ReadIncludes(root);
    EXPECT_EQ(UpwardIncludes(includes), (std::vector<Include>{{"sdk/account/Gateway.cpp", "sdk/login/Proxy.h"},
                                                              {"sdk/core/Base.cpp", "sdk/account/Gateway.h"},
                                                              {"sdk/core/Hooks.h", "sdk/manager/Manager.h"},
                                                              {"sdk/device/Device.cpp", "sdk/pay/Store.h"}}));
    // The headers of two folders that include each other are no circle of one folder.
    EXPECT_EQ(Circles(includes, File),
              (std::vector<std::vector<std::string>>{{"ui/A.h", "ui/B.h", "ui/C.h", "ui/A.h"}}));
    EXPECT_EQ(Circles(includes, Unit),
              (std::vector<std::vector<std::string>>{{"chat/Manager", "chat/Store", "chat/Manager"},
                                                     {"ui/A", "ui/B", "ui/C", "ui/A"}}));
}

TEST(Imports, TheSdkBaseIncludesNoServiceAndServicesOnlyEarlierOnes) {
    const std::vector<Include> upward = UpwardIncludes(ReadIncludes(Testing::SourceDir() / "src"));
    EXPECT_TRUE(upward.empty()) << "includes of a later layer of the SDK:" << Describe(upward);
}

TEST(Imports, NoFilesOfOneFolderIncludeEachOtherInACircle) {
    for (const auto& circle : Circles(ReadIncludes(Testing::SourceDir() / "src"), File)) {
        ADD_FAILURE() << "a circle of includes: " << Describe(circle);
    }
}

TEST(Imports, SourcesAndHeadersDependOnEachOtherInACircleOnlyInTheFoldersThatStillDo) {
    // Where the sources of a folder still lean on each other both ways. The list only shrinks: a folder leaves it once
    // its circles are broken, and no other joins it.
    const std::set<std::string> known{
        "app/quality",
        "base/io",
        "boot/controller",
        "config/format",
        "config/localization",
        "content/cache",
        "content/download",
        "core/sdk",
        "core/text",
        "devtools/vexar",
        "host/simulated/java",
        "integrations/hub",
        "platform/engine",
        "platform/engine/assets",
        "platform/engine/web",
        "platform/entities",
        "platform/render",
        "platform/ui/canvas",
        "platform/ui/controls",
        "platform/ui/input",
        "platform/ui/text",
        "platform/ui/tween",
        "resources/bundles",
        "resources/web",
        "sdk/account",
        "sdk/chat",
        "sdk/core",
        "sdk/core/collector",
        "sdk/core/hotupdate",
        "sdk/core/http",
        "sdk/core/log",
        "sdk/core/pay",
        "sdk/device/channel",
        "sdk/pay/google",
        "ui/widgets/carousel",
        "ui/widgets/events",
        "ui/widgets/list",
        "ui/widgets/tabs",
        "ui/widgets/text",
        "ui/windows",
        "world/animator",
    };
    std::set<std::string> found;
    for (const auto& circle : Circles(ReadIncludes(Testing::SourceDir() / "src"), Unit)) {
        const std::string folder = fs::path(circle.front()).parent_path().generic_string();
        EXPECT_TRUE(known.contains(folder))
            << "a circle of includes, a source and its header as one: " << Describe(circle);
        found.insert(folder);
    }
    for (const std::string& folder : known) {
        EXPECT_TRUE(found.contains(folder)) << folder << " has no circle left: take it off the list";
    }
}
