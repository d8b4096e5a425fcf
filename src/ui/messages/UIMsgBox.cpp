/*
 * Decides whether a message box is needed, then shows it or acts as if the player had confirmed.
 * The Push functions build or take a request, check its reminder and hand it to ShowOrSkip. The
 * window copies the request into m_Data, and Fill lays it out on a layout that is used again,
 * recording in m_Undo how to put back what it changes. A click hides the box, runs the button's
 * function and then stores the reminder choice. Since that function may open the next box in the
 * same window, the handlers work on local copies.
 */
#include "ui/messages/UIMsgBox.h"

#include "app/config/GameConfig.h"
#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "config/localization/LocalizationMgr.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/ui/controls/Toggle.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/text/Text.h"
#include "ui/components/ButtonScale.h"
#include "ui/helpers/UIHelper.h"
#include "ui/messages/LDayRemainCheck.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/windows/WndMgr.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace KVN::UI {

using Localization::LocalizationMgr;
using Logic::LDayRemainCheck;

namespace {

using Request = std::shared_ptr<UIMsgBoxData>;
using Colors = ButtonColorGroup;

constexpr std::string_view BlueM1 = "BtnBlueM1";
constexpr std::string_view GreenM1 = "BtnGreenM1";
constexpr std::string_view GreenM2 = "BtnGreenM2";
constexpr std::string_view GreenM3 = "BtnGreenM3";
constexpr std::string_view RedM1 = "BtnRedM1";
constexpr std::string_view GoldM1 = "BtnGoldM1";
constexpr std::string_view GoldM2 = "BtnGoldM2";
constexpr std::array AllButtons{BlueM1, GreenM1, GreenM2, GreenM3, RedM1, GoldM1, GoldM2};

/// The layout's buttons for a box of one button, and for a box of two.
struct ButtonChoice {
    Colors Group;
    std::string_view Only = BlueM1;
    std::string_view First = BlueM1;
    std::string_view Second = RedM1;
};

// A row with one name sets the button of a one-button box and leaves the pair at BlueM1 and RedM1.
// A row with three gives the single button and then the pair: RedGreen is BlueM1 alone, or RedM1
// and GreenM1.
constexpr auto ButtonChoices = std::to_array<ButtonChoice>({
    {Colors::Red, RedM1},
    {Colors::Green, GreenM1},
    {Colors::Golden, GoldM1},
    {Colors::GoldM2, GoldM2},
    {Colors::GreenM2, GreenM2},
    {Colors::RedGreen, BlueM1, RedM1, GreenM1},
    {Colors::RedGold, BlueM1, RedM1, GoldM1},
    {Colors::RedBlue, BlueM1, RedM1, BlueM1},
    {Colors::GreenGold, BlueM1, GreenM1, GoldM1},
    {Colors::GreenBlue, BlueM1, GreenM1, BlueM1},
    {Colors::GoldBlue, BlueM1, GoldM1, BlueM1},
    {Colors::BlueGold, BlueM1, BlueM1, GoldM1},
    {Colors::RedGreenM2, BlueM1, RedM1, GreenM2},
    {Colors::RedGoldM2, BlueM1, RedM1, GoldM2},
    {Colors::GoldM2GreenM2, BlueM1, GoldM2, GreenM2},
    {Colors::GoldGreen, BlueM1, GoldM1, GreenM1},
    {Colors::BlueGreen, BlueM1, BlueM1, GreenM1},
    {Colors::GreenRed, BlueM1, GreenM1, RedM1},
    {Colors::BlueGreenM2, BlueM1, BlueM1, GreenM2},
    {Colors::BlueGreenM3, BlueM1, BlueM1, GreenM3},
    {Colors::Default, BlueM1, GoldM1, BlueM1},
});

ButtonChoice ChoiceFor(Colors group) {
    const auto found = std::ranges::find(ButtonChoices, group, &ButtonChoice::Group);
    // A group without a row, such as BlueRed, gets the defaults of ButtonChoice: BlueM1 alone, or
    // BlueM1 with RedM1.
    return found == ButtonChoices.end() ? ButtonChoice{group} : *found;
}

bool HasOneButton(MsgBoxType type) {
    return type == MsgBoxType::OneButton || type == MsgBoxType::OneButtonWithoutClose;
}

bool HasTwoButtons(MsgBoxType type) {
    return type == MsgBoxType::TwoButton || type == MsgBoxType::TwoButtonWithoutClose;
}

/// The gem confirmations that are silenced for this session.
std::unordered_set<std::string>& SilencedKeys() {
    static Base::Immortal<std::unordered_set<std::string>> s_Keys;
    return *s_Keys;
}

void Run(const UIMsgBox::Button& button) {
    if (button && button->func) {
        button->func(button->param);
    }
}

void ShowOrSkip(const Request& request, bool show) {
    if (show) {
        WndMgr::Show<UIMsgBox>(request);
    } else {
        // A skipped box counts as confirmed, so the caller's action still happens. The confirming
        // button is the only one, or the second of a pair; the first button of a pair is not run
        // here.
        Run(HasOneButton(request->typ) ? request->btn1data : request->btn2data);
    }
}

/// False when the reminder is of neither lasting kind.
bool StoreLastingReminder(const UIMsgBoxData& request, bool silenced) {
    // The daily kind wins when both flags are set. An unticked box is stored too, which lifts an
    // earlier silence.
    if (request.everyday) {
        LDayRemainCheck::SetRemindKey(request.remainKey, silenced);
    } else if (request.once) {
        LDayRemainCheck::SetOnceRemainKey(request.remainKey, silenced);
    }
    return request.everyday || request.once;
}

std::string ReminderText(const UIMsgBoxData& request) {
    if (request.remainKey.empty() || !(request.everyday || request.once)) {
        return {};
    }
    return LocalizationMgr::Get(request.everyday ? "LC_MENU_dont_show_again_desc" : "LC_MENU_no_longer_remind");
}

Request MakeRequest(MsgBoxType typ, std::string title, std::string content, UIMsgBox::Button btn1data,
                    UIMsgBox::Button btn2data, Colors colorGroup, std::string remainKey, EPopPanelType panelType) {
    auto request = std::make_shared<UIMsgBoxData>();
    request->typ = typ;
    request->title = std::move(title);
    request->content = std::move(content);
    request->btn1data = std::move(btn1data);
    request->btn2data = std::move(btn2data);
    request->colorGroup = colorGroup;
    request->remainKey = std::move(remainKey);
    request->panelType = panelType;
    return request;
}

void ExchangePlaces(Engine::Transform& a, Engine::Transform& b) {
    // The place is kept first, because moving `a` may already shift `b` and change what either
    // index reads.
    const int placeOfA = a.SiblingIndex();
    a.SetSiblingIndex(b.SiblingIndex());
    b.SetSiblingIndex(placeOfA);
}

} // namespace

