#pragma once

#include "platform/engine/Ref.h"

#include <string>

namespace Engine {
class Mesh;
}

namespace KVN::MergeUI {

class MergeUIRender;

/// What a mergeable graphic offers its renderer.
class IMergeMesh {
public:
    virtual ~IMergeMesh() = default;

    /// Null while the graphic is not active and enabled.
    [[nodiscard]] virtual Engine::Ref<Engine::Mesh> Mesh() const = 0;
    /// Graphics draw in ascending order of this text: two digits for each sibling index from the scene's root down.
    /// With more than 100 siblings that is no longer the hierarchy's order.
    [[nodiscard]] virtual const std::string& Path() const = 0;
    virtual void SetPath(std::string path) = 0;
    [[nodiscard]] virtual Engine::Ref<MergeUIRender> GetMergeUIRender() const = 0;
    /// Null hands the graphic back to the canvas.
    virtual void SetMergeUIRender(MergeUIRender* render) = 0;
    /// Before paths are compared: siblings may have come or gone since this one was worked out.
    virtual void RefreshPath() {}
};

} // namespace KVN::MergeUI
