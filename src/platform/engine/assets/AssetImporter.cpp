/*
 * Chooses the function that turns a file into objects, by its extension, and gives importers
 * parsed access to the file and its side-car. The table starts with the engine's own kinds and
 * grows through Register(); AssetStore looks a function up and calls it with a context.
 */
#include "platform/engine/assets/AssetImporter.h"

#include "base/Immortal.h"
#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "platform/engine/assets/AssetStore.h"
#include "platform/engine/assets/Serializer.h"
#include "platform/engine/assets/TextAsset.h"

#include <fmt/format.h>

#include <filesystem>
#include <mutex>

namespace Engine {
namespace {

void ImportLayout(ImportContext& context) {
    // The callback does the adding and the result is dropped; adding that too would list the root
    // twice.
    static_cast<void>(Serializer::LoadLayout(context.Json(), [&](const Ref<Object>& root) { context.Add(root); }));
}

void ImportData(ImportContext& context) {
    static_cast<void>(Serializer::LoadData(context.Json(), [&](const Ref<Object>& data) { context.Add(data); }));
}

void ImportText(ImportContext& context) {
    context.Create<TextAsset>(context.Content());
}

struct Importers {
    std::mutex Mutex;
    // Keys are lower-case, as both Register() and For() lower what they are given. The empty
    // importer for scenes keeps them from falling through to ImportText, so a scene file yields no
    // objects.
    Base::StringMap<AssetImporter::Function> ByExtension{
        {".prefab", &ImportLayout},
        {".asset", &ImportData},
        // A scene is no object until SceneLoader makes it one.
        {std::string(AssetStore::SceneExtension), [](ImportContext&) {}},
    };
};

Importers& TheImporters() {
    static Base::Immortal<Importers> s_Importers;
    return *s_Importers;
}

} // namespace

Base::Value ImportContext::Json() const {
    return Base::Json::Parse(Base::DecodeText(Bytes()));
}

Base::Value ImportContext::Settings() const {
    const std::string path = m_Path + std::string(AssetImporter::SettingsExtension);
    // Only the file's own store is asked, so a side-car in another bundle has no effect.
    const std::optional<SharedBytes> settings = m_Store.Read(path);
    try {
        return settings ? Base::Json::Parse(Base::DecodeText(settings->View)) : Base::Value();
    } catch (const Base::Exception& error) {
        // Names the side-car, since Import() adds only the main file's path to an error.
        throw Base::InvalidDataException(fmt::format("{}: {}", path, error.Message()));
    }
}

void AssetImporter::Register(std::initializer_list<std::string_view> extensions, const Function& import) {
    const std::lock_guard lock(TheImporters().Mutex);
    for (const std::string_view extension : extensions) {
        // A later registration of the same extension replaces the earlier one.
        TheImporters().ByExtension[Base::ToLower(extension)] = import;
    }
}

AssetImporter::Function AssetImporter::For(std::string_view path) {
    Importers& importers = TheImporters();
    const std::lock_guard lock(importers.Mutex);
    // Only the last extension counts: "a/Notes.TAR.GZ" is looked up as ".gz".
    const auto found = importers.ByExtension.find(Base::ToLower(std::filesystem::path(path).extension().string()));
    // Returns a copy, so the importer runs after the lock is released. It may resolve other files,
    // which comes back here and would otherwise lock the same mutex twice.
    return found != importers.ByExtension.end() ? found->second : &ImportText;
}

} // namespace Engine
