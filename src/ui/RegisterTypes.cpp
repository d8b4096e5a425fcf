/*
 * Registers the UI layer's types with the reflection system, in one pass that runs once per
 * process. RegisterTypes is the entry: it has the config and app modules register theirs, then
 * opens a module scope and runs the helpers in a fixed order. Each helper is a flat list of
 * RegisterType calls, in which the types describe their own bases and fields. The only state here
 * is the once flag.
 */
#include "ui/RegisterTypes.h"

#include "app/RegisterTypes.h"
#include "base/reflect/Type.h"
#include "config/RegisterTypes.h"
#include "core/RegisterTypes.h"
#include "ui/components/ButtonScale.h"
#include "ui/components/CustomInput.h"
#include "ui/components/RectTransformScaler.h"
#include "ui/components/RollPlate.h"
#include "ui/components/StatefulGraphics.h"
#include "ui/components/UIAudio.h"
#include "ui/helpers/KVNTouchKeyBoard.h"
#include "ui/helpers/PolygonResponse.h"
#include "ui/helpers/UICapture.h"
#include "ui/messages/UIMsgBox.h"
#include "ui/widgets/RegisterControls.h"
#include "ui/widgets/carousel/ScrollViewPro.h"
#include "ui/widgets/carousel/ScrollViewProItem.h"
#include "ui/widgets/charts/KVNLineGraph.h"
#include "ui/widgets/charts/RadarChart.h"
#include "ui/widgets/events/DoubleClickEventTrigger.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/events/EventTriggerListenerWithoutDrag.h"
#include "ui/widgets/events/ScrollRectFilter.h"
#include "ui/widgets/image/KVNImage.h"
#include "ui/widgets/image/KVNRawImage.h"
#include "ui/widgets/image/UISkewImage.h"
#include "ui/widgets/list/KVNLoopListView.h"
#include "ui/widgets/list/LoopItemShrink.h"
#include "ui/widgets/merge/MergeGraphic.h"
#include "ui/widgets/merge/MergeUIMgr.h"
#include "ui/widgets/merge/MergeUIRender.h"
#include "ui/widgets/small/FoldOuts.h"
#include "ui/widgets/small/Markers.h"
#include "ui/widgets/small/UiParticlePost.h"
#include "ui/widgets/text/DynamicFontTextureRebuildTracker.h"
#include "ui/widgets/text/KVNRichText.h"
#include "ui/widgets/text/KVNSpriteAsset.h"
#include "ui/widgets/text/KVNSpriteGraphic.h"
#include "ui/widgets/text/KVNText.h"
#include "ui/widgets/text/KVNTextManager.h"
#include "ui/widgets/toggle/KVNToggle.h"
#include "ui/widgets/video/KVNVideoPlayer.h"
#include "ui/windows/UIBlur.h"
#include "ui/windows/UICommonBluredBackground.h"
#include "ui/windows/UICommonFakeBackground.h"

#include <mutex>

namespace KVN::UI {
namespace {

// The helpers carry no guard of their own; running once rests on the flag in RegisterTypes. A new
// window type goes in this list, with its header included above.
void RegisterWindows() {
    UIBase::RegisterType();
    UIMsgBox::RegisterType();
    UIBlur::RegisterType();
    UICommonBluredBackground::RegisterType();
    UICommonFakeBackground::RegisterType();
}

// Some of these are also added by code at run time: RectTransformScaler puts a
// RectTransformScaleParent on its parent, and AttachCustomInput puts a CustomInput on its own
// object. CustomInput and RollPlate live in KVN, not KVN::UI, and need no prefix because that
// namespace encloses this one.
void RegisterLayoutComponents() {
    ButtonScale::RegisterType();
    UIAudio::RegisterType();
    CustomInput::RegisterType();
    AttachCustomInput::RegisterType();
    InputMappingProviderBehaviour::RegisterType();
    RectTransformScaleParent::RegisterType();
    RectTransformScaler::RegisterType();
    RollPlate::RegisterType();
    StatefulImage::RegisterType();
    StatefulText::RegisterType();
    ParticleSystemTimePass::RegisterType();
}

// ButtonScale depends on the first two: it adds an EventTriggerListener to its object unless the
// variant without drag is there.
void RegisterBasicWidgets() {
    EventTriggerListener::RegisterType();
    EventTriggerListenerWithoutDrag::RegisterType();
    DoubleClickEventTrigger::RegisterType();
    ScrollRectFilter::RegisterType();
    KVNImage::RegisterType();
    KVNRawImage::RegisterType();
    KVNSpriteRawImage::RegisterType();
    KVNToggle::RegisterType();
    KVNToggleExpand::RegisterType();
    KVNVideoPlayer::RegisterType();
    KVNTouchKeyBoard::RegisterType();
    PolygonResponseCollider::RegisterType();
    UICapture::RegisterType();
    UIFixOldPrefabNestedCanvas::RegisterType();
    MergeUI::MergeUISetting::RegisterType();
    MergeUI::MergeUIRender::RegisterType();
    MergeUI::MergeImage::RegisterType();
    MergeUI::MergeText::RegisterType();
}

void RegisterListsAndCharts() {
    KVNLoopListView::RegisterType();
    KVNLoopListViewItem::RegisterType();
    LoopItemShrink::RegisterType();
    RadarChart::RegisterType();
    KVNCoordinate::RegisterType();
    CoordinateDecorator::RegisterType();
    KVNLineGraph::RegisterType();
}

// UISkewImage is registered with this group although its header sits among the image widgets.
void RegisterCarousel() {
    ScrollViewPro::RegisterType();
    ScrollViewProItem::RegisterType();
    ScrollViewProDragItem::RegisterType();
    UISkewImage::RegisterType();
}

void RegisterSmallWidgets() {
    BtnDropDown::RegisterType();
    BtnGiftController::RegisterType();
    DropDownList::RegisterType();
    ImageIndex::RegisterType();
    TouchIgnore::RegisterType();
    UiParticlePost::RegisterType();
}

void RegisterTexts() {
    KVNText::RegisterType();
    KVNRichText::RegisterType();
    KVNSpriteAsset::RegisterType();
    KVNSpriteGraphic::RegisterType();
    KVNTextManager::RegisterType();
    DynamicFontTextureRebuildTracker::RegisterType();
}

} // namespace

void RegisterTypes() {
    static std::once_flag s_Once;
    // A second caller waits until the first has finished, so the types are registered on return
    // whichever call did the work. If the lambda throws, the flag stays unset and the next call
    // starts from the top. Nothing inside may call RegisterTypes again, as call_once cannot be
    // re-entered on the same flag.
    std::call_once(s_Once, [] {
        Config::RegisterTypes();
        App::RegisterTypes();
        // Lives to the end of the lambda, so the registrations below run under Core::ModuleName.
        // Opening it after the config and app calls keeps those two outside this scope.
        const Reflect::ModuleScope module(Core::ModuleName);
        RegisterWindows();
        RegisterLayoutComponents();
        RegisterBasicWidgets();
        RegisterListsAndCharts();
        RegisterControls();
        RegisterCarousel();
        RegisterSmallWidgets();
        RegisterTexts();
    });
}

} // namespace KVN::UI
