#pragma once

#include "platform/render/DrawBatch.h"

#include <span>
#include <vector>

namespace Engine {

class Canvas;
class CanvasRenderer;
class RectTransform;
class Transform;

/// Merges a canvas's graphics into one mesh, in the space of its root canvas, and as few draw calls as keep the picture
/// the same: a graphic joins an earlier call of its kind when nothing drawn in between overlaps it.
class CanvasBatcher {
public:
    /// Lists what the canvas shows, and merges it again only if the list differs from the last one.
    void Update(const Canvas& canvas);
    /// Destroys the mesh.
    void Release();

    [[nodiscard]] std::span<const DrawBatch> DrawCalls() const noexcept { return m_Calls; }
    [[nodiscard]] uint64_t MergeCount() const noexcept { return m_MergeCount; }

private:
    /// What the graphics of one draw call have in common.
    struct Kind {
        Ref<Material> Surface;
        Ref<Texture> MainTexture;
        std::optional<Rect> Clip;
        StencilState Stencil;
        bool WritesColor = true;

        bool operator==(const Kind&) const = default;
    };

    struct Item {
        Ref<CanvasRenderer> Source;
        uint32_t Version = 0;
        Matrix4 Matrix{1};
        Color Tint;
        Kind DrawnAs;

        bool operator==(const Item&) const = default;
    };

    /// What an object inherits.
    struct Context {
        Matrix4 Matrix{1};
        float Alpha = 1;
        std::optional<Rect> Clip;
        uint8_t MaskDepth = 0;
    };

    struct Member {
        const Item* Source = nullptr;
        Rect Area;
    };

    struct Group {
        std::vector<Member> Members;
        Rect Area;

        [[nodiscard]] bool Overlaps(const Rect& area) const;
    };

    void Visit(const Transform& node, Context context);
    void VisitChildren(const Transform& node, const Context& context);
    void VisitMask(const RectTransform& node, Item mask, Context context);
    [[nodiscard]] static std::optional<Item> ItemOf(const RectTransform& node, const Context& context);
    void Merge();
    void Assign(const Item& item);
    void Append(const Item& item);

    std::vector<Item> m_Items;
    std::vector<Item> m_MergedItems;
    /// Only the first m_GroupCount are in use; the rest keep their memory.
    std::vector<Group> m_Groups;
    size_t m_GroupCount = 0;
    std::vector<Vertex> m_Vertices;
    std::vector<uint32_t> m_Indices;
    Ref<Mesh> m_Mesh;
    std::vector<DrawBatch> m_Calls;
    uint64_t m_MergeCount = 0;
};

} // namespace Engine
