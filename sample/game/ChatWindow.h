#pragma once

#include "ui/windows/UIBase.h"

#include <memory>
#include <string>
#include <vector>

namespace Sample {

class WorldChat;

struct ChatData : KVN::UI::UIData {
    std::shared_ptr<WorldChat> Chat;
};

/// The world room: its last messages, the chat's connection and a field to send one. It follows the chat as it
/// changes, and holds nothing of its own.
class ChatWindow : public KVN::UI::UIBase {
public:
    /// As many lines as the room keeps.
    static constexpr int Lines = 10;

    [[nodiscard]] KVN::UI::EPopPanelType PopPanelType() const override { return KVN::UI::EPopPanelType::FullScreen; }
    void Refresh() override;
    /// Sends the field's text and empties the field; false, with the text kept, while the chat is not connected.
    bool SendTyped();

protected:
    [[nodiscard]] std::string assetPath() const override { return "Chat"; }
    [[nodiscard]] bool SyncLoad() const override { return true; }
    void OnLoad() override;
    void OnDestroyed() override;
    void Update(float deltaTime) override;

private:
    [[nodiscard]] WorldChat& Chat() const;
    void OnSendClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnBackClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);

    std::string m_ShownState;
    std::vector<std::string> m_ShownLines;
};

} // namespace Sample
