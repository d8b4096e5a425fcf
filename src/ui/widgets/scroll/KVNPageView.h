#pragma once

#include "base/Delegate.h"
#include "platform/ui/canvas/UIComponent.h"
#include "platform/ui/input/EventHandlers.h"

#include <vector>

namespace KVN::UI {

class KVNScrollRect;

/// Makes the KVNScrollRect on its object come to rest on whole pages. The pages are counted once, at its start.
class KVNPageView : public Engine::UIComponent, public Engine::IBeginDragHandler, public Engine::IEndDragHandler {
public:
    /// Holds one child for each page, and is given a view's width for each.
    Engine::Ref<Engine::RectTransform> content;
    /// The optional parent of the indicator toggles. Its first child is cloned until each page has one.
    Engine::Ref<Engine::Transform> toggleList;
    /// By what share of its length a drag is carried on before the nearest page is chosen.
    float sensitivity = 0;
    /// A snap takes 1 / smooting seconds.
    float smooting = 4;
    Base::Delegate<void(int)> OnPageChanged;

    /// Jumps there, ending a snap under way. An index that names no page is ignored.
    void pageTo(int index);
    /// Turns that page's indicator on.
    void GetIndex(int index);

    void OnBeginDrag(Engine::PointerEventData& event) override;
    void OnEndDrag(Engine::PointerEventData& event) override;

    static void RegisterType();

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    [[nodiscard]] float ScrollPosition() const;
    void SetPageIndex(int index);
    void AddToggele();

    Engine::Ref<KVNScrollRect> m_rect;
    std::vector<float> m_posList;
    int m_currentPageIndex = -1;
    bool m_isDrag = false;
    bool m_stopMove = true;
    float m_startDragHorizontal = 0;
    float m_startTime = 0;
    float m_targethorizontal = 0;
};

} // namespace KVN::UI
