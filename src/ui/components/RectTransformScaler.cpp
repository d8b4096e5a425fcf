/*
 * Keeps a rectangle's local scale matched to its parent's size. Follow attaches a
 * RectTransformScaleParent to the parent and subscribes Handle to its size event; Handle divides
 * the own size by the parent's and ScaleFor turns that ratio into a scale. Start and a change of
 * parent go through Follow, while enabling follows anew only if the parent differs from the one
 * followed.
 */
#include "ui/components/RectTransformScaler.h"

#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "platform/ui/canvas/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace KVN::UI {
namespace {

using Engine::Vector3;
using MatchMode = RectTransformScaler::MatchMode;

/// `ratio` is the own size over the parent's.
std::optional<Vector3> ScaleFor(MatchMode mode, float match, Engine::Vector2 ratio) {
    switch (mode) {
    case MatchMode::MatchWidthOrHeight: {
        // An own size of 200x100 in a parent of 400x400 gives ratios 0.5 and 0.25, so logs -1 and
        // -2. A match of 0 yields scale 2, 1 yields 4, and 0.5 yields 2 to the power 1.5, about
        // 2.83: blending logs makes the midpoint even by factor, not by difference.
        const auto logX = static_cast<float>(std::log2(static_cast<double>(ratio.x)));
        const auto logY = static_cast<float>(std::log2(static_cast<double>(ratio.y)));
        return Vector3(1 / std::exp2(logX + (logY - logX) * Engine::Math::Clamp01(match)));
    }
    case MatchMode::Expand:
        // With the same sizes this is 1 / 0.25 = 4, making 800x400; Shrink gives 2, making
        // 400x200.
        return Vector3(1 / std::min(ratio.x, ratio.y));
    case MatchMode::Shrink:
        return Vector3(1 / std::max(ratio.x, ratio.y));
    case MatchMode::FollowWidthAndHeight:
        return Vector3(1.0f / ratio, 1);
    }
    return std::nullopt;
}

} // namespace

void RectTransformScaleParent::RegisterType() {
    Reflect::Class<RectTransformScaleParent>().Base<Engine::Component>().Field("m_Flag",
                                                                               &RectTransformScaleParent::m_Flag);
}

void RectTransformScaleParent::OnRectSizeChanged() {
    if (m_Flag) {
        OnSizeChange.Raise();
    }
}

void RectTransformScaler::RegisterType() {
    Reflect::Enum<MatchMode>().Values({"MatchWidthOrHeight", "Expand", "Shrink", "FollowWidthAndHeight"});
    Reflect::Class<RectTransformScaler>()
        .Base<Engine::Component>()
        .Field("matchMode", &RectTransformScaler::matchMode)
        .Field("matchWidthOrHeight", &RectTransformScaler::matchWidthOrHeight)
        .Field("ParentObj", &RectTransformScaler::ParentObj);
}

void RectTransformScaler::OnEnable() {
    // It hears of no move that is made while its object is inactive.
    const auto parent = GetTransform()->Parent();
    // Without a companion, as before the first Follow, this only sets the scale.
    if (m_ScaleParent && parent && parent->GetSceneObject() != ParentObj) {
        Follow();
    } else {
        Handle();
    }
}

void RectTransformScaler::OnParentChanged() {
    // Cleared first because Follow replaces it only when there is a parent; the old one would
    // otherwise be followed on.
    ParentObj = nullptr;
    Follow();
}

void RectTransformScaler::Follow() {
    // Drops the old subscription, so that Handle is neither left on a former parent nor added
    // twice.
    Unfollow();
    if (const auto parent = GetTransform()->Parent()) {
        ParentObj = parent->GetSceneObject();
    }
    if (!ParentObj) {
        return;
    }
    m_ScaleParent = ParentObj->GetOrAddComponent<RectTransformScaleParent>();
    // A new companion starts with its reports off.
    m_ScaleParent->Init(true);
    m_ScaleParent->OnSizeChange.Add({this, &RectTransformScaler::Handle});
    Handle();
}

void RectTransformScaler::Unfollow() {
    // The companion stays on the parent with its reports on, since other scalers under that parent
    // share it. A second call finds null and does nothing.
    if (const auto companion = std::exchange(m_ScaleParent, nullptr)) {
        companion->OnSizeChange.Remove({this, &RectTransformScaler::Handle});
    }
}

void RectTransformScaler::Handle() {
    if (!GetTransform()->Parent()) {
        KVN_WARNING("[RectTransformScaler] Null parent.");
        return;
    }
    const auto own = GetTransform().As<Engine::RectTransform>();
    const auto parent = GetTransform()->Parent().As<Engine::RectTransform>();
    if (!own || !parent) {
        return;
    }
    if (const auto scale = ScaleFor(matchMode, matchWidthOrHeight, own->GetRect().Size() / parent->GetRect().Size())) {
        // An own size of zero in both directions would give an infinite or undefined scale, which
        // becomes 1 here.
        own->SetLocalScale(std::isfinite(scale->x) && std::isfinite(scale->y) ? *scale : Vector3(1));
    }
}

} // namespace KVN::UI
