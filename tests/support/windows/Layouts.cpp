/*
 * Writes window layouts as JSON text and starts the UI managers on them. Small builders return one
 * node or component as a string, and the layouts nest those strings, inner nodes first, into one
 * tree for each window. InitWindows adds the shared background and the message box to the caller's
 * files, packages them together with the English texts, and then starts the managers, so the
 * assets are in place before a window can be opened.
 */
#include "support/windows/Layouts.h"

#include "app/code/HotUpdateConfig.h"
#include "app/config/GameConfig.h"
#include "config/localization/LocalizationMgr.h"
#include "core/routines/CoroutineMgr.h"
#include "platform/ui/input/EventSystem.h"
#include "support/config/Texts.h"
#include "support/content/ResourceTest.h"
#include "support/engine/EngineTest.h"
#include "ui/RegisterTypes.h"
#include "ui/windows/UIMgr.h"
#include "ui/windows/WndMgr.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <vector>

namespace Testing {
namespace {

using List = std::vector<std::string>;

// Anchors on opposite corners of the parent with no extra size make the rectangle follow the
// parent's size.
const std::string Stretched =
    R"({"$type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0]})";
// Two components share this one string: Node joins its entries with commas, so an entry may hold
// several objects that are already separated by commas.
const std::string Screen = R"({"$type": "Canvas"}, {"$type": "GraphicRaycaster"})";
const std::string SilentButton = R"({"$type": "KVN.UI.ButtonScale", "clickAudioEvent": ""})";

// Doubled braces are literal braces to fmt. The name goes in unescaped, so it must not hold quotes
// or backslashes, and components and children must already be JSON. Node("a", {}) yields {"name":
// "a", "active": true, "components": [], "children": []}.
std::string Node(std::string_view name, const List& components, const List& children = {}, bool active = true) {
    return fmt::format(R"({{"name": "{}", "active": {}, "components": [{}], "children": [{}]}})", name, active,
                       fmt::join(components, ","), fmt::join(children, ","));
}

std::string At(int x, int y, int width, int height) {
    return fmt::format(R"({{"$type": "RectTransform", "AnchoredPosition": [{}, {}], "SizeDelta": [{}, {}]}})", x, y,
                       width, height);
}

// The color is the inside of a JSON array, red to alpha, as in "1, 1, 1, 1".
std::string Fill(std::string_view color) {
    return fmt::format(R"({{"$type": "KVN.UI.KVNImage", "Color": [{}]}})", color);
}

// The label takes no raycasts, so a click on the words reaches the graphic behind them, such as a
// button's fill.
std::string Label(int size) {
    return fmt::format(R"({{"$type": "KVN.UI.KVNText", "FontSize": {}, "Alignment": "MiddleCenter",
                           "RaycastTarget": false}})",
                       size);
}

// Measured from the centre of a button 60 high, whose edges lie at 30 and -30, the Layout row
// spans -57 to -33 and OwnTxt spans 33 to 57, so both stay clear of its face. OwnTxt starts
// inactive.
std::string BoxButton(std::string_view name, std::string_view color) {
    return Node(name, {At(0, 0, 180, 60), Fill(color), SilentButton},
                {Node("UniformText", {Stretched, Label(24), R"({"$type": "KVN.UI.UniformText"})"}),
                 Node("Layout", {At(0, -45, 100, 24)},
                      {Node("icon", {At(-40, 0, 0, 0), Fill("1, 1, 1, 1")}), Node("txt", {Stretched, Label(16)})}),
                 Node("OwnTxt", {At(0, 45, 180, 24), Label(16)}, {}, false)});
}

