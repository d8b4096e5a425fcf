/*
 * Mirrors layouts at creation while RTLSupport is active, by remapping alignments or reversing
 * children, and otherwise leaves them alone.
 */
#include "config/components/RtlLayout.h"

#include "config/rtl/RTLSupport.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/layout/LayoutGroup.h"

namespace KVN::Localization {

void LayoutRtlAlignment::OnCreate() {
    if (!RTLSupport::IsActive()) {
        return;
    }
    for (const auto& group : GetComponentsInChildren<Engine::LayoutGroup>(true)) {
        group->SetChildAlignment(RTLSupport::RemapToRtlAlignment(group->ChildAlignment()));
    }
}

void ChildrenReorder::OnCreate() {
    if (!RTLSupport::IsActive()) {
        return;
    }
    const auto transform = GetTransform();
    const int lastChild = transform->ChildCount() - 1;
    const int last = endIndex < 1 ? lastChild : std::min(endIndex, lastChild);
    // Each pass moves the child at `last` forward: A B C D becomes D A B C, then D C A B, then D C
    // B A.
    for (int index = std::max(startIndex, 0); index < last; ++index) {
        transform->GetChild(last)->SetSiblingIndex(index);
    }
}

} // namespace KVN::Localization
