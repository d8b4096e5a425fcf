#pragma once

#include "base/async/Task.h"
#include "ui/windows/UIBase.h"

#include <memory>
#include <string>

namespace Sample {

class MailBox;
class Shop;
class WorldChat;

struct HomeData : KVN::UI::UIData {
    std::string CharacterName;
    std::string ServerReply;
    std::shared_ptr<WorldChat> Chat;
    std::shared_ptr<Sample::Shop> Shop;
    std::shared_ptr<MailBox> Mail;
};

/// Greets the player's character and shows a table row and the server's reply, lets the player choose a language, and
/// opens the widget tour, the city, the world chat, the shop and the mail box, and in debug runs the developer tools.
class HomeWindow : public KVN::UI::UIBase {
public:
    [[nodiscard]] KVN::UI::EPopPanelType PopPanelType() const override { return KVN::UI::EPopPanelType::FullScreen; }
    void Refresh() override;

protected:
    [[nodiscard]] std::string assetPath() const override { return "Home"; }
    [[nodiscard]] bool SyncLoad() const override { return true; }
    void OnLoad() override;

private:
    /// Shows the table's first building; false while the table cannot be read.
    bool FillRow();
    static Base::Task<> FillRowOnceRefetched(std::shared_ptr<HomeWindow> self);
    void OnLanguageClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnWidgetsClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnCityClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnChatClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnDevClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnShopClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnMailClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
};

} // namespace Sample
