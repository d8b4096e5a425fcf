#include "base/reflect/Class.h"
#include "devtools/vexar/Context.h"
#include "devtools/vexar/ReflectionUtilities.h"
#include "devtools/vexar/Syntax.h"
#include "support/Bench.h"

namespace {

struct Hero {
    int Level = 12;
    std::string Name = "knight";
};

struct HeroExtensions {
    static int Doubled(const Hero& hero, int by) { return hero.Level * by; }
};

/// Stand-ins for the framework's registered classes: about as many, and about one method for every two of them.
template <size_t N>
struct Filler {
    [[nodiscard]] int Value() const { return int(N); }
};

template <size_t... Ns>
void RegisterFillers(std::index_sequence<Ns...>) {
    (
        [] {
            Reflect::Class<Filler<Ns>> type("Bench.Filler" + std::to_string(Ns));
            if constexpr (Ns % 2 == 0) {
                type.Method("Value", &Filler<Ns>::Value);
            }
        }(),
        ...);
}

Vexar::Context& Prepared() {
    static Vexar::Context& s_Context = []() -> Vexar::Context& {
        {
            const Reflect::ModuleScope module("Bench");
            RegisterFillers(std::make_index_sequence<220>());
            Reflect::Class<Hero>("Bench.Hero").Field("Level", &Hero::Level).Field("Name", &Hero::Name);
            Reflect::Class<HeroExtensions>("Bench.HeroExtensions").Extension("Doubled", &HeroExtensions::Doubled);
        }
        Vexar::Context& context = Vexar::Context::Create("bench", false);
        context.WithReferences(Reflect::Modules());
        context.SetVariable("hero", std::make_shared<Hero>());
        return context;
    }();
    return s_Context;
}

// A line a developer types: a member read and some arithmetic.
constexpr std::string_view Typical = "hero.Level * 2 + 10 - hero.Level / 3";

void ParseAndEvaluate(benchmark::State& state) {
    Vexar::Context& context = Prepared();
    const Bench::CountAllocations allocations(state);
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(context.Evaluate(Typical));
    }
}

/// Parsing alone: what the evaluation adds shows in the ratio.
void ParseAndEvaluate_Baseline(benchmark::State& state) {
    const Bench::CountAllocations allocations(state);
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(Vexar::Syntax::SyntaxTree::Parse(std::string(Typical)));
    }
}

/// Lookups made in one timed call: one alone is too short to time against the clock's own cost.
constexpr int LookupsPerCall = 100;

/// A found method is kept, so the same lookup again costs a key and a map. A miss is not kept: every one scans each
/// static method of every registered type.
void CachedExtensionLookup(benchmark::State& state) {
    Prepared();
    const std::vector<Vexar::TypeRef> arguments{&typeid(int32_t)};
    const auto lookUp = [&](const char* name) {
        return Bench::Batch(LookupsPerCall, [&arguments, name] {
            benchmark::DoNotOptimize(Vexar::ExtensionMethodCache::FindExtensionMethod(&typeid(Hero), name, arguments));
        });
    };
    Bench::TimeInTurn(state, lookUp("Doubled"), lookUp("Missing"));
    const size_t before = Vexar::ExtensionMethodCache::ScannedCount();
    static_cast<void>(Vexar::ExtensionMethodCache::FindExtensionMethod(&typeid(Hero), "Missing", arguments));
    state.counters["methods"] = static_cast<double>(Vexar::ExtensionMethodCache::ScannedCount() - before);
}

/// The longest line a remote client may send, all opening braces inside an interpolated text: a search for each
/// brace's closing brace from where it stands would read the rest of the line every time. The baseline is a plain
/// text of the same length.
constexpr size_t LongestLine = 64 * 1024;

void InterpolatedBraces(benchmark::State& state) {
    Vexar::Context& context = Prepared();
    const std::string line = "$\"" + std::string(LongestLine - 3, '{') + "\"";
    const std::string plain = "\"" + std::string(LongestLine - 2, '{') + "\"";
    Bench::TimeInTurn(
        state, [&] { benchmark::DoNotOptimize(context.Evaluate(line)); },
        [&] { benchmark::DoNotOptimize(context.Evaluate(plain)); });
}

/// An addition to a list the evaluator made, in a context whose variables hold many values, against the same addition
/// in a context with only the list: what the variables keep is a running count, so the additions cost the same.
void AddBesideManyVariables(benchmark::State& state) {
    constexpr int Variables = 2000;
    constexpr int AddsPerCall = 100;
    const auto prepared = [](std::string name, int variables) -> Vexar::Context& {
        Vexar::Context& context = Vexar::Context::Create(name, false);
        context.WithReferences(Reflect::Modules());
        for (int i = 0; i < variables; ++i) {
            context.SetVariable("v" + std::to_string(i), std::string(32, 'v'));
        }
        return context;
    };
    Prepared();
    Vexar::RegisterValueTypes();
    Vexar::Context& crowded = prepared("crowded", Variables);
    Vexar::Context& alone = prepared("alone", 0);
    for (Vexar::Context* context : {&crowded, &alone}) {
        if (const auto made = context->Evaluate("L = new List<int>()"); made.HasError()) {
            state.SkipWithError(made.ErrorMessage().c_str());
            return;
        }
    }
    const auto adds = [](Vexar::Context& context) {
        return [&context] {
            for (int i = 0; i < AddsPerCall; ++i) {
                benchmark::DoNotOptimize(context.Evaluate("L.Add(1)"));
            }
            static_cast<void>(context.Evaluate("L.Clear()"));
        };
    };
    Bench::TimeInTurn(state, adds(crowded), adds(alone));
}

BENCHMARK(ParseAndEvaluate);
BENCHMARK(ParseAndEvaluate_Baseline);
BENCHMARK(CachedExtensionLookup)->UseManualTime();
BENCHMARK(InterpolatedBraces)->UseManualTime();
BENCHMARK(AddBesideManyVariables)->UseManualTime();

} // namespace
