#include "DevWindow.h"

#include "base/text/Format.h"
#include "boot/application/AppInfos.h"
#include "core/log/D.h"
#include "devtools/menu/DevelopTools.h"
#include "devtools/remote/EvaluationService.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Time.h"
#include "platform/ui/text/Text.h"

#include <algorithm>

namespace Sample {
namespace {

using Vexar::EvaluationService;

/// What fits on half a row of the window.
constexpr size_t ShownLength = 28;

const Engine::Color AnswerColor{0.93f, 0.76f, 0.4f, 1};
const Engine::Color FailedColor{0.93f, 0.42f, 0.38f, 1};

/// Cut between two characters, never inside one.
std::string Shortened(const std::string& text) {
    if (text.size() <= ShownLength) {
        return text;
    }
    size_t end = ShownLength - 3;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end) + "...";
}

/// As kvn-eval prints a binary answer.
std::string AnswerText(const Vexar::Reply& answer) {
    if (answer.HasError) {
        return "error: " + answer.Message;
    }
    return answer.WithReturn ? "= " + answer.Text : "(no value)";
}

std::string ServiceText() {
    const auto service = EvaluationService::Instance();
    if (!service) {
        return "The evaluation service is not running.";
    }
    if (!service->Listening()) {
        return "The evaluation service cannot listen.";
    }
    if (!EvaluationService::Initialized()) {
        return Base::Format("Port {0} listens, but the service could not start.", service->Port());
    }
    return Base::Format("The evaluation service listens on port {0}.", service->Port());
}

} // namespace

bool IsDebugRun() {
    // A debug link, or the studio's network answering, marks the device as on that network; the link "remote-debug"
    // starts the evaluation service alone.
    return KVN::AppInfos::IsDebug || KVN::AppInfos::IsIntranet() || EvaluationService::Instance();
}

void DevWindow::OnLoad() {
    AddListener(KVN::EventTriggerType::Click, "Board/Menu", {this, &DevWindow::OnMenuClick});
    AddListener(KVN::EventTriggerType::Click, "Back", {this, &DevWindow::OnBackClick});
    Refresh();
    SetUpdateEnable(true);
    Engine::FrameLoop::On(Engine::Phase::EndOfFrame).Add({this, &DevWindow::OnEndOfFrame});
}

void DevWindow::OnDestroyed() {
    SetUpdateEnable(false);
    Engine::FrameLoop::On(Engine::Phase::EndOfFrame).Remove({this, &DevWindow::OnEndOfFrame});
}

void DevWindow::OnEndOfFrame() {
    // Loaded within a frame, it is drawn in that frame's render, unless the frame draws nothing.
    if (Engine::Time::WillRenderThisFrame()) {
        Engine::FrameLoop::On(Engine::Phase::EndOfFrame).Remove({this, &DevWindow::OnEndOfFrame});
        KVN::D::Log("[Sample] Dev: shown");
    }
}

void DevWindow::Refresh() {
    if (const std::string service = ServiceText(); service != m_ShownService) {
        m_ShownService = service;
        KVN::D::Log("[Sample] Dev: {0}", service);
    }
    SetText("Board/Service", m_ShownService);
    // The newest at the bottom.
    const auto& recent = EvaluationService::Recent();
    const size_t first = recent.size() - std::min(recent.size(), static_cast<size_t>(Lines));
    for (size_t i = 0; i < static_cast<size_t>(Lines); ++i) {
        const std::string row = "Board/Lines/" + std::to_string(i);
        const auto* shown = first + i < recent.size() ? &recent[first + i] : nullptr;
        SetText(row + "/Expression", shown ? Shortened(shown->Expression) : std::string());
        SetText(row + "/Answer", shown ? Shortened(AnswerText(shown->Answer)) : std::string());
        if (const auto answer = GetComponent<Engine::Text>(row + "/Answer")) {
            answer->SetColor(shown && shown->Answer.HasError ? FailedColor : AnswerColor);
        }
    }
    m_ShownNumber = recent.empty() ? 0 : recent.back().Number;
    // Only where the boot has placed the menu.
    ShowChild("Board/Menu", KVN::AppInfos::IsDebug);
}

void DevWindow::Update(float /*deltaTime*/) {
    const auto& recent = EvaluationService::Recent();
    if ((recent.empty() ? 0 : recent.back().Number) != m_ShownNumber || ServiceText() != m_ShownService) {
        Refresh();
    }
}

void DevWindow::OnMenuClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    // The menu draws over every window; the tester closes it with its frame-rate button.
    KVN::DevelopTools::ShowMenu(true);
    OnReturn();
}

void DevWindow::OnBackClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    OnReturn();
}

} // namespace Sample
