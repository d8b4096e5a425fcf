#pragma once

#include "platform/engine/Object.h"

namespace Engine {

/// The base of the objects that are no part of a scene: text, data, textures, fonts. Make one with Engine::Create.
class Asset : public Object {
public:
    static void RegisterType();
};

/// The base of data and settings records. A ".asset" file names the registered class and gives its stored fields:
///
///     { "$type": "KVN.LogFileSettings", "MaxFiles": 10 }
class DataAsset : public Asset {
public:
    static void RegisterType();
};

/// Destroys a loaded asset now. The next request for it loads it afresh.
void UnloadAsset(Object* asset);

/// Destroys the assets left behind by unloaded bundles, except those that a stored field of an object in use refers
/// to. Assets of loaded bundles, built-in resources and assets made at run time stay.
void UnloadUnusedAssets();

/// "path" for a file's main object, "path#name" for a sub-asset, empty for anything that was not loaded from a file.
[[nodiscard]] std::string AssetPathOf(const Object& asset);

} // namespace Engine
