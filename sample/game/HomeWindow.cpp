/*
 * Fills the home window from the HomeData it was shown with and opens the other windows from its
 * buttons. Refresh writes all the texts, both on load and after a change of language, so whatever
 * depends on the language belongs there. The one row taken from the building table can fail to
 * load; it is then filled later by a coroutine that waits for the table's bundle. The chat, shop
 * and mail windows are handed the service held in HomeData, while the others open without data.
 */
#include "HomeWindow.h"

#include "BuildingCfg.h"
#include "ChatWindow.h"
#include "CityWindow.h"
#include "DevWindow.h"
#include "MailWindow.h"
#include "ShopWindow.h"
#include "WidgetsWindow.h"
#include "config/localization/LocalizationMgr.h"
#include "core/log/D.h"
#include "resources/facade/ResourceMgr.h"
#include "ui/windows/WndMgr.h"

namespace Sample {

using KVN::Localization::LocalizationMgr;

void HomeWindow::OnLoad() {
    // The button names double as language codes: OnLanguageClick passes the clicked button's name
    // on, so "Board/Languages/cn" selects "cn". A new language needs a child of that name in the
    // window's asset.
    for (const std::string language : {"en", "cn", "ar"}) {
        AddListener(KVN::EventTriggerType::Click, "Board/Languages/" + language, {this, &HomeWindow::OnLanguageClick});
    }
    AddListener(KVN::EventTriggerType::Click, "Widgets", {this, &HomeWindow::OnWidgetsClick});
    AddListener(KVN::EventTriggerType::Click, "City", {this, &HomeWindow::OnCityClick});
    AddListener(KVN::EventTriggerType::Click, "Chat", {this, &HomeWindow::OnChatClick});
    AddListener(KVN::EventTriggerType::Click, "Dev", {this, &HomeWindow::OnDevClick});
    AddListener(KVN::EventTriggerType::Click, "Shop", {this, &HomeWindow::OnShopClick});
    AddListener(KVN::EventTriggerType::Click, "Mail", {this, &HomeWindow::OnMailClick});
    Refresh();
}

void HomeWindow::Refresh() {
    // The window has to be shown with a HomeData: the cast to a reference throws std::bad_cast for
    // data of another type.
    const auto& data = dynamic_cast<const HomeData&>(*InitData());
    const std::string title = LocalizationMgr::Format("LC_SAMPLE_welcome_character", data.CharacterName);
    SetText("Board/Title", title);
    KVN::D::Log("[Sample] Home: {0}", title);
    SetText("Board/Row/Caption", LocalizationMgr::Get("LC_SAMPLE_from_table"));
    // The refetch is asked about only when the row could not be filled. If none is running, the
    // row is left as it stands and the rest of the window is still written.
    if (!FillRow() && KVN::ResourceMgr::RefetchingFor({std::string(BuildingCfg::AssetPath)})) {
        // A copy of the table's bundle found damaged is fetched again in the background, and its reads fail until it
        // is back: the row is filled then. A fetch that fails tells the player of it on its own.
        FillRowOnceRefetched(std::static_pointer_cast<HomeWindow>(shared_from_this())).Forget();
    }
    SetText("Board/Server/Caption", LocalizationMgr::Get("LC_SAMPLE_from_server"));
    SetText("Board/Server/Reply", data.ServerReply);
    // Judged at each Refresh, so a debug run recognised later shows its button only after the next
    // one.
    ShowChild("Dev", IsDebugRun());
}

// Returns false before writing any text, so a failed try leaves the row untouched and can simply
// be repeated.
bool HomeWindow::FillRow() {
    const auto building = BuildingCfg::I(1);
    if (!building) {
        return false;
    }
    const std::string name = LocalizationMgr::Get(building->Name);
    SetText("Board/Row/Name", name);
    SetText("Board/Row/Detail", LocalizationMgr::Format("LC_SAMPLE_cost", building->Wood, building->Stone));
    KVN::D::Log("[Sample] Home row: {0}", name);
    return true;
}

// Static, with the window passed as a shared pointer that the coroutine keeps: the window object
// outlives the wait even if it is closed meanwhile. A destroyed window counts as done, so its
// texts are not touched.
Base::Task<> HomeWindow::FillRowOnceRefetched(std::shared_ptr<HomeWindow> self) {
    co_await KVN::ResourceMgr::RunOnceRefetched(
        {std::string(BuildingCfg::AssetPath)}, [&] { return self->IsDestroyed() || self->FillRow(); },
        self->WindowCancellationTokenSource().Token());
}

void HomeWindow::OnWidgetsClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    KVN::UI::WndMgr::Show<WidgetsWindow>();
}

void HomeWindow::OnCityClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    KVN::UI::WndMgr::Show<CityWindow>();
}

void HomeWindow::OnChatClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    // Without a chat in the data the click does nothing; the shop and mail buttons follow the same
    // rule.
    if (const auto& chat = dynamic_cast<const HomeData&>(*InitData()).Chat) {
        auto data = std::make_shared<ChatData>();
        data->Chat = chat;
        KVN::UI::WndMgr::Show<ChatWindow>(data);
    }
}

void HomeWindow::OnDevClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    KVN::UI::WndMgr::Show<DevWindow>();
}

void HomeWindow::OnShopClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    if (const auto& shop = dynamic_cast<const HomeData&>(*InitData()).Shop) {
        auto data = std::make_shared<ShopData>();
        data->Shop = shop;
        KVN::UI::WndMgr::Show<ShopWindow>(data);
    }
}

void HomeWindow::OnMailClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    if (const auto& mail = dynamic_cast<const HomeData&>(*InitData()).Mail) {
        auto data = std::make_shared<MailBoxData>();
        data->Box = mail;
        KVN::UI::WndMgr::Show<MailWindow>(data);
    }
}

void HomeWindow::OnLanguageClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&) {
    LocalizationMgr::SetLocalizationLanguage(button->Name());
    // The texts already set do not follow the language by themselves, so they are looked up and
    // written again; the server's reply stays as it was received.
    Refresh();
}

} // namespace Sample
