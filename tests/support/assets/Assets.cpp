/*
 * Turns text handed over by a test into engine assets, either on disk or in memory. Built-in
 * records go to the engine's resource folder through WriteBuiltinResource, which WriteSettings and
 * TrustDevelopmentKey also use. WriteBundle and LoadBundle share MakeBundle, and differ in whether
 * the packed bytes end up in a file or in a live bundle.
 */
#include "support/assets/Assets.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "platform/code/SignedCode.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/BundleArchive.h"
#include "platform/engine/assets/Serializer.h"
#include "support/main/Folders.h"

namespace Testing {

void WriteBuiltinResource(std::string_view path, std::string_view content) {
    const std::string file = Base::Path::SafeJoin(Engine::BuiltinResources::Folder(), path);
    Base::Directory::CreateParent(file);
    Base::File::WriteAtomic(file, content);
}

void WriteSettings(const Reflect::Type& type, std::string_view fields) {
    Base::Value record = Base::Json::Parse(fields);
    record.AsMap().Set("$type", type.FullName());
    // The file takes the short name and the record the full one:
    // KVN.Localization.LocalizationSetting goes to LocalizationSetting.asset. Two classes with the
    // same short name would therefore share a file.
    WriteBuiltinResource(fmt::format("{}.asset", type.Name()), Base::Json::Write(record));
}

Base::Bytes MakeBundle(const AssetFiles& files) {
    Engine::BundleArchive::FileTable table;
    for (const auto& [path, content] : files) {
        table.emplace(path, Base::AsBytes(content));
    }
    return Engine::BundleArchive::Write(table);
}

std::string WriteBundle(const std::string& path, const AssetFiles& files) {
    const std::string file = ScratchDir() / path;
    Base::Directory::CreateParent(file);
    Base::File::WriteAtomic(file, MakeBundle(files));
    return file;
}

Engine::Ref<Engine::AssetBundle> LoadBundle(const AssetFiles& files) {
    return Engine::Create<Engine::AssetBundle>(Engine::BundleArchive(Engine::SharedBytes::Own(MakeBundle(files))));
}

Engine::Ref<Engine::SceneObject> LoadLayout(std::string_view json) {
    return Engine::Serializer::LoadLayout(Base::Json::Parse(json));
}

Engine::Ref<Engine::SceneObject> InstantiateLayout(std::string_view json, Engine::Transform* parent) {
    const Engine::Ref<Engine::SceneObject> root = LoadLayout(json);
    // Wakes the loaded template itself and not a copy of it, which is why every call parses the
    // layout anew.
    root->Wake(parent);
    return root;
}

void TrustDevelopmentKey() {
    WriteBuiltinResource(fmt::format("{}.txt", Engine::SignedCode::KeySetting),
                         Base::File::ReadText(BuildDir() / "keys/development.pub"));
}

std::string DevelopmentPrivateKeyPath() {
    return BuildDir() / "keys/development.key";
}

Base::Bytes ReadCodeModule(std::string_view fileName) {
    return Base::File::ReadBytes(BuildDir() / "modules" / fileName);
}

} // namespace Testing
