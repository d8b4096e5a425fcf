#pragma once

namespace NYX::CommonUtil {

/// Starts the character heartbeat, once per process, with the country code of the first call. Main thread only.
void InitLogHeartBeat();

} // namespace NYX::CommonUtil
