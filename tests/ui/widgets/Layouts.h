// The least layout that each visible widget works in. Each is centred on its parent.
#pragma once

namespace Testing::Layouts {

/// Three pages of 400 by 200, and one indicator to clone.
inline constexpr const char* PageView = R"({"components": [
    {"$type": "RectTransform", "SizeDelta": [400, 200]}, {"$type": "Image"}, {"$type": "KVN.UI.KVNRectMask2D"},
    {"$type": "KVN.UI.KVNScrollRect", "Content": "./Pages", "Vertical": false},
    {"$type": "KVN.UI.KVNPageView", "content": "./Pages", "toggleList": "./Dots"}],
  "children": [
    {"name": "Pages", "components": [
        {"$type": "RectTransform", "AnchorMin": [0, 0.5], "AnchorMax": [0, 0.5], "Pivot": [0, 0.5]},
        {"$type": "GridLayoutGroup", "CellSize": [400, 200]}],
     "children": [{"components": [{"$type": "Image", "Color": [1, 0.5, 0.5, 1]}]},
                  {"components": [{"$type": "Image", "Color": [0.5, 1, 0.5, 1]}]},
                  {"components": [{"$type": "Image", "Color": [0.5, 0.5, 1, 1]}]}]},
    {"name": "Dots", "components": [{"$type": "RectTransform", "SizeDelta": [60, 20], "AnchoredPosition": [0, -80]},
                                    {"$type": "GridLayoutGroup", "CellSize": [20, 20]}, {"$type": "ToggleGroup"}],
     "children": [{"components": [{"$type": "Image"},
                                  {"$type": "Toggle", "IsOn": true, "Group": "/Dots", "Checkmark": "./On"}],
                   "children": [{"name": "On", "components": [{"$type": "RectTransform", "SizeDelta": [12, 12]},
                                                              {"$type": "Image", "Color": [0, 0, 0, 1]}]}]}]}]})";

/// A view of 200 by 100 over three items of 100.
inline constexpr const char* FocusList = R"({"components": [
    {"$type": "RectTransform", "SizeDelta": [200, 100]}, {"$type": "Image"}, {"$type": "KVN.UI.KVNRectMask2D"},
    {"$type": "KVN.UI.FocusScrollRect", "Viewport": "./View", "Content": "./View/Items"}],
  "children": [{"name": "View", "components": [{"$type": "RectTransform", "SizeDelta": [200, 100]}], "children": [
    {"name": "Items", "components": [
        {"$type": "RectTransform", "AnchorMin": [0.5, 1], "AnchorMax": [0.5, 1], "Pivot": [0.5, 1], "SizeDelta": [200, 300]},
        {"$type": "GridLayoutGroup", "CellSize": [200, 100]}],
     "children": [{"components": [{"$type": "Image"}]}, {"components": [{"$type": "Image"}]},
                  {"components": [{"$type": "Image"}]}]}]}]})";

// Three tabs in a row above the centre. With no SizeDelta a rectangle is 100 by 100, so centres
// 110 apart leave gaps of 10 and a click on one tab cannot land on another. References come in two
// forms here: "#bar" finds the object by its id, and "/PageA" is a path from the root of the
// layout, so renaming a page means changing the tab that names it. Tab C has no page, which covers
// a tab that opens nothing, and B alone names an object under DeActivate. Both pages and Hint
// start inactive.
inline constexpr const char* Tabs =
    R"({"id": "bar", "components": [{"$type": "RectTransform"}, {"$type": "KVN.UI.KVNTabGroup"}],
  "children": [
    {"name": "A", "components": [{"$type": "RectTransform", "AnchoredPosition": [-110, 100]}, {"$type": "Image"},
        {"$type": "KVN.UI.KVNTab", "Group": "#bar", "TabPage": ["/PageA"]}]},
    {"name": "B", "components": [{"$type": "RectTransform", "AnchoredPosition": [0, 100]}, {"$type": "Image"},
        {"$type": "KVN.UI.KVNTab", "Group": "#bar", "TabPage": ["/PageB"], "DeActivate": ["/Hint"]}]},
    {"name": "C", "components": [{"$type": "RectTransform", "AnchoredPosition": [110, 100]}, {"$type": "Image"},
        {"$type": "KVN.UI.KVNTab", "Group": "#bar"}]},
    {"name": "PageA", "active": false}, {"name": "PageB", "active": false}, {"name": "Hint", "active": false}]})";