void UIMsgBox::RegisterType() {
    Reflect::Class<UIMsgBox>().Base<UIBase>();
}

void UIMsgBox::Init() {
    SilencedKeys().clear();
}

void UIMsgBox::DeInit() {
    SilencedKeys().clear();
}

void UIMsgBox::Push(MsgBoxType typ, std::string title, std::string content, Button btn1data, Button btn2data,
                    ButtonColorGroup colorGroup, std::string remainKey, int64_t needVm, bool everyday,
                    std::string_view extraKey, std::function<std::string(float)> countDownFunc, EPopPanelType panelType,
                    int32_t contentFontSize) {
    const Request request = MakeRequest(typ, std::move(title), std::move(content), std::move(btn1data),
                                        std::move(btn2data), colorGroup, std::move(remainKey), panelType);
    request->everyday = everyday;
    request->contentFontSize = contentFontSize;
    // Other keys use the daily check and may carry a countdown. The gem confirmation gets a fixed
    // title, a default text with the amount when none was given, and no countdown.
    if (request->remainKey != TypeGold) {
        request->countDownFunc = std::move(countDownFunc);
        ShowOrSkip(request, LDayRemainCheck::CheckShowByRemainKey(request->remainKey));
        return;
    }
    request->title = LocalizationMgr::Get("LC_MENU_prompt_title");
    if (request->content.empty()) {
        request->content = LocalizationMgr::Format("LC_MENU_consume_cd_confimation_desc", needVm);
    }
    // Added after the comparison with TypeGold, so that confirmations with different extra keys
    // are silenced apart from each other.
    request->remainKey += extraKey;
    PushVMMsg(request, needVm);
}