std::string MessageBoxLayout() {
    // The group controls neither side of its children, so buttons keep their own 180 by 60: two of
    // them with the gap take 180 + 40 + 180 = 400 of the row's 560.
    const std::string row = R"({"$type": "HorizontalLayoutGroup", "ChildAlignment": "MiddleCenter", "Spacing": 40,
        "ChildControlWidth": false, "ChildControlHeight": false, "ChildForceExpandWidth": false})";
    // The bar is centred at 170 and 60 high, so it spans 140 to 200 and ends at the top edge of
    // the board, which is 400 high.
    const std::string titleBar =
        Node("TitleBar", {At(0, 170, 600, 60), Fill("0.1, 0.14, 0.24, 1")},
             {Node("TxtTitle", {Stretched, Label(28)}),
              Node("BtnClose", {At(270, 0, 36, 36), Fill("0.8, 0.25, 0.2, 1"), SilentButton}),
              Node("BtnDescription", {At(-270, 0, 36, 36), Fill("0.3, 0.6, 0.9, 1"), SilentButton}, {}, false)});
    const std::string content =
        Node("Content", {Stretched},
             {Node("TxtInfo", {At(0, 70, 540, 110), Label(22)}),
              Node("Countdown", {At(0, 0, 200, 30)}, {Node("time", {Stretched, Label(18)})}, false),
              Node("Toggle", {At(0, -45, 260, 32), Label(18)},
                   {Node("CheckBox", {At(-140, 0, 26, 26), Fill("1, 1, 1, 1"), R"({"$type": "Toggle"})"})}),
              Node("ButtonGroup", {At(0, -135, 560, 60), row},
                   {BoxButton("BtnBlueM1", "0.2, 0.4, 0.8, 1"), BoxButton("BtnGreenM1", "0.2, 0.6, 0.2, 1"),
                    BoxButton("BtnGreenM2", "0.2, 0.6, 0.2, 1"), BoxButton("BtnGreenM3", "0.2, 0.6, 0.2, 1"),
                    BoxButton("BtnRedM1", "0.8, 0.2, 0.2, 1"), BoxButton("BtnGoldM1", "0.8, 0.6, 0.2, 1"),
                    BoxButton("BtnGoldM2", "0.8, 0.6, 0.2, 1")})});
    return Node("Ui_MessageBox", {Stretched, Screen},
                {Node("CentreOther", {Stretched},
                      {Node("Board", {At(0, 0, 600, 400), Fill("0.2, 0.24, 0.4, 1")}, {titleBar, content})})});
}

// The component refers to its two pictures by the relative paths ./Picture and ./Mask, so the
// names of the children below must change together with those paths.
std::string BackgroundLayout() {
    return Node("CommonBluredBackground",
                {Stretched, Screen,
                 R"({"$type": "KVN.UI.UICommonBluredBackground", "m_ImageBluredBackground": "./Picture",
                     "m_ImageMask": "./Mask"})",
                 R"({"$type": "KVN.EventTriggerListener"})"},
                {Node("Picture", {Stretched, R"({"$type": "RawImage", "Enabled": false})"}),
                 Node("Mask", {Stretched, R"({"$type": "Image", "Color": [0, 0, 0, 0.2], "Enabled": false})"})});
}

} // namespace

// The name may hold folders: "Other/Ui_MessageBox" becomes
// "Assets/Q9/Res/UI/Prefab/Other/Ui_MessageBox.prefab".
std::string LayoutPath(const std::string& name) {
    return "Assets/Q9/Res/UI/Prefab/" + name + ".prefab";
}

std::string PanelLayout() {
    return Node("Panel", {Stretched, Screen},
                {Node("Board", {At(0, 0, 400, 300), Fill("1, 1, 1, 1")},
                      {Node("Ok", {At(0, -100, 120, 50), Fill("0, 0, 1, 1"), SilentButton})})});
}

void InitWindows(AssetFiles files) {
    using KVN::Settings::SerializedUtils;
    KVN::UI::RegisterTypes();
    files.emplace(LayoutPath("Misc/CommonBluredBackground"), BackgroundLayout());
    files.emplace(LayoutPath("Other/Ui_MessageBox"), MessageBoxLayout());
    files.emplace(SerializedUtils::GetSerializedPath<KVNConfig::GameConfigDef>(),
                  R"({"$type": "KVNConfig.GameConfigDef"})");
    files.emplace(SerializedUtils::GetSerializedPath<KVN::HotUpdateConfig>(), R"({"$type": "KVN.HotUpdateConfig"})");
    // The files are moved away in this call, so whatever is to be packaged must be added above it.
    InitResources(WithTexts({{"LC_MENU_prompt_title", "Notice"},
                             {"LC_MENU_consume_cd_confimation_desc", "Spend {0} gems?"},
                             {"LC_MENU_dont_show_again_desc", "Don't ask again today"},
                             {"LC_MENU_no_longer_remind", "Never ask again"}},
                            "en", std::move(files)));
    KVN::Localization::LocalizationMgr::SetCurrentLanguage("en");
    EngineTest::Spawn<Engine::EventSystem>();
    EngineTest::Spawn<KVN::CoroutineMgr>();
    KVN::UIMgr::Initialize();
    // The manager lives for the run: the windows of an earlier test, whose objects are gone, are not this test's.
    KVN::UI::WndMgr::ForgetAll();
    KVN::UI::WndMgr::Init();
}

} // namespace Testing
