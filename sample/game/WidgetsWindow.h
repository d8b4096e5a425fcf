#pragma once

#include "ui/windows/UIBase.h"

namespace Sample {

/// A tour of the framework's widgets, one tab for each group: three carousels and a page view, the charts, the
/// smaller controls, and recycling lists in each arrangement beside a rich text. Everything in it can be dragged,
/// clicked or typed into.
class WidgetsWindow : public KVN::UI::UIBase {
public:
    [[nodiscard]] KVN::UI::EPopPanelType PopPanelType() const override { return KVN::UI::EPopPanelType::FullScreen; }

protected:
    [[nodiscard]] std::string assetPath() const override { return "Widgets"; }
    [[nodiscard]] bool SyncLoad() const override { return true; }
    void OnLoad() override;

private:
    void OnBackClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
};

} // namespace Sample