/// A track of 400.
inline constexpr const char* Slider = R"({"components": [
    {"$type": "RectTransform", "SizeDelta": [400, 40]}, {"$type": "Image"},
    {"$type": "KVN.UI.KVNSlider", "FillRect": "./Fill"}],
  "children": [{"name": "Fill", "components": [{"$type": "RectTransform", "SizeDelta": [0, 0]},
                                               {"$type": "Image", "Color": [0, 0.6, 1, 1]}]}]})";

// A closed dropdown with two options. The list's anchors span the bottom edge of the button, so a
// SizeDelta of 0 across makes it as wide as its parent, 200, and its pivot at the top makes it
// hang 300 downward: measured from the button's centre, it runs from -20 to -320. The list starts
// inactive and holds a single row of 200 by 30 with a text and a toggle. Open is a child of the
// root and not of the list, hence the path "/Open" from the root. It has no components, so its
// active state is the thing to look at.
inline constexpr const char* Dropdown = R"({"components": [
    {"$type": "RectTransform", "SizeDelta": [200, 40]}, {"$type": "Image"},
    {"$type": "KVN.UI.KVNDropdown", "Template": "./List", "CaptionText": "./Caption",
     "Options": [{"Label": "Wood"}, {"Label": "Stone"}]}],
  "children": [
    {"name": "Caption", "components": [{"$type": "RectTransform", "SizeDelta": [200, 40]}, {"$type": "Text"}]},
    {"name": "Open", "active": false},
    {"name": "List", "active": false, "components": [
        {"$type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 0], "Pivot": [0.5, 1], "SizeDelta": [0, 300]},
        {"$type": "KVN.UI.KVNDropdownTemple", "OnShowButton": "/Open"}],
     "children": [{"components": [{"$type": "RectTransform", "SizeDelta": [200, 30]}, {"$type": "Text"},
                                  {"$type": "Toggle"}]}]}]})";

// The text's anchors stretch it over the whole field, so its SizeDelta is a difference from the
// parent's size: 300 - 20 = 280 wide and the full 40 high, centred, which leaves a margin of 10 at
// either end. A wider field keeps that margin. The input field must stay on the root object,
// because the keyboard tests add their chat view there and fetch the field from that same object
// with GetComponent; on a child it would not be found. The root's image gives the field a surface
// of 300 by 40 to click on.
inline constexpr const char* InputField = R"({"components": [
    {"$type": "RectTransform", "SizeDelta": [300, 40]}, {"$type": "Image"},
    {"$type": "KVN.UI.KVNInputField", "TextComponent": "./Text"},
    {"$type": "KVN.UI.KVNInputFieldScaler", "fontSize": 14}],
  "children": [{"name": "Text", "components": [
    {"$type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [-20, 0]},
    {"$type": "Text", "Color": [0, 0, 0, 1]}]}]})";

// The two children show the state of the item by colour: On is green, Off is red. Neither they nor
// the root set a size or a position, so all three are squares of 100 by 100 in the same place, and
// the children cannot be told apart by where they are. Both are active in the layout, so it is
// left to the item to hide one of them. ControlChilds and ControlChildsOff are arrays, so a
// further object can join either side by adding its path, which starts with "./" because it is
// relative to the item itself.
inline constexpr const char* ContainerItem = R"({"components": [
    {"$type": "Image"}, {"$type": "KVN.EventTriggerListener"},
    {"$type": "KVN.UI.KVNContainerItem", "ControlChilds": ["./On"], "ControlChildsOff": ["./Off"]}],
  "children": [{"name": "On", "components": [{"$type": "RectTransform"}, {"$type": "Image", "Color": [0, 1, 0, 1]}]},
               {"name": "Off", "components": [{"$type": "RectTransform"}, {"$type": "Image", "Color": [1, 0, 0, 1]}]}]})";

