/*
 * Registers the component types of the boot screens by calling the RegisterType of each one in
 * turn.
 */
#include "boot/screens/RegisterScreens.h"

#include "boot/screens/LogoBackground.h"
#include "boot/screens/LogoMessage.h"

namespace KVN::Boot {

void RegisterScreens() {
    LogoBackground::RegisterType();
    GameActionRunnerOwner::RegisterType();
    LogoMessage::LogoMessage::RegisterType();
}

} // namespace KVN::Boot
