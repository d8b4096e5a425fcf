// Making assets from text. Use these inside an EngineTest, which gives the application its folders.
#pragma once

#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/Instantiate.h"

#include <map>

namespace Testing {

/// Contents by asset path. A string may hold any bytes.
using AssetFiles = std::map<std::string, std::string>;

/// `path` has its extension: "UI/Toast.prefab".
void WriteBuiltinResource(std::string_view path, std::string_view content);
/// Writes the built-in record of a registered class, under its short name. `fields` is a JSON object.
void WriteSettings(const Reflect::Type& type, std::string_view fields = "{}");
template <class T>
void WriteSettings(std::string_view fields = "{}") {
    WriteSettings(Reflect::TypeOf<T>(), fields);
}

[[nodiscard]] Base::Bytes MakeBundle(const AssetFiles& files);
/// Writes a bundle, making its folder, and gives the full path. A relative one starts from the scratch folder.
std::string WriteBundle(const std::string& path, const AssetFiles& files);
Engine::Ref<Engine::AssetBundle> LoadBundle(const AssetFiles& files);

/// An inert template, and a live hierarchy under its own name. Both throw for a faulty layout.
Engine::Ref<Engine::SceneObject> LoadLayout(std::string_view json);
Engine::Ref<Engine::SceneObject> InstantiateLayout(std::string_view json, Engine::Transform* parent = nullptr);

/// These need the test folder to DEPEND on a kvn_code_module. `fileName` is like "Game.dll.bytes".
void TrustDevelopmentKey();
[[nodiscard]] std::string DevelopmentPrivateKeyPath();
[[nodiscard]] Base::Bytes ReadCodeModule(std::string_view fileName);

} // namespace Testing
