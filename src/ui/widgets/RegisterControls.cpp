/*
 * Registers the widget types with the reflection system in one call. Types with a RegisterType of
 * their own describe themselves there, while the wrappers and small components that follow are
 * described in place by their base class, plus two fields for KVNMapBlock. No state is kept here,
 * so a new widget needs its own line in this function to be covered by the call.
 */
#include "ui/widgets/RegisterControls.h"

#include "base/reflect/Class.h"
#include "ui/widgets/controls/KVNContainerItem.h"
#include "ui/widgets/controls/KVNContentSizeFitter.h"
#include "ui/widgets/controls/KVNDropdown.h"
#include "ui/widgets/controls/KVNSlider.h"
#include "ui/widgets/controls/Wrappers.h"
#include "ui/widgets/events/ColorInferer.h"
#include "ui/widgets/input/ChatViewAdaptMobileKeyBoard.h"
#include "ui/widgets/input/KVNInputField.h"
#include "ui/widgets/input/KVNInputFieldScaler.h"
#include "ui/widgets/safearea/UISafeArea.h"
#include "ui/widgets/scene/CachedParamsComponent.h"
#include "ui/widgets/scene/KVNMapBlock.h"
#include "ui/widgets/scene/SyncCanvasSortLayer.h"
#include "ui/widgets/scroll/FocusScrollRect.h"
#include "ui/widgets/scroll/KVNPageView.h"
#include "ui/widgets/scroll/KVNScrollRect.h"
#include "ui/widgets/slide/ContentSlider.h"
#include "ui/widgets/slide/SlideEventTrigger.h"
#include "ui/widgets/tabs/KVNTab.h"
#include "ui/widgets/tabs/KVNTabGroup.h"

namespace KVN::UI {

void RegisterControls() {
    KVNScrollRect::RegisterType();
    FocusScrollRect::RegisterType();
    KVNPageView::RegisterType();
    SlideEventTrigger::RegisterType();
    ContentSlider::RegisterType();
    KVNInputField::RegisterType();
    KVNInputFieldScaler::RegisterType();
    ChatViewAdaptMobileKeyBoard::RegisterType();
    KVNTab::RegisterType();
    KVNTabGroup::RegisterType();
    KVNSlider::RegisterType();
    KVNDropdown::RegisterType();
    KVNDropdownTemple::RegisterType();
    KVNContainerItem::RegisterType();
    KVNContentSizeFitter::RegisterType();
    UISafeArea::RegisterType();
    UISafeAreaChooseHorde::RegisterType();
    ColorInferer::RegisterType();
    ::Script::Utils::SyncCanvasSortLayer::RegisterType();

    // These are entered with nothing but their engine base. A member added to one of them gets no
    // reflected field from this call until a Field line is written for it.
    Reflect::Class<KVNButton>().Base<Engine::Button>();
    Reflect::Class<KVNScrollBar>().Base<Engine::Scrollbar>();
    Reflect::Class<KVNMask>().Base<Engine::Mask>();
    Reflect::Class<KVNRectMask2D>().Base<Engine::RectMask>();
    Reflect::Class<KVNCore::Script::Utils::Extension::CachedParamsComponent>().Base<Engine::Component>();
    using Framework::Script::UI::KVNMapBlock;
    // The strings are the names that reflection uses for the two members. Renaming a member in C++
    // only means changing its pointer here, whereas changing a string changes the name for
    // everything that looks it up.
    Reflect::Class<KVNMapBlock>()
        .Base<Engine::UIComponent>()
        .Field("BlockMapClick", &KVNMapBlock::BlockMapClick)
        .Field("BlockMapDrag", &KVNMapBlock::BlockMapDrag);
}

} // namespace KVN::UI
