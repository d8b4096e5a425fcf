/*
 * Shows the chat by polling: Update compares the chat's state and lines with the copies taken by
 * the last Refresh and redraws when either differs. The send button and the field's submit event
 * both end in SendTyped.
 */
#include "ChatWindow.h"

#include "WorldChat.h"
#include "base/text/Strings.h"
#include "config/localization/LocalizationMgr.h"
#include "ui/widgets/input/KVNInputField.h"

#include <algorithm>

namespace Sample {

using KVN::Localization::LocalizationMgr;

void ChatWindow::OnLoad() {
    AddListener(KVN::EventTriggerType::Click, "Board/Send", {this, &ChatWindow::OnSendClick});
    AddListener(KVN::EventTriggerType::Click, "Back", {this, &ChatWindow::OnBackClick});
    if (const auto field = GetComponent<KVN::UI::KVNInputField>("Board/Field")) {
        field->Submitted.Add([this](const std::string&) { SendTyped(); });
    }
    Refresh();
    SetUpdateEnable(true);
}

void ChatWindow::OnDestroyed() {
    SetUpdateEnable(false);
}

WorldChat& ChatWindow::Chat() const {
    // The init data must be a ChatData, or the cast throws std::bad_cast.
    return *dynamic_cast<const ChatData&>(*InitData()).Chat;
}

void ChatWindow::Refresh() {
    m_ShownState = Chat().State();
    m_ShownLines = Chat().Lines();
    SetText("Board/Title", LocalizationMgr::Get("LC_SAMPLE_chat_world"));
    // Spaces become underscores to form the key: a state "a b" looks up "LC_SAMPLE_chat_a_b".
    SetText("Board/State", LocalizationMgr::Get("LC_SAMPLE_chat_" + Base::Replace(m_ShownState, " ", "_")));
    // The newest line at the bottom, as chats read.
    const size_t first = Lines - std::min<size_t>(m_ShownLines.size(), Lines);
    for (size_t i = 0; i < static_cast<size_t>(Lines); ++i) {
        SetText("Board/Lines/" + std::to_string(i), i < first ? std::string() : m_ShownLines[i - first]);
    }
}

void ChatWindow::Update(float /*deltaTime*/) {
    if (Chat().State() != m_ShownState || Chat().Lines() != m_ShownLines) {
        Refresh();
    }
}

bool ChatWindow::SendTyped() {
    const auto field = GetComponent<KVN::UI::KVNInputField>("Board/Field");
    // Send comes last, so it gets only non-empty text, and a refusal returns before the field is
    // cleared.
    if (!field || field->GetText().empty() || !Chat().Send(field->GetText())) {
        return false;
    }
    field->SetText("");
    return true;
}

void ChatWindow::OnSendClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    SendTyped();
}

void ChatWindow::OnBackClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    OnReturn();
}

} // namespace Sample
