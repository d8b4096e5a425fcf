#pragma once

/// RSA keys as XML, from the files that the build names (see CMakeLists.txt here).
namespace Net::BuildKeys {

extern const char GameServerPublic[];
extern const char LocalServicePublic[];
extern const char LocalServicePrivate[];

} // namespace Net::BuildKeys
