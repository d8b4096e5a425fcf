#pragma once

#include "devserver/Server.h"

namespace DevServer {

inline constexpr const char* SdkModuleArchivePath = "/sdkmodule/NYX.HotUpdate.zip";

/// Has the SDK's update check offer this signed module, in place of any earlier one. Clients ask only while the switch
/// "enable_hotupdate" is on.
void OfferSdkModule(Server& server, const std::string& version, Base::Bytes container);

} // namespace DevServer
