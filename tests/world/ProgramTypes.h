#pragma once

#include "world/RegisterTypes.h"

namespace Testing {

/// The program registers its types, and with them hands the entity type registry its scan scope, before its first
/// component type; a scope that came later would be refused with an error. A fixture whose world registers component
/// types takes this as a base before its members, so that it starts as the program does, whatever ran before it.
struct ProgramTypes {
    ProgramTypes() { KVN::World::RegisterTypes(); }
};

} // namespace Testing
