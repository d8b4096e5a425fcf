/*
 * Registers a repeating timer that passes the country code to the heartbeat hook.
 */
#include "sdk/core/runtime/CharacterHeartBeat.h"

#include "sdk/core/GlobalUtil.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/runtime/TimerManager.h"

#include <utility>

namespace NYX::CommonUtil {
namespace {

constexpr float HeartBeatSeconds = 30;

} // namespace

void InitLogHeartBeat() {
    static RunState<bool> s_Started;
    // The flag is set in the same step that tests it, so a second call registers nothing.
    if (!std::exchange(*s_Started, true)) {
        TimerManager::Instance().RegisterTimer("TimerId_Character_HeartBeat", HeartBeatSeconds,
                                               [countryCode = GlobalUtil::sLocaleCountryCode] {
                                                   // Looked up at each tick, so the hook may be
                                                   // installed after the timer starts; until then a
                                                   // tick does nothing.
                                                   if (Hooks::SendCharacterHeartBeat) {
                                                       Hooks::SendCharacterHeartBeat(countryCode);
                                                   }
                                               });
    }
}

} // namespace NYX::CommonUtil
