#include "devtools/vexar/Builtins.h"

#include "base/Immortal.h"
#include "base/reflect/Type.h"
#include "base/text/Format.h"
#include "devtools/vexar/Context.h"
#include "devtools/vexar/Evaluator.h"
#include "devtools/vexar/ObjDumper.h"

namespace Vexar {
namespace {

constexpr std::string_view CoreName = "Vexar.Core";

std::string Joined(std::string heading, const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        heading += (i == 0 ? "" : "\n") + lines[i];
    }
    return heading;
}

struct Builtin {
    BuiltinAttribute Attribute;
    size_t ParameterCount;
    std::function<std::string(const ObjectList&)> Run;
};

const std::vector<Builtin>& Table() {
    static Base::Immortal<const std::vector<Builtin>> s_Table(std::vector<Builtin>{
        {{"help", "Display the help messages."}, 0, [](const ObjectList&) { return BuiltinFunctions::Help(); }},
        {{"dump", "Dump the given object with the dumper registered by Context.RegisterDumper or Object.ToString by "
                  "default."},
         1,
         [](const ObjectList& args) { return ObjDumper::Dump(args[0]); }},
        {{"usings", "List all using namespaces."},
         0,
         [](const ObjectList&) { return Joined("Using Namespaces:\n", Context::Main().UsingNamespaces()); }},
        {{"vars", "List all declared local variables in current context."},
         0,
         [](const ObjectList&) {
             std::vector<std::string> lines;
             for (const auto& variable : Context::Main().Variables()) {
                 lines.push_back(Base::Format("{0} -> {1}", variable->Name, ToText(variable->Value)));
             }
             return Joined("Local Variables:\n", lines);
         }},
        {{"assemblies", "List all referenced assemblies."},
         0,
         [](const ObjectList&) {
             std::vector<std::string> lines;
             for (const Assembly assembly : Context::Main().ImportedAssemblies()) {
                 lines.push_back(assembly->Name);
             }
             return Joined("Referenced Assemblies:\n", lines);
         }},
        {{"version", "Display version information."}, 0, [](const ObjectList&) { return BuiltinFunctions::Version(); }},
        {{"copyright", "Display copyright information"},
         0,
         [](const ObjectList&) { return BuiltinFunctions::Copyright(); }},
    });
    return *s_Table;
}

} // namespace

std::vector<std::shared_ptr<FunctionSymbol>> BuiltinFunctions::GetAll() {
    std::vector<std::shared_ptr<FunctionSymbol>> functions;
    for (const Builtin& builtin : Table()) {
        functions.push_back(std::make_shared<FunctionSymbol>(
            builtin.Attribute.Name, builtin.ParameterCount, [run = builtin.Run](const ObjectList& args) {
                return Object(std::make_shared<BuiltinFunctionResult>(BuiltinFunctionResult{run(args)}));
            }));
    }
    return functions;
}

std::vector<BuiltinAttribute> BuiltinFunctions::GetAllBuiltinAttributes() {
    std::vector<BuiltinAttribute> attributes;
    for (const Builtin& builtin : Table()) {
        attributes.push_back(builtin.Attribute);
    }
    return attributes;
}

std::string BuiltinFunctions::Help() {
    std::string text = Version() + "\n" + Copyright() + "\n";
    const std::vector<BuiltinAttribute> attributes = GetAllBuiltinAttributes();
    for (size_t i = 0; i < attributes.size(); ++i) {
        text += Base::Format("  {0,-10}\t{1,-10}", attributes[i].Name, attributes[i].Help);
        text += i + 1 < attributes.size() ? "\n" : "";
    }
    return text;
}

std::string BuiltinFunctions::Version() {
    return std::string(CoreName) + " 1.4.0";
}

std::string BuiltinFunctions::Copyright() {
    return "Copyright (c) the KVN client developers " + std::string(CoreName);
}

} // namespace Vexar
