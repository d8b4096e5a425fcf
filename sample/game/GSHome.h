#pragma once

#include "app/states/GSBase.h"

#include <memory>

namespace Sample {

class MailBox;
class Shop;
class WorldChat;

/// The game's first state: it greets the game server, logs in to the world chat, opens the mail box, then replaces the
/// loading screen with the home window.
class GSHome final : public KVN::GameState::GSBase {
public:
    GSHome() : GSBase(false) {}

    Base::Task<> Prepare() override;
    Base::Task<> Enter() override;
    void Exit() override;

private:
    std::shared_ptr<WorldChat> m_Chat;
    std::shared_ptr<Shop> m_Shop;
    std::shared_ptr<MailBox> m_Mail;
};

} // namespace Sample