void UIMsgBox::PushVMMsg(Request data, int64_t needVM) {
    if (!data) {
        return;
    }
    const bool reminds = data->everyday ? LDayRemainCheck::CheckShowByRemainKey(data->remainKey)
                                        : !SilencedKeys().contains(data->remainKey);
    // Small sums are not worth a question: with a minimum of 50, a cost of 49 runs the confirming
    // action at once, whatever the reminder says.
    ShowOrSkip(data, reminds && needVM >= KVNConfig::GameConfig::GemConsumeConfirmMinCnt());
}

void UIMsgBox::PushMsgWithOnceReminder(Request data) {
    if (data) {
        // An empty key runs the confirming action without a box. The request should have `once`
        // set and `everyday` not set, because the click handlers choose by these flags where to
        // store the tick, and this check reads only the lasting store.
        ShowOrSkip(data, !data->remainKey.empty() && LDayRemainCheck::CheckShowByOnceRemainKey(data->remainKey));
    }
}

void UIMsgBox::PushMsgWithEveryReminder(MsgBoxType typ, std::string title, std::string content, Button btn1data,
                                        Button btn2data, ButtonColorGroup colorGroup, std::string remainKey,
                                        EPopPanelType panelType) {
    const Request request = MakeRequest(typ, std::move(title), std::move(content), std::move(btn1data),
                                        std::move(btn2data), colorGroup, std::move(remainKey), panelType);
    request->everyday = true;
    ShowOrSkip(request, LDayRemainCheck::CheckShowByRemainKey(request->remainKey));
}

void UIMsgBox::Pop() {
    WndMgr::Hide<UIMsgBox>();
}

void UIMsgBox::OnInit() {
    // Data of another type gives null, and Fill then leaves the layout as it was designed.
    m_Data = std::dynamic_pointer_cast<UIMsgBoxData>(InitData());
    if (m_Data) {
        SetPopPanelType(m_Data->panelType);
    }
}

void UIMsgBox::OnLoad() {
    Fill();
    Show();
}

void UIMsgBox::ReShow() {
    m_Data = std::dynamic_pointer_cast<UIMsgBoxData>(InitData());
    // Before the layout is loaded only the request is replaced; OnLoad fills the box with it
    // later.
    if (IsLoaded()) {
        Fill();
    }
}

void UIMsgBox::OnDestroyed() {
    FrameUpdateRegistry::UnregisterPerSecondUpdate(this);
    // The entries are dropped without being run, as there is no next request to restore the layout
    // for. This also releases the objects they hold.
    m_Undo.clear();
}

void UIMsgBox::Fill() {
    // Stops the countdown of the request before, which would otherwise go on calling into the new
    // one.
    FrameUpdateRegistry::UnregisterPerSecondUpdate(this);
    // Undone from last to first, because one object may be changed twice. A button that was on is
    // switched off and then on, which records "on" and then "off"; only the reverse order ends
    // with "on".
    for (; !m_Undo.empty(); m_Undo.pop_back()) {
        m_Undo.back()();
    }
    m_Btn1 = m_Btn2 = nullptr;
    if (!m_Data) {
        return;
    }
    const Object root = GetChild("CentreOther");
    CheckAndSetToggleVisible(root);
    SetTitleAndContent(root);
    SetButtons(root);
    if (m_Data->infoFunc) {
        const Object info = UIHelper::GetChild(root, "Board/TitleBar/BtnDescription");
        Switch(info, true);
        Listen(info, {this, &UIMsgBox::OnClickInfo});
    }
    // Last, because the countdown may close the box at once.
    if (m_Data->countDownFunc) {
        SetCountdown();
    }
}

void UIMsgBox::CheckAndSetToggleVisible(Object root) {
    const Object row = UIHelper::GetChild(root, "Board/Content/Toggle");
    // A reminder for this session has no text here, yet its row is shown, since the row depends on
    // the key alone.
    Write(row, {}, ReminderText(*m_Data));
    Switch(row, !m_Data->remainKey.empty());
    m_Tip = false;
    if (const auto toggle = UIHelper::GetComponent<Engine::Toggle>(row, "CheckBox")) {
        toggle->ValueChanged.AddOnce({this, &UIMsgBox::OnToggleChanged});
        // Without a notification, so that the reset does not reach OnToggleChanged as if the
        // player had clicked.
        toggle->SetIsOnWithoutNotify(false);
    }
}

