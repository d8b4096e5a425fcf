#pragma once

#include "ui/windows/UIBase.h"

#include <memory>
#include <string>
#include <vector>

namespace Sample {

class Shop;

struct ShopData : KVN::UI::UIData {
    std::shared_ptr<Sample::Shop> Shop;
};

/// The shop: the products of the buy list with the store's prices, a button on each to buy it, and where the last
/// purchase and the paid orders stand. It opens the shop on its first showing, follows it as it changes, and holds
/// nothing of its own.
class ShopWindow : public KVN::UI::UIBase {
public:
    /// As many products as the layout has rows for.
    static constexpr int Rows = 4;

    [[nodiscard]] KVN::UI::EPopPanelType PopPanelType() const override { return KVN::UI::EPopPanelType::FullScreen; }
    void Refresh() override;
    /// Buys the product of a row; false for an empty row or while the shop cannot sell.
    bool BuyRow(int row);

protected:
    [[nodiscard]] std::string assetPath() const override { return "Shop"; }
    [[nodiscard]] bool SyncLoad() const override { return true; }
    void OnLoad() override;
    void OnDestroyed() override;
    void Update(float deltaTime) override;

private:
    [[nodiscard]] Sample::Shop& TheShop() const;
    /// What the window shows, to see whether the shop has changed since.
    [[nodiscard]] std::string Shown() const;
    void OnBuyClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnBackClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);

    std::string m_Shown;
};

} // namespace Sample
