/*
 * Turns the hierarchy below a canvas into a flat list of items in drawing order, then into one
 * mesh with a range of indices for each draw call. Update walks the tree, passing matrix, alpha,
 * clip and mask depth downwards, and compares the list with the last merged one. Only a difference
 * leads to Merge, which sorts items into groups of one kind with Assign and writes their geometry
 * with Append. Groups point into m_MergedItems, so that list must not change while they are being
 * read.
 */
#include "platform/ui/canvas/CanvasBatcher.h"

#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/graphics/Graphic.h"
#include "platform/ui/graphics/Masks.h"

namespace Engine {
namespace {

// These bound the search for a call to join, which keeps merging linear.
constexpr size_t MaxCallsPassed = 16;
constexpr size_t MaxMembersCompared = 1024;

constexpr Rect Everywhere{-1e18f, -1e18f, 2e18f, 2e18f};

// Rectangles that do not meet give an empty one, not a negative size: 0 to 10 and 20 to 30 come
// out as 20 to 20.
Rect Intersection(const Rect& a, const Rect& b) {
    const Vector2 min = glm::max(a.Min(), b.Min());
    return Rect::FromMinMax(min, glm::max(min, glm::min(a.Max(), b.Max())));
}

bool LiesInCanvasPlane(const Matrix4& matrix) {
    constexpr float Tolerance = 1e-3f;
    // Looks at how much x, y and the translation add to z. A turn within the plane passes; a tilt
    // or a shift in depth does not.
    return std::abs(matrix[0].z) + std::abs(matrix[1].z) + std::abs(matrix[3].z) < Tolerance;
}

// A pixel's stencil value is the number of masks that cover it.
StencilState InsideMasks(uint8_t depth, StencilAction action = StencilAction::Keep) {
    return {.Test = Comparison::Equal, .Action = action, .Reference = depth};
}

// The ancestor must be the node itself or above it, or the recursion runs past the top of the
// tree.
Matrix4 RelativeTo(const Transform& ancestor, const Transform& node) {
    return &node == &ancestor ? Matrix4(1) : RelativeTo(ancestor, *node.Parent()) * node.LocalMatrix();
}

} // namespace

void CanvasBatcher::Update(const Canvas& canvas) {
    const Transform& node = *canvas.GetTransform();
    m_Items.clear();
    // Matrices relative to the root canvas stay the same when the whole canvas moves, so that
    // needs no new merge. The node's own group is left to Visit, or its alpha would count twice.
    Visit(node, {.Matrix = RelativeTo(*canvas.RootCanvas()->GetTransform(), node),
                 .Alpha = CanvasGroup::EffectOn(node.Parent()).Alpha});
    if (m_Items != m_MergedItems) {
        m_MergedItems = m_Items;
        Merge();
    }
}

void CanvasBatcher::Release() {
    Destroy(m_Mesh);
}

void CanvasBatcher::Visit(const Transform& node, Context context) {
    const auto* rect = dynamic_cast<const RectTransform*>(&node);
    if (!rect) {
        return VisitChildren(node, context);
    }
    const RectTransform::Attachments& attached = rect->Attached();
    if (const CanvasGroup* group = attached.Group) {
        context.Alpha = group->Alpha() * (group->IgnoreParentGroups() ? 1 : context.Alpha);
    }
    // Taken before the clip is narrowed, so a clip mask's own graphic is bound only by the masks
    // above it.
    const std::optional<Item> item = ItemOf(*rect, context);
    if (attached.ClipMask) {
        const Rect area = RectUtility::Enclose(context.Matrix, rect->GetRect());
        context.Clip = context.Clip ? Intersection(*context.Clip, area) : area;
    }
    // Masks come before the alpha test, so a fully transparent one still masks. One with nothing
    // to draw does not mask, nor does one at depth 255, where the counter would overflow.
    if (item && attached.StencilMask && context.MaskDepth < UINT8_MAX) {
        return VisitMask(*rect, *item, context);
    }
    // An invisible graphic is dropped, but its children are still visited: a group below may
    // ignore the alpha it inherits.
    if (item && item->Tint.A > 0) {
        m_Items.push_back(*item);
    }
    VisitChildren(node, context);
}

void CanvasBatcher::VisitChildren(const Transform& node, const Context& context) {
    Context inner = context;
    for (const Transform* child : node.ChildView()) {
        if (Canvas::IsDrawnWithParent(*child)) {
            inner.Matrix = context.Matrix * child->LocalMatrix();
            Visit(*child, inner);
        }
    }
}

// The mask is drawn twice: to raise the stencil for its children, and to lower it again.
void CanvasBatcher::VisitMask(const RectTransform& node, Item mask, Context context) {
    // At depth 0 the mask raises 0 to 1 where it covers, its children draw where the value is 1,
    // and the second drawing lowers 1 to 0, so later siblings find the stencil as it was.
    mask.DrawnAs.Stencil = InsideMasks(context.MaskDepth, StencilAction::Increment);
    mask.DrawnAs.WritesColor = node.Attached().StencilMask->ShowMaskGraphic;
    m_Items.push_back(mask);
    ++context.MaskDepth;
    VisitChildren(node, context);
    mask.DrawnAs.Stencil = InsideMasks(context.MaskDepth, StencilAction::Decrement);
    mask.DrawnAs.WritesColor = false;
    m_Items.push_back(mask);
}

std::optional<CanvasBatcher::Item> CanvasBatcher::ItemOf(const RectTransform& node, const Context& context) {
    const RectTransform::Attachments& attached = node.Attached();
    const CanvasRenderer* renderer = attached.Renderer;
    if (!renderer || renderer->Cull() || renderer->Indices().empty()) {
        return std::nullopt;
    }
    Item item{.Source = attached.Renderer,
              .Version = renderer->GeometryVersion(),
              .Matrix = context.Matrix,
              .Tint = renderer->GetColor().WithAlpha(renderer->Alpha() * context.Alpha),
              .DrawnAs = {.Surface = renderer->GetMaterial() ? renderer->GetMaterial() : Material::DefaultUI(),
                          .MainTexture = renderer->GetTexture()}};
    if (!attached.Graphic || attached.Graphic->Maskable()) {
        item.DrawnAs.Clip = context.Clip;
        item.DrawnAs.Stencil = context.MaskDepth > 0 ? InsideMasks(context.MaskDepth) : StencilState();
    }
    return item;
}

bool CanvasBatcher::Group::Overlaps(const Rect& area) const {
    const auto overlaps = [&](const Member& member) { return member.Area.Overlaps(area); };
    // Past the limit the outer rectangle alone decides. That can report an overlap where there is
    // none, which costs a draw call but leaves the picture right.
    return Area.Overlaps(area) && (Members.size() > MaxMembersCompared || std::ranges::any_of(Members, overlaps));
}

void CanvasBatcher::Merge() {
    ++m_MergeCount;
    m_GroupCount = 0;
    for (const Item& item : m_MergedItems) {
        Assign(item);
    }
    if (!m_Mesh) {
        m_Mesh = Mesh::Create();
        m_Mesh->MarkDynamic();
    }
    m_Vertices.clear();
    m_Indices.clear();
    m_Calls.clear();
    for (const Group& group : std::span(m_Groups).first(m_GroupCount)) {
        const auto first = static_cast<uint32_t>(m_Indices.size());
        for (const Member& member : group.Members) {
            Append(*member.Source);
        }
        // Assign puts only equal kinds in a group, so the first member speaks for all.
        const Kind& kind = group.Members.front().Source->DrawnAs;
        m_Calls.push_back({.Geometry = m_Mesh,
                           .FirstIndex = first,
                           .IndexCount = static_cast<uint32_t>(m_Indices.size()) - first,
                           .Surface = kind.Surface,
                           .MainTexture = kind.MainTexture,
                           .Clip = kind.Clip,
                           .Stencil = kind.Stencil == StencilState() ? std::nullopt : std::optional(kind.Stencil),
                           .WritesColor = kind.WritesColor,
                           .AlphaClip = kind.Stencil.Action != StencilAction::Keep,
                           .Queue = RenderQueue::Transparent});
    }
    m_Mesh->Set(m_Vertices, m_Indices);
}

void CanvasBatcher::Assign(const Item& item) {
    Rect area = RectUtility::Enclose(item.Matrix, item.Source->LocalBounds());
    if (const std::optional<Rect>& clip = item.DrawnAs.Clip) {
        if (!clip->Overlaps(area)) {
            return;
        }
        area = Intersection(*clip, area);
    }
    // Perspective can make what stands off the plane cover anything.
    if (!LiesInCanvasPlane(item.Matrix)) {
        area = Everywhere;
    }
    // Goes back from the newest group. With a text, then an image, a second text clear of the
    // image joins the first and makes two calls instead of three. An overlap ends the search,
    // since the item must be drawn after that group.
    for (size_t passed = 0; passed < std::min(m_GroupCount, MaxCallsPassed); ++passed) {
        Group& group = m_Groups[m_GroupCount - 1 - passed];
        // Tested before the overlap, because members of one group are drawn in the order they were
        // added.
        if (group.Members.front().Source->DrawnAs == item.DrawnAs) {
            group.Members.push_back({&item, area});
            group.Area =
                Rect::FromMinMax(glm::min(group.Area.Min(), area.Min()), glm::max(group.Area.Max(), area.Max()));
            return;
        }
        if (group.Overlaps(area)) {
            break;
        }
    }
    // Grows by one at most and never shrinks, so old groups lend their memory to new ones.
    m_Groups.resize(std::max(m_Groups.size(), m_GroupCount + 1));
    Group& group = m_Groups[m_GroupCount++];
    group.Members.assign({{&item, area}});
    group.Area = area;
}

void CanvasBatcher::Append(const Item& item) {
    const CanvasRenderer& source = *item.Source;
    // Read before any vertex is added: with 4 vertices already there, the source's indices 0, 1, 2
    // become 4, 5, 6.
    const auto first = static_cast<uint32_t>(m_Vertices.size());
    const bool isTinted = item.Tint != Color::White();
    for (Vertex vertex : source.Vertices()) {
        vertex.Position = item.Matrix * Vector4(vertex.Position, 1);
        if (isTinted) {
            vertex.Tint = Color32::From(vertex.Tint.ToColor() * item.Tint);
        }
        m_Vertices.push_back(vertex);
    }
    for (const uint32_t index : source.Indices()) {
        m_Indices.push_back(first + index);
    }
}

} // namespace Engine