void UIMsgBox::SetTitleAndContent(Object root) {
    Write(root, "Board/TitleBar/TxtTitle", m_Data->title);
    const auto content = Write(root, "Board/Content/TxtInfo", m_Data->content);
    if (content && m_Data->contentFontSize > 0) {
        // The size is read before it is changed. A request with a size of 0 keeps the one from the
        // layout.
        m_Undo.emplace_back([content, size = content->FontSize()] { content->SetFontSize(size); });
        content->SetFontSize(m_Data->contentFontSize);
    }
}

void UIMsgBox::SetButtons(Object root) {
    const Object buttons = UIHelper::GetChild(root, "Board/Content/ButtonGroup");
    for (const std::string_view name : AllButtons) {
        // Each button goes off first, so that just those chosen below are visible, whatever the
        // layout had switched on.
        Switch(UIHelper::GetChild(buttons, name), false);
    }
    const Object close = UIHelper::GetChild(root, "Board/TitleBar/BtnClose");
    // Relies on the order of MsgBoxType: OneButtonWithoutClose and the values after it have no
    // close button.
    Switch(close, m_Data->typ < MsgBoxType::OneButtonWithoutClose);
    if (close && close->ActiveSelf()) {
        Listen(close, {this, &UIMsgBox::OnClickClose});
    }

    const Colors group = m_Data->colorGroup;
    const ButtonChoice choice = ChoiceFor(group);
    if (HasOneButton(m_Data->typ)) {
        m_Btn1 = UIHelper::GetChild(buttons, choice.Only);
    } else if (HasTwoButtons(m_Data->typ)) {
        m_Btn1 = UIHelper::GetChild(buttons, choice.First);
        m_Btn2 = UIHelper::GetChild(buttons, choice.Second);
    }
    Switch(m_Btn1, true);
    Switch(m_Btn2, true);
    if (group == Colors::BlueRed && m_Btn1 && m_Btn2) {
        ExchangePlaces(*m_Btn1->GetTransform(), *m_Btn2->GetTransform());
    }

    // A chosen button without a parameter stays visible, but gets no label and no click handler.
    if (const Button& param = m_Data->btn1data; m_Btn1 && param) {
        SetButton(m_Btn1, *param, {this, &UIMsgBox::OnClickBtn1}, 0);
        if (group == Colors::GoldM2 || group == Colors::GreenM2 || group == Colors::GoldM2GreenM2) {
            Decorate(m_Btn1, *param);
        }
    }
    if (const Button& param = m_Data->btn2data; m_Btn2 && param) {
        SetButton(m_Btn2, *param, {this, &UIMsgBox::OnClickBtn2}, 1);
        if (choice.Second == GreenM2) {
            Decorate(m_Btn2, *param);
            // Without a path the icon is hidden, as Decorate would leave the layout's own picture
            // in it. The first button has no such step.
            Switch(UIHelper::GetChild(m_Btn2, "Layout/icon"), !param->iconDisplayPath.empty());
        } else if (group == Colors::BlueGreenM3) {
            ShowTopText(m_Btn2, *param);
        }
    }
}

void UIMsgBox::SetButton(Object button, const MsgBoxBtnParam& param, UIEvent::Handler onClick, int siblingIndex) {
    // Label, interactable state and order are changed without an undo entry. They last until a
    // later request that uses this button sets them again.
    UIHelper::SetButtonUniformText(button, param.str);
    if (const auto control = button->GetComponent<ButtonScale>()) {
        control->SetInteractable(param.enable);
    }
    Listen(button, std::move(onClick));
    button->GetTransform()->SetSiblingIndex(siblingIndex);
}

void UIMsgBox::Decorate(Object button, const MsgBoxBtnParam& param) {
    const auto icon = UIHelper::GetComponent<Engine::Image>(button, "Layout/icon");
    if (icon && !param.iconDisplayPath.empty()) {
        // The layout's sprite is kept before the load is asked for, so that the next request does
        // not inherit this icon.
        m_Undo.emplace_back([icon, sprite = icon->GetSprite()] { icon->SetSprite(sprite); });
        UIHelper::SetImage(icon, param.iconDisplayPath, this);
    }
    Write(button, "Layout/txt", param.btnDesc);
    ShowTopText(button, param);
}

