/*
 * Evaluates each input as text in one long-lived context that has the reflected Probe class and a
 * variable p, and aborts if a result carries both an error and a return value. Prepared builds
 * that context on the first input and hands back the same one afterwards, so p is not set afresh
 * between inputs.
 */
#include "base/reflect/Class.h"
#include "devtools/vexar/Context.h"

#include <cstdlib>

namespace {

struct Probe {
    int Level = 3;
    std::string Name = "probe";
    std::vector<int> Items{1, 2, 3};
    [[nodiscard]] int Add(int a, int b) const { return a + b + Level; }
    // Only Level is given, so Name and Items take their defaults: two fresh probes give Level 6,
    // "probe" and {1, 2, 3}.
    static Probe Combine(const Probe& a, const Probe& b) { return {a.Level + b.Level}; }
    static std::string Tag(const Probe& probe, std::string text) { return probe.Name + text; }
};

Vexar::Context& Prepared() {
    static Vexar::Context& s_Context = []() -> Vexar::Context& {
        {
            const Reflect::ModuleScope module("Fuzz");
            Reflect::Class<Probe>("Fuzz.Probe")
                .Field("Level", &Probe::Level)
                .Field("Name", &Probe::Name)
                .Field("Items", &Probe::Items)
                .Method("Add", &Probe::Add)
                .Defaults({1})
                .Method("op_Addition", &Probe::Combine)
                .Extension("Tag", &Probe::Tag);
        }
        Vexar::Context& context = Vexar::Context::Create("fuzz", false);
        context.WithReferences(Reflect::Modules());
        context.SetVariable("p", std::make_shared<Probe>());
        return context;
    }();
    return s_Context;
}

} // namespace

// Remote tools send any text to be evaluated: it must come back as a result, whatever it holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vexar::Context& context = Prepared();
    const Vexar::EvaluationResult result = context.Evaluate({reinterpret_cast<const char*>(data), size});
    if (result.HasError() && result.WithReturn) {
        std::abort();
    }
    // Both texts are built for failed and successful results alike, and their content is not
    // checked.
    static_cast<void>(result.ToString());
    static_cast<void>(result.ErrorMessage());
    return 0;
}
