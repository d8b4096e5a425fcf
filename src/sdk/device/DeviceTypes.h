#pragma once

namespace NYX {

/// The enumerations whose names are data: Java methods, configuration keys and reported values.
void RegisterDeviceTypes();

} // namespace NYX
