/*
 * Shows one message box at a time from a stored request, and turns its clicks and its countdown
 * into callbacks. ShowMessage overwrites the request and Show lays it out. Clicks go to Press,
 * which reads the request at the time of the click, while OnUpdate steps the countdown every
 * frame. The close button, a hiding button and an elapsed countdown end in Hide. OnCreate must
 * have run before the first Show, because it finds the button root and makes this box the shared
 * instance.
 */
#include "boot/screens/LogoMessage.h"

#include "base/reflect/Class.h"
#include "boot/application/GameApp.h"
#include "boot/screens/Children.h"
#include "config/components/KeyBoundText.h"
#include "config/format/Timestamps.h"
#include "core/scene/GameObjectExtensions.h"
#include "platform/engine/Log.h"
#include "platform/ui/text/Text.h"
#include "ui/helpers/TimeTexts.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/windows/GameCode.h"

#include <array>
#include <utility>

namespace LogoMessage {

using KVN::EventTriggerType;
using KVN::Boot::ChildAt;
using KVN::Boot::ComponentAt;
using KVN::GameObjectExtensions::TrySetActive;
using Object = LogoMessage::Object;

namespace {

constexpr std::string_view CloseButton = "Board/TitleBar/BtnClose";
constexpr std::string_view BlueButton = "BtnBlueM1";
constexpr std::string_view RedButton = "BtnRedM1";
constexpr std::string_view GreenButton = "BtnGreenM1";
constexpr std::string_view GoldButton = "BtnGoldM1";
constexpr std::array<std::string_view, 6> AllButtons{BlueButton, RedButton,    GreenButton,
                                                     GoldButton, "BtnGreenM2", "BtnGoldM2"};

// Values other than Red, Green and Golden fall through to blue, so Default and the pair values are
// accepted here too.
std::string_view OnlyButton(ButtonColorGroup colors) {
    using enum ButtonColorGroup;
    return colors == Red ? RedButton : colors == Green ? GreenButton : colors == Golden ? GoldButton : BlueButton;
}

// The first name is for btn1data and the second for btn2data. A single colour has no case of its
// own and gives blue and red.
std::pair<std::string_view, std::string_view> ButtonPair(ButtonColorGroup colors) {
    using enum ButtonColorGroup;
    switch (colors) {
    case RedGreen:
        return {RedButton, GreenButton};
    case RedGold:
        return {RedButton, GoldButton};
    case RedBlue:
        return {RedButton, BlueButton};
    case GreenGold:
        return {GreenButton, GoldButton};
    case GreenBlue:
        return {GreenButton, BlueButton};
    case GoldBlue:
    case Default:
        return {GoldButton, BlueButton};
    default:
        return {BlueButton, RedButton};
    }
}

// Callers take null as nothing to do, so a missing listener costs a log line and a button that
// does not react. The log leaves the name empty for a null object.
Engine::Ref<KVN::EventTriggerListener> ListenerOf(Object object) {
    const auto listener = ComponentAt<KVN::EventTriggerListener>(object);
    if (!listener) {
        Engine::Log::Error("[LogoMessage] Failed to find EventTriggerListener on " + (object ? object->Name() : "") +
                           ".");
    }
    return listener;
}

// The button is activated before the data is checked. A button without data therefore appears with
// the caption it already had, and gets no click handler here.
void ShowButton(Object button, const LogoMessage::Button& data, KVN::UIEvent::Handler onClick) {
    if (!TrySetActive(button, true) || !data) {
        return;
    }
    if (const auto caption = ComponentAt<KVN::UI::UniformText>(button, "UniformText")) {
        caption->SetText(data->str);
    }
    // Buttons are reused from one request to the next. Clearing the click event first keeps a
    // press from running a handler bound earlier as well as the new one.
    LogoMessage::RemoveListener(EventTriggerType::Click, button);
    LogoMessage::AddListener(EventTriggerType::Click, button, std::move(onClick));
}

} // namespace

void LogoMessage::RegisterType() {
    Reflect::Class<LogoMessage>()
        .Base<Engine::Component>()
        .Field("root", &LogoMessage::root)
        .Field("BluredBG", &LogoMessage::BluredBG)
        .Field("BG", &LogoMessage::BG)
        .Field("title", &LogoMessage::title)
        .Field("content", &LogoMessage::content)
        .Field("countDownRoot", &LogoMessage::countDownRoot);
}

// The newest box wins: an earlier instance is destroyed and the shared reference moves to this
// one. The hooks are installed anew each time because one of them is bound to the instance.
void LogoMessage::OnCreate() {
    if (s_Instance) {
        Engine::Destroy(s_Instance.Get());
    }
    AddListener(EventTriggerType::Click, ChildAt(root, CloseButton), {this, &LogoMessage::OnClickClose});
    m_BtnRoot = ChildAt(root, "Board");
    s_Instance = this;
    InstallHooks();
}

void LogoMessage::OnUpdate() {
    if (m_EnableCountdown) {
        StepCountdown();
    }
}

// Nothing of the former request is run or completed, neither its buttons nor its timeUp. The
// parameters title and content hide the text fields of the same name in here.
void LogoMessage::ShowMessage(EMsgBoxType typ, std::optional<std::string> title, std::string content, Button btn1data,
                              Button btn2data, ButtonColorGroup colorGroup, int64_t endTimeStamp, Action timeUp,
                              std::function<int64_t()> timeGetter) {
    m_MessageData = {.typ = typ,
                     .colorGroup = colorGroup,
                     .title = std::move(title),
                     .content = std::move(content),
                     .btn1data = std::move(btn1data),
                     .btn2data = std::move(btn2data),
                     .endTimeStamp = endTimeStamp,
                     .timeGetter = std::move(timeGetter),
                     .timeUp = std::move(timeUp)};
    Show();
}

// Works from the stored request alone, so calling it again lays out the same request afresh.
void LogoMessage::Show() {
    root->SetActive(true);
    m_BtnRoot->SetActive(true);
    const bool loggedIn = KVN::GameApp::I().IsLogin();
    ShowBackgrounds(loggedIn);
    if (loggedIn) {
        TryEnableCameraZoom(false);
    }

    // An optional without a value compares unequal to the empty text, so the bar, which is the
    // title's parent object, stays on and value_or leaves it blank.
    title->GetTransform()->Parent()->GetSceneObject()->SetActive(m_MessageData.title != "");
    title->SetText(m_MessageData.title.value_or(""));
    content->SetText(m_MessageData.content);
    ShowButtons();

    m_CountDownText = ComponentAt<Engine::Text>(countDownRoot, "time");
    m_EnableCountdown = m_MessageData.endTimeStamp > 0;
    TrySetActive(countDownRoot, m_EnableCountdown);
    // StepCountdown may run timeUp, which is free to destroy this component. After that call only
    // this local reference is used, not the member.
    const Object box = root;
    if (m_EnableCountdown) {
        // Stepping at once fills in the time before the next frame. With an end of 5000 and a
        // clock at 6000, it hides the box and runs timeUp right here.
        StepCountdown();
    }
    // A countdown that was over already has hidden the box again.
    if (box && box->ActiveSelf()) {
        onLogoMessageShow.Raise(true);
    }
}

void LogoMessage::ShowBackgrounds(bool show) {
    TrySetActive(BG, show);
    TrySetActive(BluredBG, show);
}

void LogoMessage::ShowButtons() {
    // Must come before the two button references are reset below, since they still name the
    // buttons of the former request.
    UnbindButtons();
    const Object group = ChildAt(root, "Board/Content/ButtonGroup");
    for (const std::string_view name : AllButtons) {
        TrySetActive(ChildAt(group, name), false);
    }
    using enum EMsgBoxType;
    const EMsgBoxType type = m_MessageData.typ;
    // Relies on the numeric order of the enum: 0, 1, 2 and 10 lie below one_nc, which is 11, and
    // show the close button; 11 and 12 hide it.
    TrySetActive(ChildAt(root, CloseButton), type < one_nc);

    m_BtnOne = m_BtnTwo = nullptr;
    if (type == one || type == one_nc) {
        m_BtnOne = ChildAt(group, OnlyButton(m_MessageData.colorGroup));
    } else if (type == two || type == two_nc) {
        // For example, two_nc with GreenBlue puts btn1data on BtnGreenM1 and btn2data on
        // BtnBlueM1.
        const auto [first, second] = ButtonPair(m_MessageData.colorGroup);
        m_BtnOne = ChildAt(group, first);
        m_BtnTwo = ChildAt(group, second);
    }
    ShowButton(m_BtnOne, m_MessageData.btn1data, {this, &LogoMessage::OnClickBtn1});
    ShowButton(m_BtnTwo, m_MessageData.btn2data, {this, &LogoMessage::OnClickBtn2});
}

void LogoMessage::UnbindButtons() {
    for (const Object& button : {m_BtnOne, m_BtnTwo}) {
        if (button) {
            RemoveListener(EventTriggerType::Click, button);
        }
    }
}

// By value: the action may well show another box.
void LogoMessage::Press(Button button) {
    if (!button) {
        return;
    }
    // Hiding comes first so that func can show another box; hiding afterwards would close that new
    // one. With shouldHide off, the box and its countdown carry on.
    if (button->shouldHide) {
        Hide();
    }
    if (button->func) {
        button->func(button->param);
    }
}

void LogoMessage::StepCountdown() {
    const int64_t now = m_MessageData.timeGetter ? m_MessageData.timeGetter() : KVN::Common::GetUtcTimestamp();
    // An end of 10000 with a clock at 7000 formats the remaining 3000 milliseconds. At exactly
    // 10000 the countdown is over.
    if (now < m_MessageData.endTimeStamp) {
        if (m_CountDownText) {
            m_CountDownText->SetText(KVN::UI::UIHelper::GetFormatTime(m_MessageData.endTimeStamp - now));
        }
        return;
    }
    // Copied because timeUp may call ShowMessage, which overwrites the request and would destroy
    // the function while it runs. Hide also clears the countdown flag before the call, so later
    // frames do not fire it again.
    const Action timeUp = m_MessageData.timeUp;
    Hide();
    if (timeUp) {
        timeUp();
    }
}

// Runs no button action and completes no task, and it leaves the stored request in place. The
// event is raised even if the box was hidden already.
void LogoMessage::Hide() {
    UnbindButtons();
    root->SetActive(false);
    if (KVN::GameApp::I().IsLogin()) {
        ShowBackgrounds(false);
        TryEnableCameraZoom(true);
    }
    m_EnableCountdown = false;
    onLogoMessageShow.Raise(false);
}

void LogoMessage::TryEnableCameraZoom(bool canZoom) {
    KVN::UI::GameCode::EnableMapZoom(canZoom);
}

void LogoMessage::ReLogin() {
    KVN::GameApp::I().Restart();
}

void LogoMessage::AddListener(EventTriggerType eventType, Object object, KVN::UIEvent::Handler handler) {
    if (const auto listener = ListenerOf(object)) {
        listener->AddListener(eventType, std::move(handler));
    }
}

void LogoMessage::RemoveListener(EventTriggerType eventType, Object object) {
    if (const auto listener = ListenerOf(object)) {
        listener->RemoveListener(eventType);
    }
}

} // namespace LogoMessage