/// Two panels of 100 by 100. Code hands the trigger's OnSlide to the slider's Slide.
inline constexpr const char* SlidingPanels = R"({"components": [
    {"$type": "Image"}, {"$type": "KVN.UI.KVNRectMask2D"}, {"$type": "KVN.SlideEventTrigger"},
    {"$type": "KVN.ContentSlider", "rectTransforms": ["./First", "./Second"]}],
  "children": [{"name": "First", "components": [{"$type": "RectTransform"}, {"$type": "Image", "Color": [1, 0, 0, 1]}]},
               {"name": "Second", "active": false, "components": [
                    {"$type": "RectTransform", "AnchoredPosition": [100, 0]}, {"$type": "Image", "Color": [0, 0, 1, 1]}]}]})";

/// A List of 20 items in 7 slots, in a window of 650 by 120. The game fills each slot's "Label" in onInitializeItem.
inline constexpr const char* Carousel = R"({"components": [
    {"$type": "RectTransform", "SizeDelta": [650, 120]}, {"$type": "Image", "Color": [0.2, 0.2, 0.3, 1]},
    {"$type": "RectMask"},
    {"$type": "KVN.UI.ScrollViewPro", "type": "List", "parent": ".", "baseItem": "./Item", "_showNum": 7,
     "_maxNum": 20, "_radius": 380}],
  "children": [{"name": "Item", "components": [{"$type": "RectTransform", "SizeDelta": [100, 100]}, {"$type": "Image"},
                                               {"$type": "KVN.UI.ScrollViewProItem", "colorControlList": ["."]}],
                "children": [{"name": "Label", "components": [
                    {"$type": "Text", "FontSize": 32, "Alignment": "MiddleCenter", "Color": [0, 0, 0, 1]}]}]}]})";

/// A button that folds a list out and turns an arrow.
inline constexpr const char* FoldOutButton = R"({"components": [
    {"$type": "RectTransform", "SizeDelta": [160, 40]}, {"$type": "Image"}, {"$type": "Button"},
    {"$type": "BtnDropDown", "ListView": "./List"}, {"$type": "BtnGiftController"}],
  "children": [
    {"name": "IconArrow", "components": [{"$type": "RectTransform", "SizeDelta": [40, 40]},
        {"$type": "Text", "Text": "V", "Alignment": "MiddleCenter", "Color": [0, 0, 0, 1]}]},
    {"name": "List", "active": false, "components": [
        {"$type": "RectTransform", "SizeDelta": [160, 80], "AnchoredPosition": [0, -60]},
        {"$type": "Image", "Color": [0.5, 0.5, 1, 1]}]}]})";

/// Two sections in a row of 300 by 40, the second open.
inline constexpr const char* Accordion = R"({"components": [
    {"$type": "RectTransform", "SizeDelta": [300, 40]}, {"$type": "GridLayoutGroup", "CellSize": [100, 40]},
    {"$type": "DropDownList", "btnDropDowns": ["./Open0", "./Open1"], "listViews": ["./List0", "./List1"],
     "btnHideUps": ["./Close0", "./Close1"], "defaultListViewIndex": 1}],
  "children": [{"name": "Open0", "components": [{"$type": "Image", "Color": [0.5, 1, 0.5, 1]}]},
               {"name": "Close0", "components": [{"$type": "Image", "Color": [1, 0.5, 0.5, 1]}]},
               {"name": "List0", "components": [{"$type": "Image"}]},
               {"name": "Open1", "components": [{"$type": "Image", "Color": [0.5, 1, 0.5, 1]}]},
               {"name": "Close1", "components": [{"$type": "Image", "Color": [1, 0.5, 0.5, 1]}]},
               {"name": "List1", "components": [{"$type": "Image"}]}]})";

/// A square of 100 whose top is pushed to the right.
inline constexpr const char* SkewImage = R"({"components": [
    {"$type": "UISkewImage", "offsetLeftTop": [30, 0, 0], "offsetRightTop": [30, 0, 0]}]})";

} // namespace Testing::Layouts
