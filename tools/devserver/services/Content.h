#pragma once

#include "devserver/Server.h"

namespace DevServer {

/// Serves the files below `root` at the paths that start with `prefix`, which ends in a slash.
void ServeContent(Server& server, const std::string& prefix, std::filesystem::path root);

} // namespace DevServer
