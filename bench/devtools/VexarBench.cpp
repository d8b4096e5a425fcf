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

/// A found method is kept, so the same lookup again costs a key and a map.
void CachedExtensionLookup(benchmark::State& state) {
    Prepared();
    const std::vector<Vexar::TypeRef> arguments{&typeid(int32_t)};
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(Vexar::ExtensionMethodCache::FindExtensionMethod(&typeid(Hero), "Doubled", arguments));
    }
}

/// A miss is not kept: every one scans each static method of every registered type.
void CachedExtensionLookup_Baseline(benchmark::State& state) {
    Prepared();
    const std::vector<Vexar::TypeRef> arguments{&typeid(int32_t)};
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(Vexar::ExtensionMethodCache::FindExtensionMethod(&typeid(Hero), "Missing", arguments));
    }
    const size_t before = Vexar::ExtensionMethodCache::ScannedCount();
    static_cast<void>(Vexar::ExtensionMethodCache::FindExtensionMethod(&typeid(Hero), "Missing", arguments));
    state.counters["methods"] = static_cast<double>(Vexar::ExtensionMethodCache::ScannedCount() - before);
}

/// The longest line a remote client may send, all opening braces inside an interpolated text: a search for each
/// brace's closing brace from where it stands would read the rest of the line every time.
constexpr size_t LongestLine = 64 * 1024;

void InterpolatedBraces(benchmark::State& state) {
    Vexar::Context& context = Prepared();
    const std::string line = "$\"" + std::string(LongestLine - 3, '{') + "\"";
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(context.Evaluate(line));
    }
}

/// A plain text of the same length.
void InterpolatedBraces_Baseline(benchmark::State& state) {
    Vexar::Context& context = Prepared();
    const std::string line = "\"" + std::string(LongestLine - 2, '{') + "\"";
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(context.Evaluate(line));
    }
}

BENCHMARK(ParseAndEvaluate);
BENCHMARK(ParseAndEvaluate_Baseline);
BENCHMARK(CachedExtensionLookup);
BENCHMARK(CachedExtensionLookup_Baseline);
BENCHMARK(InterpolatedBraces);
BENCHMARK(InterpolatedBraces_Baseline);

} // namespace
