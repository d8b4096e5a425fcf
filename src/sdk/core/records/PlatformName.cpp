/*
 * Finds a platform by scanning the reflected names without regard to case.
 */
#include "sdk/core/records/PlatformName.h"

#include "base/reflect/Type.h"
#include "base/text/Strings.h"

namespace NYX::CommonUtil {

Login::Platform GetPlatformFromType(std::string_view platformType) {
    for (const Reflect::Enumerator& platform : Reflect::TypeOf<Login::Platform>().Enumerators()) {
        if (Base::EqualsIgnoreCase(platform.Name, platformType)) {
            return static_cast<Login::Platform>(platform.Number);
        }
    }
    // Digits are not parsed here, so "1" ends as Unknown, as does the text "Unknown" itself.
    return Login::Platform::Unknown;
}

} // namespace NYX::CommonUtil
