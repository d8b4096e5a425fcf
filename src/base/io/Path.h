#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Paths as text with '/' between the parts. Nothing here looks at the disk.
namespace Base::Path {

/// An absolute `second` replaces `first`, so a name from outside goes through SafeJoin instead.
[[nodiscard]] std::string Combine(std::string_view first, std::string_view second);
template <class... More>
[[nodiscard]] std::string Combine(std::string_view first, std::string_view second, std::string_view third,
                                  const More&... more) {
    return Combine(Combine(first, second), third, more...);
}

/// What precedes the last slash; empty when there is none.
[[nodiscard]] std::string DirectoryName(std::string_view path);
[[nodiscard]] std::string FileName(std::string_view path);
[[nodiscard]] std::string FileNameWithoutExtension(std::string_view path);
/// The path up to the dot of its file name's extension; the whole path when the file name has none.
[[nodiscard]] std::string_view WithoutExtension(std::string_view path) noexcept;
/// With its dot; empty when there is none.
[[nodiscard]] std::string Extension(std::string_view path);
/// The dot is optional; an empty extension removes the old one.
[[nodiscard]] std::string ChangeExtension(std::string_view path, std::string_view extension);

/// One path part: not empty, "." or "..", and free of slashes, backslashes and control characters.
[[nodiscard]] bool IsSafeName(std::string_view name) noexcept;
/// Safe names joined by single slashes, so it always leads to something below the folder it is joined to.
[[nodiscard]] bool IsSafeRelative(std::string_view path);
/// Joins a path that came from outside to a folder of ours. Throws ArgumentException unless IsSafeRelative.
[[nodiscard]] std::string SafeJoin(std::string_view folder, std::string_view relative);

/// The folders from `root` down to the one that holds `path`, the outermost first, as the text names them ("." and
/// ".." resolved, a trailing slash of `root` dropped); none when `path` does not lie below `root`.
[[nodiscard]] std::vector<std::string> FoldersDownTo(std::string_view root, std::string_view path);

} // namespace Base::Path
