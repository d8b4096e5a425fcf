#pragma once

#include "base/OrderedMap.h"

#include <string>

namespace NYX {

/// Texts by name in the order they were set: forms, headers and the records that are stored as plain texts.
using TextMap = Base::OrderedMap<std::string, std::string>;

} // namespace NYX
