// These add nothing to the toolkit's controls; they let layouts name framework types.
#pragma once

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Scrollbar.h"
#include "platform/ui/graphics/Masks.h"

namespace KVN::UI {

class KVNButton : public Engine::Button {};
class KVNScrollBar : public Engine::Scrollbar {};
class KVNMask : public Engine::Mask {};
class KVNRectMask2D : public Engine::RectMask {};

} // namespace KVN::UI
