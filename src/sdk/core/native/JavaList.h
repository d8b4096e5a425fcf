#pragma once

#include "platform/java/Object.h"

#include <string>
#include <vector>

namespace NYX::CommonUtil {

/// A new java.util.ArrayList of the texts, in order; null on failure.
[[nodiscard]] Java::Object ConvertList2AndroidArrayList(const std::vector<std::string>& list);

} // namespace NYX::CommonUtil
