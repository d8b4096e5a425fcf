// The functions every context starts with: help, dump and the listings of the main context.
#pragma once

#include "devtools/vexar/Records.h"

namespace Vexar {

struct BuiltinAttribute {
    std::string Name;
    std::string Help;
};

struct BuiltinFunctions {
    /// In the order the help text lists them.
    [[nodiscard]] static std::vector<std::shared_ptr<FunctionSymbol>> GetAll();
    [[nodiscard]] static std::vector<BuiltinAttribute> GetAllBuiltinAttributes();

    static std::string Help();
    static std::string Version();
    static std::string Copyright();
};

} // namespace Vexar
