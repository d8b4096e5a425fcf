#pragma once

#include "app/states/GSBase.h"

namespace Sample {

/// The game's first state: it greets the game server, then replaces the loading screen with the home window.
class GSHome final : public KVN::GameState::GSBase {
public:
    GSHome() : GSBase(false) {}

    Base::Task<> Prepare() override;
    Base::Task<> Enter() override;
    void Exit() override;
};

} // namespace Sample
