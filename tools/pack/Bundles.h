#pragma once

#include "base/Bytes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// Builds what the client downloads. An asset's path is that of its source file below a content root.
namespace KVN::Pack {

/// The sorted asset paths in a folder below `root`, or the one that a file has. Side-cars and hidden files are not
/// assets, and the source of a table or a language is listed as the ".bytes" it compiles to. Throws
/// FileNotFoundException.
[[nodiscard]] std::vector<std::string> ListAssets(const std::string& root, const std::string& source);

/// Whether a layout, scene or record may name the class; with none set, every class may be named.
using KnownClass = std::function<bool(std::string_view name)>;
/// Packing itself knows no classes: the program that packs says which it knows.
void SetKnownClasses(KnownClass known);
/// Whether a record of a known class may hold the key; with none set, every key may.
using KnownField = std::function<bool(std::string_view className, std::string_view key)>;
void SetKnownFields(KnownField known);

/// A bundle of these files and folders, side-cars included. The same sources always give the same bytes.
/// Throws InvalidDataException for a layout, scene, record or side-car that is not JSON, or that names a class that
/// `SetKnownClasses` does not know, with the file and the class; and for a layout, scene or record that gives a class
/// a field that `SetKnownFields` does not know, with the file, the class and the field.
[[nodiscard]] Base::Bytes BuildBundle(const std::string& root, const std::vector<std::string>& sources);

/// The sorted paths of the other assets that this one, or its side-car, refers to directly. Packing knows no classes,
/// so any JSON text that names a file below `root` counts.
[[nodiscard]] std::vector<std::string> ListReferences(const std::string& root, const std::string& assetPath);

} // namespace KVN::Pack
