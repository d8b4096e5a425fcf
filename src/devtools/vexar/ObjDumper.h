#pragma once

#include "devtools/vexar/Context.h"

#include <string>

namespace Vexar {

/// Shows values for `dump` and the backquote; the program may register its own.
struct ObjDumper {
    /// Within the evaluation's text budget: the dumper is given its limit, and the dump throws the budget's error for
    /// a text past it.
    [[nodiscard]] static std::string Dump(const Object& value);
    /// The value's own text, measured once whole.
    [[nodiscard]] static std::string DefaultDump(const Object& value);
    static void SetDumper(Dumper dumper);
};

} // namespace Vexar
