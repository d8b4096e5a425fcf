#pragma once

#include "platform/code/SignedCode.h"

namespace Engine::Detail {

/// Puts bytes in a sealed memory file that stays open for the run, and gives a path to it.
std::string MakeMemoryFile(const std::string& name, Base::ByteView bytes);

/// Maps verified code for good and gives the address of `entry` in it. Throws InvalidDataException.
[[nodiscard]] void* OpenSharedObject(const SignedCode& code, const char* entry);

} // namespace Engine::Detail
