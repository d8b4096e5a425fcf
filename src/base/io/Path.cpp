/*
 * Splits and joins paths as plain text, without asking the disk whether anything exists. The
 * extension functions all rest on one search for the last dot or slash, so they agree on where an
 * extension starts. Names from outside pass a check of each part before they are joined, while the
 * folder walk compares normalized paths part by part.
 */
#include "base/io/Path.h"

#include "base/Exception.h"
#include "base/text/Strings.h"

#include <algorithm>
#include <filesystem>

namespace Base::Path {

std::string_view WithoutExtension(std::string_view path) noexcept {
    // Searching for both marks at once keeps a dot in a folder name from counting: "a.b/c" stops
    // at the slash and comes back whole.
    const size_t mark = path.find_last_of("./");
    return mark != std::string_view::npos && path[mark] == '.' ? path.substr(0, mark) : path;
}

std::string Combine(std::string_view first, std::string_view second) {
    if (first.empty() || second.starts_with('/')) {
        return std::string(second);
    }
    return std::string(first).append(second.empty() || first.ends_with('/') ? "" : "/").append(second);
}

std::string DirectoryName(std::string_view path) {
    const size_t slash = path.rfind('/');
    // Keeps at least one character, so "/a" gives "/" rather than an empty name.
    return std::string(slash == std::string_view::npos ? "" : path.substr(0, std::max<size_t>(slash, 1)));
}

std::string FileName(std::string_view path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    return std::string(path.substr(path.rfind('/') + 1));
}

std::string FileNameWithoutExtension(std::string_view path) {
    return FileName(WithoutExtension(path));
}

std::string Extension(std::string_view path) {
    return std::string(path.ends_with('.') ? "" : path.substr(WithoutExtension(path).size()));
}

std::string ChangeExtension(std::string_view path, std::string_view extension) {
    const bool needsDot = !extension.empty() && !extension.starts_with('.');
    return std::string(WithoutExtension(path)).append(needsDot ? "." : "").append(extension);
}

bool IsSafeName(std::string_view name) noexcept {
    // Taken as unsigned, the bytes of UTF-8 letters are not negative and so don't pass for control
    // characters.
    return !name.empty() && name != "." && name != ".." &&
           std::ranges::none_of(name, [](unsigned char c) { return c < ' ' || c == '/' || c == '\\'; });
}

bool IsSafeRelative(std::string_view path) {
    return std::ranges::all_of(Split(path, '/'), IsSafeName);
}

std::string SafeJoin(std::string_view folder, std::string_view relative) {
    if (!IsSafeRelative(relative)) {
        throw ArgumentException("'" + std::string(relative) + "' is not a safe relative path.");
    }
    return Combine(folder, relative);
}

std::vector<std::string> FoldersDownTo(std::string_view root, std::string_view path) {
    namespace fs = std::filesystem;
    fs::path base = fs::path(root).lexically_normal();
    // "/data/" ends in an empty part that would match no folder name; "/" has no relative path and
    // stays.
    if (!base.has_filename() && base.has_relative_path()) {
        base = base.parent_path();
    }
    const fs::path target = fs::path(path).lexically_normal();
    // Whole parts are compared, so "/data" does not hold "/database/x".
    const auto [baseEnd, targetAt] = std::ranges::mismatch(base, target);
    if (baseEnd != base.end() || targetAt == target.end()) {
        return {};
    }
    std::vector<std::string> way{base.string()};
    fs::path folder = base;
    // Stops before the last part: "/data" and "/data/a/b.txt" give "/data", "/data/a".
    for (auto part = targetAt; std::next(part) != target.end(); ++part) {
        if (!part->empty()) {
            folder /= *part;
            way.push_back(folder.string());
        }
    }
    return way;
}

} // namespace Base::Path
