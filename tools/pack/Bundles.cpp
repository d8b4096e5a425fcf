/*
 * Expands files and folders into asset paths, reads or compiles the file behind each, and writes
 * the results as one archive. Building and reference listing both read through ReadSource, so both
 * refuse the same ambiguous files and the same unknown classes or fields. Those name checks are
 * callbacks held for the whole process; they have to be set before the first read that should obey
 * them.
 */
#include "pack/Bundles.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "pack/Tables.h"
#include "platform/engine/assets/AssetImporter.h"
#include "platform/engine/assets/BundleArchive.h"

#include <fmt/format.h>

#include <optional>
#include <set>

namespace KVN::Pack {
namespace {

constexpr std::string_view SideCar = Engine::AssetImporter::SettingsExtension;
constexpr std::array<std::string_view, 4> JsonExtensions{".prefab", ".scene", ".asset", SideCar};
/// Text assets, whose content the engine never reads references from.
constexpr std::array<std::string_view, 3> TextExtensions{".json", ".txt", ".bytes"};

bool HasExtension(std::string_view path, std::span<const std::string_view> extensions) {
    return std::ranges::find(extensions, Base::ToLower(Base::Path::Extension(path))) != extensions.end();
}

// The path under which a source is packed: one that a compiler takes gets the compiled extension,
// and any other keeps its own.
std::string AssetPathOf(const std::string& source) {
    const bool isCompiled = std::ranges::count(Compilers, Base::Path::Extension(source), &Compiler::Extension) != 0;
    return isCompiled ? Base::Path::ChangeExtension(source, CompiledExtension) : source;
}

/// The files that lie at this path, or compile to it.
std::vector<std::string> FilesOf(const std::string& root, std::string_view path) {
    // CollectReferences passes in any text it meets, so a text that is no usable path has to give
    // an empty result here.
    if (!Base::Path::IsSafeRelative(path)) {
        return {};
    }
    // The literal path goes first, so when it exists it is files[0], ahead of the sources that
    // would compile to it.
    std::vector files{Base::Path::SafeJoin(root, path)};
    for (const Compiler& compiler : Compilers) {
        if (path.ends_with(CompiledExtension)) {
            files.push_back(Base::Path::ChangeExtension(files[0], compiler.Extension));
        }
    }
    std::erase_if(files, [](const std::string& file) { return !Base::File::Exists(file); });
    return files;
}

bool IsSource(const std::string& root, std::string_view path) {
    return !FilesOf(root, path).empty();
}

std::vector<std::string> WithSideCar(const std::string& root, const std::string& assetPath) {
    const std::string sideCar = assetPath + std::string(SideCar);
    return IsSource(root, sideCar) ? std::vector{assetPath, sideCar} : std::vector{assetPath};
}

/// The key of a record's class.
constexpr std::string_view ClassKey = "$type";

// Holds an empty function until SetKnownClasses runs, which UnknownNameIn takes as no check at
// all.
KnownClass& Known() {
    static KnownClass s_Known;
    return s_Known;
}

KnownField& KnownFields() {
    static KnownField s_Known;
    return s_Known;
}

/// Why the first record in the JSON that names an unknown class, or gives a known one an unknown field, would fail
/// to load, if one does. Keys that begin with "$" are the loader's, not fields.
std::optional<std::string> UnknownNameIn(const Base::Value& value, bool withFields) {
    if (value.IsList()) {
        for (const Base::Value& item : value.AsList()) {
            if (auto unknown = UnknownNameIn(item, withFields)) {
                return unknown;
            }
        }
        return std::nullopt;
    }
    if (!value.IsMap()) {
        return std::nullopt;
    }
    const Base::Value* type = value.AsMap().Find(std::string(ClassKey));
    // A missing or non-text "$type" leaves the name empty. That skips the checks for this map, but
    // its members are still searched.
    const std::string className = type != nullptr && type->IsText() ? type->AsText() : std::string();
    if (!className.empty() && Known() && !Known()(className)) {
        return fmt::format("no code registers the class '{}'; a class is named as the code registers it, in the same "
                           "letter case.",
                           className);
    }
    for (const auto& [key, item] : value.AsMap()) {
        if (withFields && !className.empty() && !key.starts_with('$') && KnownFields() &&
            !KnownFields()(className, key)) {
            return fmt::format("the class '{}' has no stored field '{}'; a field is named as the code registers it, "
                               "in the same letter case.",
                               className, key);
        }
        if (auto unknown = UnknownNameIn(item, withFields)) {
            return unknown;
        }
    }
    return std::nullopt;
}

Base::Bytes ReadSource(const std::string& root, const std::string& path) {
    const std::vector<std::string> files = FilesOf(root, path);
    // The asset may lie next to a source that compiles to it, or two sources may compile to the
    // same path. Neither is preferred.
    if (files.size() > 1) {
        throw Base::InvalidDataException(fmt::format("Both '{}' and '{}' would be '{}'.", files[0], files[1], path));
    }
    // The one file found does not end with the requested path, so it is a source that still has to
    // be compiled.
    if (!files.empty() && !files[0].ends_with(path)) {
        return CompileFile(files[0]);
    }
    Base::Bytes bytes = Base::File::ReadBytes(Base::Path::SafeJoin(root, path));
    try {
        if (HasExtension(path, JsonExtensions)) {
            const Base::Value json = Base::Json::Parse(Base::DecodeText(bytes));
            // A side-car's keys are the importer's settings.
            if (const auto unknown = UnknownNameIn(json, !path.ends_with(SideCar))) {
                throw Base::InvalidDataException(fmt::format("{}: {}", path, *unknown));
            }
        }
    } catch (const Base::FormatException& error) {
        throw Base::InvalidDataException(fmt::format("{}: {}", path, error.Message()));
    }
    return bytes;
}

void CollectReferences(const std::string& root, const Base::Value& value, std::set<std::string>& found) {
    if (value.IsText()) {
        // Whatever follows "#" is cut off before the test: "ui/a.prefab#b" counts as a reference
        // to "ui/a.prefab". Without a "#", find returns npos and substr keeps the whole text.
        if (std::string path = value.AsText().substr(0, value.AsText().find('#')); IsSource(root, path)) {
            found.insert(std::move(path));
        }
    } else if (value.IsList()) {
        for (const Base::Value& item : value.AsList()) {
            CollectReferences(root, item, found);
        }
    } else if (value.IsMap()) {
        // Only the values are searched; a path used as a key is not a reference.
        for (const auto& [key, item] : value.AsMap()) {
            CollectReferences(root, item, found);
        }
    }
}

} // namespace

void SetKnownClasses(KnownClass known) {
    Known() = std::move(known);
}

void SetKnownFields(KnownField known) {
    KnownFields() = std::move(known);
}

std::vector<std::string> ListAssets(const std::string& root, const std::string& source) {
    // A file is tried before a folder, and it may be given by its source name or by the name it
    // compiles to.
    if (IsSource(root, source)) {
        return {AssetPathOf(source)};
    }
    // Without the trailing slash, what follows the folder begins with "/": for "ui/", a file
    // "a.png" in it gives "/a.png" and so the path "ui/a.png".
    const std::string prefix = source.ends_with('/') ? source.substr(0, source.size() - 1) : source;
    const std::string folder = Base::Path::SafeJoin(root, prefix);
    if (!Base::Directory::Exists(folder)) {
        throw Base::FileNotFoundException(fmt::format("There is no file or folder '{}'.", folder));
    }
    std::vector<std::string> paths;
    for (const std::string& file : Base::Directory::Files(folder, "*", Base::Directory::Depth::Recursive)) {
        const std::string below = file.substr(folder.size());
        // Because of that leading slash, "/." matches hidden files directly in the folder as well
        // as anything inside hidden folders.
        if (!below.ends_with(SideCar) && below.find("/.") == std::string::npos) {
            paths.push_back(AssetPathOf(prefix + below));
        }
    }
    std::ranges::sort(paths);
    return paths;
}

Base::Bytes BuildBundle(const std::string& root, const std::vector<std::string>& sources) {
    // Keyed by path, so overlapping sources store an asset once, and the order in which sources
    // are given does not affect the archive.
    std::map<std::string, Base::Bytes> contents;
    for (const std::string& source : sources) {
        for (const std::string& asset : ListAssets(root, source)) {
            for (const std::string& path : WithSideCar(root, asset)) {
                contents[path] = ReadSource(root, path);
            }
        }
    }
    return Engine::BundleArchive::Write({contents.begin(), contents.end()});
}

std::vector<std::string> ListReferences(const std::string& root, const std::string& assetPath) {
    std::set<std::string> found;
    for (const std::string& path : WithSideCar(root, assetPath)) {
        if (!HasExtension(path, TextExtensions)) {
            // An asset that is not JSON parses to nothing and adds no references, but ReadSource
            // may still throw for it.
            const std::optional<Base::Value> json = Base::Json::TryParse(Base::DecodeText(ReadSource(root, path)));
            CollectReferences(root, json.value_or(Base::Value()), found);
        }
    }
    // The asset, or its side-car, may name the asset itself, which is not a reference to another.
    found.erase(assetPath);
    return {found.begin(), found.end()};
}

} // namespace KVN::Pack
