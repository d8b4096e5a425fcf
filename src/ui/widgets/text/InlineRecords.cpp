/*
 * Recycles meshes through a pool, emptying them on the way out and on the way back.
 */
#include "ui/widgets/text/InlineRecords.h"

#include "core/pools/Pool.h"

namespace KVN::UI {

std::shared_ptr<MeshInfo> MeshInfo::Take() {
    auto mesh = KVN::Utility::Pool<MeshInfo>::Get();
    mesh->Clear();
    return mesh;
}

void MeshInfo::Clear() noexcept {
    vertices.clear();
    uvs.clear();
    colors.clear();
    triangles.clear();
}

void MeshInfo::Release() {
    Clear();
    // The pool takes a shared pointer, recovered here from the mesh's owners.
    KVN::Utility::Pool<MeshInfo>::Release(weak_from_this().lock());
}

} // namespace KVN::UI
