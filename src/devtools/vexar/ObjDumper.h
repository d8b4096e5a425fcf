#pragma once

#include "devtools/vexar/Context.h"

#include <string>

namespace Vexar {

/// Shows values for `dump` and the backquote; the program may register its own.
struct ObjDumper {
    /// Within the evaluation's text budget: throws its error once a text that the dumper builds grows past it.
    [[nodiscard]] static std::string Dump(const Object& value);
    [[nodiscard]] static std::string DefaultDump(const Object& value);
    static void SetDumper(Dumper dumper);
};

} // namespace Vexar
