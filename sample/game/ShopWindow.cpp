/*
 * Draws a Shop and passes purchases to it. Each frame Update lets the shop follow its unconfirmed
 * orders, builds one string from what the window shows and redraws only when that string has
 * changed. A click therefore only starts a purchase, and its progress appears through the same
 * comparison.
 */
#include "ShopWindow.h"

#include "Shop.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "config/localization/LocalizationMgr.h"

#include <algorithm>

namespace Sample {

using KVN::Localization::LocalizationMgr;

void ShopWindow::OnLoad() {
    for (int row = 0; row < Rows; ++row) {
        AddListener(KVN::EventTriggerType::Click, "Board/Products/" + std::to_string(row),
                    {this, &ShopWindow::OnBuyClick});
    }
    AddListener(KVN::EventTriggerType::Click, "Back", {this, &ShopWindow::OnBackClick});
    // Opening again does nothing, so a window shown a second time finds the shop as it was.
    TheShop().Open();
    Refresh();
    SetUpdateEnable(true);
}

void ShopWindow::OnDestroyed() {
    SetUpdateEnable(false);
}

Shop& ShopWindow::TheShop() const {
    // The window must be opened with a ShopData whose Shop is set, as neither the cast nor the
    // pointer is checked.
    return *dynamic_cast<const ShopData&>(*InitData()).Shop;
}

std::string ShopWindow::Shown() const {
    const Shop& shop = TheShop();
    // A paid order A1 with one product gives "paid|A1||0|A1|gem=1.99". Anything new that Refresh
    // draws must be added here, or its changes stay unseen. The number of verified orders is
    // enough, as that list only grows at its end.
    std::string shown = shop.State() + "|" + shop.Order() + "|" + shop.Reason() + "|" +
                        std::to_string(shop.Verified().size()) + "|" + Base::Join(",", shop.Waiting());
    for (const Shop::Product& product : shop.Products()) {
        shown += "|" + product.Id + "=" + product.Price;
    }
    return shown;
}

void ShopWindow::Refresh() {
    const Shop& shop = TheShop();
    m_Shown = Shown();
    SetText("Board/Title", LocalizationMgr::Get("LC_SAMPLE_shop"));
    for (int row = 0; row < Rows; ++row) {
        const std::string path = "Board/Products/" + std::to_string(row);
        // With 2 products, rows 0 and 1 are filled and the others hidden.
        const bool filled = static_cast<size_t>(row) < shop.Products().size();
        ShowChild(path, filled);
        if (filled) {
            const Shop::Product& product = shop.Products()[static_cast<size_t>(row)];
            SetText(path + "/Name", product.Id);
            SetText(path + "/Price", product.Price);
            SetText(path + "/Buy/Text", LocalizationMgr::Get("LC_SAMPLE_shop_buy"));
        }
    }
    const std::string& state = shop.State();
    std::string status;
    // The state ends the text key and also decides the argument: a reason for failures, an order
    // for payments, none for the rest.
    if (state == "unavailable" || state == "failed") {
        status = LocalizationMgr::Format("LC_SAMPLE_shop_" + state, shop.Reason());
    } else if (state == "paid" || state == "verified") {
        status = LocalizationMgr::Format("LC_SAMPLE_shop_" + state, shop.Order());
    } else {
        status = LocalizationMgr::Get("LC_SAMPLE_shop_" + state);
    }
    SetText("Board/Progress/Status", status);
    // The orders of earlier purchases too: a restart after a payment finds its order here until it is verified.
    std::vector<std::string> lines;
    if (!shop.Waiting().empty()) {
        lines.push_back(LocalizationMgr::Format("LC_SAMPLE_shop_waiting", Base::Join(", ", shop.Waiting())));
    }
    if (!shop.Verified().empty()) {
        lines.push_back(LocalizationMgr::Format("LC_SAMPLE_shop_verified_orders", Base::Join(", ", shop.Verified())));
    }
    // With no orders at all, the empty join clears the text.
    SetText("Board/Progress/Orders", Base::Join("\n", lines));
}

void ShopWindow::Update(float /*deltaTime*/) {
    // Runs before the comparison, so an order confirmed in this frame is also drawn in it.
    TheShop().Update();
    if (Shown() != m_Shown) {
        Refresh();
    }
}

bool ShopWindow::BuyRow(int row) {
    const Shop& shop = TheShop();
    // The bounds are tested before the index is used. Buy may still refuse, for instance while
    // another purchase is under way.
    return row >= 0 && static_cast<size_t>(row) < shop.Products().size() &&
           TheShop().Buy(shop.Products()[static_cast<size_t>(row)].Id);
}

void ShopWindow::OnBuyClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData& /*event*/) {
    // The row's name is its index; anything else becomes -1, and BuyRow returns false.
    BuyRow(Base::TryParse<int>(button->Name()).value_or(-1));
}

void ShopWindow::OnBackClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    OnReturn();
}

} // namespace Sample
