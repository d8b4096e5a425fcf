/*
 * Looks up and replaces the asset path of a row class in one static table. Both public methods go
 * through FindPath, which tells a table not yet supplied (an exception) from an unlisted type
 * (null).
 */
#include "config/tsv/ICfg.h"

#include "base/reflect/Type.h"
#include "core/log/D.h"

namespace Cfg::H {

std::string* CTypeName::FindPath(const Reflect::Type& type) {
    if (!s_Tns) {
        throw Base::NullReferenceException("The game code has not supplied its tables' paths.");
    }
    const auto entry = s_Tns->find(&type);
    return entry != s_Tns->end() ? &entry->second : nullptr;
}

bool CTypeName::TryGetAssetPath(const Reflect::Type& type, std::string& path) {
    const std::string* known = FindPath(type);
    // An unlisted type clears the caller's path, so no earlier value survives a false result.
    path = known ? *known : std::string();
    return known != nullptr;
}

bool CTypeName::SetAssetPath(const Reflect::Type& type, std::string path) {
    std::string* known = FindPath(type);
    if (!known) {
        KVN::D::Error("Config type {0} not found", type.FullName());
        return false;
    }
    *known = std::move(path);
    return true;
}

} // namespace Cfg::H
