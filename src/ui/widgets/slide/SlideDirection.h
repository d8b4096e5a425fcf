#pragma once

#include <cstdint>

namespace KVN {

/// Where the content moves.
enum class SlideDirection : int32_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

} // namespace KVN
