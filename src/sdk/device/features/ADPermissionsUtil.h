#pragma once

#include "sdk/core/util/ADPermissionType.h"

#include <functional>
#include <string_view>

namespace NYX::Utils {

/// The player's consent to advertising and analytics: asked for once per installation in the European Union, and taken
/// as given elsewhere.
class ADPermissionsUtil {
public:
    using Callback = std::function<void(ADPermissionType)>;

    /// Answers before it returns, or on a Java thread when the dialog is shown. Any failure answers None. A later
    /// request takes over the answer of a dialog that is still open.
    static void RequestPermission(std::string_view countryCode, Callback callback);
    /// From permission names joined with ","; anything else in the text is ignored.
    [[nodiscard]] static ADPermissionType GetPermissionTypes(std::string_view permissions);
    [[nodiscard]] static bool IsEU(std::string_view countryCode);
};

} // namespace NYX::Utils
