#include "sdk/core/foundation/BundleId.h"

#include "sdk/core/foundation/Foundation.h"

namespace NYX::CommonUtil {

std::string GetBundleId() {
    return Foundation::BundleIdentifier();
}

} // namespace NYX::CommonUtil