void UIMsgBox::ShowTopText(Object button, const MsgBoxBtnParam& param) {
    Switch(UIHelper::GetChild(button, "OwnTxt"), true);
    Write(button, "OwnTxt", param.btnTopDesc);
}

void UIMsgBox::SetCountdown() {
    const Object line = GetChild("CentreOther/Board/Content/Countdown");
    Switch(line, true);
    m_CountDownText = UIHelper::GetComponent<Engine::Text>(line, "time");
    // Registered before the first call, because the countdown may close the box in that call.
    // Registering afterwards would leave an update running for a closed box. The call with 0 fills
    // the line now and not a second later.
    FrameUpdateRegistry::RegisterPerSecondUpdate(this, {this, &UIMsgBox::UpdatePerSecond});
    UpdatePerSecond(0);
}

void UIMsgBox::Switch(Object object, bool active) {
    if (object) {
        // The state is read when the entry is made, before the change. The entry also holds a
        // reference to the object.
        m_Undo.emplace_back([object, was = object->ActiveSelf()] { UIHelper::TryActiveObj(object, was); });
        object->SetActive(active);
    }
}

Engine::Ref<Engine::Text> UIMsgBox::Write(Object parent, std::string_view path, std::string content) {
    const auto text = UIHelper::GetComponent<Engine::Text>(parent, path);
    if (text) {
        m_Undo.emplace_back([text, was = text->GetText()] { text->SetText(was); });
        text->SetText(std::move(content));
    }
    return text;
}

void UIMsgBox::Listen(Object object, UIEvent::Handler onClick) {
    if (!object) {
        return;
    }
    // A button adds its listener when it is first active, which a box that is still hidden has not been.
    const auto listener = object->GetOrAddComponent<EventTriggerListener>();
    // The handler is copied into the entry before the next line moves it away. Without the
    // removal, a box filled twice would run its handler twice for one click.
    m_Undo.emplace_back([listener, onClick] { listener->onClick().Remove(onClick); });
    listener->onClick().Add(std::move(onClick));
}

void UIMsgBox::UpdatePerSecond(float dt) {
    // The copy keeps the function alive while it runs, as it may close the box or bring in a new
    // request that replaces m_Data.
    const Request request = m_Data;
    std::string line = request->countDownFunc(dt);
    if (m_CountDownText) {
        m_CountDownText->SetText(std::move(line));
    }
}

void UIMsgBox::OnClickBtn1(Object, Engine::PointerEventData&) {
    const Request request = m_Data;
    // Read before the box is hidden and the action runs, since a new request would reset the tick
    // in Fill.
    const bool silenced = m_Tip;
    // Hidden before the action, so that a box which the action opens is not closed by this call.
    CallHideFunc();
    Run(request->btn1data);
    // In a box of two buttons the first one stores nothing, so a tick counts only together with
    // the second.
    if (HasOneButton(request->typ) && !request->remainKey.empty()) {
        StoreLastingReminder(*request, silenced);
    }
}

void UIMsgBox::OnClickBtn2(Object, Engine::PointerEventData&) {
    const Request request = m_Data;
    const bool silenced = m_Tip;
    CallHideFunc();
    Run(request->btn2data);
    // What has neither lasting flag goes into the set for this session, where an unticked box
    // removes the key again.
    if (request->remainKey.empty() || StoreLastingReminder(*request, silenced)) {
        return;
    }
    if (silenced) {
        SilencedKeys().insert(request->remainKey);
    } else {
        SilencedKeys().erase(request->remainKey);
    }
}

void UIMsgBox::OnClickInfo(Object, Engine::PointerEventData&) {
    // Keeps the function alive in case it replaces the request.
    const Request request = m_Data;
    request->infoFunc();
}

void UIMsgBox::CallHideFunc() {
    FrameUpdateRegistry::UnregisterPerSecondUpdate(this);
    for (const Object& button : {m_Btn1, m_Btn2}) {
        if (const auto listener = UIHelper::GetComponent<EventTriggerListener>(button)) {
            // Takes the click handlers off at once, so that a second click while the box is
            // closing cannot run the action twice.
            listener->RemoveListener(EventTriggerType::Click);
        }
    }
    WndMgr::Hide(*this);
}

} // namespace KVN::UI
