#pragma once

#include "ui/widgets/scroll/KVNScrollRect.h"

namespace KVN::UI {

/// A vertical list that comes to rest with one item centred: the nearest after a drag, or the one that was tapped. The
/// items are the content's children, stacked from its top without spacing; the viewport's anchored position is taken
/// for its centre.
class FocusScrollRect : public KVNScrollRect, public Engine::IPointerClickHandler {
public:
    Base::Delegate<void(int)> FocusItemIndexChange;

    /// Centres that item and reports it. An index that names no item is ignored.
    void ScrollToIndex(int index);

    void OnEndDrag(Engine::PointerEventData& event) override;
    void OnPointerClick(Engine::PointerEventData& event) override;

    static void RegisterType();

protected:
    void OnEnable() override;

private:
    [[nodiscard]] int CalculateFocusIndex() const;
    [[nodiscard]] int ItemCount() const;
    [[nodiscard]] float ItemHeight(int index) const;
};

} // namespace KVN::UI
