/*
 * Registers the stored path and ID as fields, and TextureRef as a derived type without fields of
 * its own.
 */
#include "resources/assets/AssetRef.h"

#include "base/reflect/Class.h"

namespace KVN::ResourceManagement {

void AssetRef::RegisterType() {
    Reflect::Class<AssetRef>().Field("assetPath", &AssetRef::assetPath).Field("assetID", &AssetRef::assetID);
    Reflect::Class<TextureRef>().Base<AssetRef>();
}

} // namespace KVN::ResourceManagement
