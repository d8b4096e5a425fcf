#pragma once

#include "ui/windows/UIBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Sample {

class MailBox;

struct MailBoxData : KVN::UI::UIData {
    std::shared_ptr<MailBox> Box;
};

/// The mail box: the character's mails, the opened one with its attachment, and buttons to collect and delete it. A
/// mail that arrives while it is open appears at once. It follows the box as it changes, and holds nothing of its own.
class MailWindow : public KVN::UI::UIBase {
public:
    /// As many mails as the layout has rows for.
    static constexpr int Rows = 5;

    [[nodiscard]] KVN::UI::EPopPanelType PopPanelType() const override { return KVN::UI::EPopPanelType::FullScreen; }
    void Refresh() override;
    /// Opens the mail of a row; false for an empty row.
    bool OpenRow(int row);
    /// Collect or delete the opened mail; false when none is open, or its attachment was taken.
    bool CollectOpened();
    bool DeleteOpened();

protected:
    [[nodiscard]] std::string assetPath() const override { return "Mail"; }
    [[nodiscard]] bool SyncLoad() const override { return true; }
    void OnLoad() override;
    void OnDestroyed() override;
    void Update(float deltaTime) override;

private:
    [[nodiscard]] MailBox& Box() const;
    void RefreshOpened();
    void OnRowClick(Engine::Ref<Engine::SceneObject> row, Engine::PointerEventData&);
    void OnCollectClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnDeleteClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnBackClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);

    int64_t m_ShownChanges = -1;
    std::string m_ShownState;
};

} // namespace Sample
