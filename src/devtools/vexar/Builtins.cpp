/*
 * Keeps one table of built-in functions, each row with its help entry, its argument count and the
 * code that makes its text. GetAll turns the rows into function symbols, which a new Context
 * stores under their names, and GetAllBuiltinAttributes gives the same rows to Help, so a row
 * added to the table shows up in both. The listings read the main context, whichever context runs
 * them, and build their text through Joined, which charges the running evaluation as the text
 * grows.
 */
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

/// The heading and a line for each item, which stops at the evaluation's budget as it grows, however many items
/// there are or however long each one's line is.
template <class Items, class Line>
std::string Joined(std::string heading, const Items& items, const Line& line) {
    bool first = true;
    for (const auto& item : items) {
        heading += first ? "" : "\n";
        heading += line(item);
        first = false;
        // Takes the whole length so far and not the item's share, because the budget limits the
        // length of one text: items of 10 and 20 characters under a heading of 5 are charged as 15
        // and then 36, the line break included.
        Evaluator::SpendText(heading.size());
    }
    return heading;
}

std::string Joined(std::string heading, const std::vector<std::string>& lines) {
    // The lambda returns a reference, so a line is not copied before it is appended.
    return Joined(std::move(heading), lines, [](const std::string& line) -> const std::string& { return line; });
}

struct Builtin {
    BuiltinAttribute Attribute;
    // The evaluator compares the number of arguments with this before it runs the function, which
    // is why the row for dump reads args[0] without a check.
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
             return Joined("Local Variables:\n", Context::Main().Variables(), [](const auto& variable) {
                 return Base::Format("{0} -> {1}", variable->Name, ToText(variable->Value));
             });
         }},
        {{"assemblies", "List all referenced assemblies."},
         0,
         [](const ObjectList&) {
             return Joined("Referenced Assemblies:\n", Context::Main().ImportedAssemblies(),
                           [](const Assembly assembly) { return assembly->Name; });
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
                // The text is wrapped in a type of its own and not returned as a plain string;
                // TextLength in the evaluator looks inside the wrapper to charge for it.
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
        // The break goes between the rows, so the text does not end with one.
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
