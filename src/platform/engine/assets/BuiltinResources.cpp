/*
 * Serves the files in the application's resource folder as one AssetStore that lives beside the
 * bundles. Names are turned into paths relative to that folder, and importing and caching are left
 * to the base class. Raw bytes can be had by the same names without an import.
 */
#include "platform/engine/assets/BuiltinResources.h"

#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "platform/engine/Application.h"
#include "platform/engine/assets/AssetStore.h"

namespace Engine {
namespace {

bool IsResource(std::string_view path) {
    // The path is checked first, so one that leads out of the folder counts as absent.
    return Base::Path::IsSafeRelative(path) &&
           Base::File::Exists(Base::Path::SafeJoin(BuiltinResources::Folder(), path));
}

/// The resource paths of the files in a folder below the resource folder.
std::vector<std::string> List(std::string_view subfolder, Base::Directory::Depth depth) {
    const std::string root = BuiltinResources::Folder();
    const std::string folder = subfolder.empty() ? root : Base::Path::SafeJoin(root, subfolder);
    std::vector<std::string> paths;
    if (Base::Directory::Exists(folder)) {
        for (const std::string& file : Base::Directory::Files(folder, "*", depth)) {
            if (!file.ends_with(AssetImporter::SettingsExtension)) {
                // Cuts the root and its slash: with the root "data/Resources", 15 characters go
                // and "data/Resources/ui/a.png" becomes "ui/a.png".
                paths.push_back(file.substr(root.size() + 1));
            }
        }
    }
    return paths;
}

std::vector<std::string> PathsNamed(std::string_view name) {
    if (IsResource(name)) {
        return {std::string(name)};
    }
    if (!Base::Path::IsSafeRelative(name)) {
        return {};
    }
    // Only the folder given in the name is searched. "ui/icon" finds "ui/icon.png", but plain
    // "icon" does not, whereas a bundle would find it.
    std::vector<std::string> paths = List(Base::Path::DirectoryName(name), Base::Directory::Depth::TopOnly);
    std::erase_if(paths, [&](const std::string& path) { return !AssetStore::IsNameOf(name, path); });
    return paths;
}

Base::Bytes ReadFile(std::string_view path) {
    return Base::File::ReadBytes(Base::Path::SafeJoin(BuiltinResources::Folder(), path));
}

class FolderStore final : public AssetStore {
public:
    // Not a bundle, so it stays off the bundle list; All() puts it after them.
    FolderStore() : AssetStore(false) {}

    std::optional<SharedBytes> Read(std::string_view path) const override {
        return IsResource(path) ? std::optional(SharedBytes::Own(ReadFile(path))) : std::nullopt;
    }
    std::vector<std::string> Paths() const override { return List({}, Base::Directory::Depth::Recursive); }
    std::vector<std::string> Candidates(std::string_view name) const override { return PathsNamed(name); }
};

} // namespace

AssetStore& AssetStore::Builtin() {
    // Made on first use and shared from then on, so each resource's objects are cached across
    // requests.
    static Base::Immortal<FolderStore> s_Store;
    return *s_Store;
}

std::string BuiltinResources::Folder() {
    return Application::DataPath() + "/Resources";
}

Ref<Object> BuiltinResources::Load(std::string_view name, const Reflect::Type* type) {
    return LoadMatching(name, AssetStore::OfType(type));
}

Ref<Object> BuiltinResources::LoadMatching(std::string_view name, const std::function<bool(Object&)>& matches) {
    return AssetStore::Builtin().Load(name, matches);
}

std::optional<Base::Bytes> BuiltinResources::ReadBytes(std::string_view name) {
    // Skips the importers and the cache: the first matching file is read anew on each call.
    const std::vector<std::string> paths = PathsNamed(name);
    return paths.empty() ? std::nullopt : std::optional(ReadFile(paths.front()));
}

} // namespace Engine
