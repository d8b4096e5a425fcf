// How the boot tells people and services where it is.
#pragma once

#include "base/Event.h"

#include <string>
#include <string_view>

namespace KVN::Boot {

/// The boot cannot go on by itself, for this reason; usually a box is about to ask the player.
inline Base::Event<const std::string&> Stopped;

/// Logs one line for the people who watch a boot.
void ReportStage(std::string_view stage);
/// Logs the reason and raises Stopped.
void ReportStop(const std::string& reason);
/// Sends one "Game Boot" record to analytics.
void Record(std::string_view step, bool withDeviceInfo = false);

} // namespace KVN::Boot
