// The graphics of the two outside packages that draw particles on a canvas. The game code brings their classes.
#pragma once

#include "platform/ui/graphics/Graphic.h"

namespace Vendors {

class UIParticleSystem : public Engine::Graphic {};
class UIParticle : public Engine::Graphic {};

} // namespace Vendors
