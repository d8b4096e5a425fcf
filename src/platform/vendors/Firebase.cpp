/*
 * Names each dependency status after its enumerator.
 */
#include "platform/vendors/Firebase.h"

namespace Vendors {

std::string_view ToString(DependencyStatus status) noexcept {
    switch (status) {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableUpdateRequired:
        return "UnavailableUpdateRequired";
    // Shares the return after the switch, so a value outside the enumeration also gets this text.
    case DependencyStatus::UnavailableOther:
        break;
    }
    return "UnavailableOther";
}

} // namespace Vendors
