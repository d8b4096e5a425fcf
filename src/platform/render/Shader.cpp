/*
 * Keeps the library of loaded shaders and compiles their passes when a program is asked for.
 * Create parses source and registers the result; Find searches the library first and then the
 * built-in sources. Program caches its outcome in the pass under the exact keyword set, failures
 * included. Global values and keywords share the library's state, but Program does not add global
 * keywords itself, so a caller has to pass them in its set.
 */
#include "platform/render/Shader.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/render/BuiltinShaders.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/ShaderParser.h"

#include <algorithm>
#include <climits>
#include <fmt/format.h>
#include <set>

namespace Engine {
namespace {

struct Library {
    /// Oldest first.
    std::vector<Ref<Shader>> Shaders;
    std::set<std::string, std::less<>> ReportedMissing;
    PropertyBlock Globals;
    KeywordSet GlobalKeywords;
    int MaximumDetail = INT_MAX;
};

Library& State() {
    static Base::Immortal<Library> s_State;
    return *s_State;
}

std::string StageSource(const KeywordSet& keywords, std::string_view prelude, std::string_view body) {
    std::string source = "#version 300 es\n";
    for (const std::string& keyword : keywords) {
        source += fmt::format("#define {} 1\n", keyword);
    }
    return source.append(prelude).append("#line 1\n").append(body);
}

} // namespace

void AddKeyword(KeywordSet& keywords, std::string_view keyword) {
    const auto allowed = [](char c) { return Base::IsAsciiLetter(c) || Base::IsAsciiDigit(c) || c == '_'; };
    // The keyword is pasted into a #define, so it must be an identifier: FOG_2 passes, 2FOG does
    // not. The test for empty comes first because front() needs a character.
    if (keyword.empty() || Base::IsAsciiDigit(keyword.front()) || !std::ranges::all_of(keyword, allowed)) {
        throw Base::ArgumentException(fmt::format("'{}' cannot be a shader keyword.", keyword));
    }
    // Sorted insertion lets lookups use binary search, and makes the same keywords added in any
    // order the same key in a pass's program cache.
    const auto place = std::lower_bound(keywords.begin(), keywords.end(), keyword);
    if (place == keywords.end() || *place != keyword) {
        keywords.emplace(place, keyword);
    }
}

Ref<Shader> Shader::Create(std::string_view source) {
    auto shader = std::make_unique<Shader>();
    // Parsed before it is registered, so source that throws leaves the library as it was.
    ShaderParser(*shader).Parse(source);
    std::erase_if(State().Shaders, [](const Ref<Shader>& known) { return !known; });
    return State().Shaders.emplace_back(Adopt(std::move(shader)).As<Shader>());
}

Ref<Shader> Shader::Find(std::string_view name) {
    const auto& shaders = State().Shaders;
    // Searched from the back, so a newer shader hides an older one of the same name, and a loaded
    // one hides a built-in.
    const auto found = std::find_if(shaders.rbegin(), shaders.rend(),
                                    [&](const Ref<Shader>& shader) { return shader && shader->Name() == name; });
    if (found != shaders.rend()) {
        return *found;
    }
    if (const auto source = BuiltinShaders::Source(name)) {
        // Create also registers it, so later lookups find it in the library, given that its
        // @shader line has this name.
        return Create(*source);
    }
    // The insertion succeeds only the first time, which keeps a lookup repeated every frame from
    // flooding the log.
    if (State().ReportedMissing.emplace(name).second) {
        Log::Error(fmt::format("The shader '{}' is missing.", name));
    }
    return nullptr;
}

Ref<Shader> Shader::Error() {
    return Find(BuiltinShaders::ErrorName);
}

void Shader::RegisterType() {
    Reflect::Class<Shader>().Base<Asset>();
}

PropertyBlock& Shader::Globals() {
    return State().Globals;
}

void Shader::EnableGlobalKeyword(std::string_view keyword) {
    AddKeyword(State().GlobalKeywords, keyword);
}

void Shader::DisableGlobalKeyword(std::string_view keyword) {
    std::erase(State().GlobalKeywords, keyword);
}

bool Shader::IsGlobalKeywordEnabled(std::string_view keyword) {
    return std::ranges::binary_search(State().GlobalKeywords, keyword);
}

const KeywordSet& Shader::GlobalKeywords() {
    return State().GlobalKeywords;
}

int Shader::MaximumDetail() {
    return State().MaximumDetail;
}

void Shader::SetMaximumDetail(int level) {
    State().MaximumDetail = level;
}

std::span<ShaderPass> Shader::Passes() {
    for (Level& level : m_Levels) {
        // Levels are tried in source order, so the source should list the most detailed first.
        // With levels 300, 200 and 100, a maximum of 250 picks 200, and a maximum of 50 falls back
        // to the last, 100.
        if (level.Detail <= MaximumDetail() || &level == &m_Levels.back()) {
            return level.Passes;
        }
    }
    return {};
}

const ShaderProgram* Shader::Program(ShaderPass& pass, const KeywordSet& keywords) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) {
        return nullptr;
    }
    std::shared_ptr<ShaderProgram>& program = pass.Programs[keywords];
    // A failure is remembered and not tried again. An entry that is new, or whose resource has no
    // id, goes on to be compiled. That replaces the cached object, so a returned pointer should
    // not be kept for long.
    if (program && (program->Failed || program->Resource.Id())) {
        return program->Failed ? nullptr : program.get();
    }

    using namespace BuiltinShaders;
    const std::string_view vertex = pass.VertexSource.empty() ? DefaultVertex : std::string_view(pass.VertexSource);
    const CompiledProgram compiled = device->CreateProgram(StageSource(keywords, VertexPrelude, vertex),
                                                           StageSource(keywords, FragmentPrelude, pass.FragmentSource));
    program = std::make_shared<ShaderProgram>();
    if (!compiled.Id) {
        program->Failed = true;
        Log::Error(fmt::format("The shader '{}' does not compile: {}", Name(),
                               Base::Replace(Base::Trim(compiled.Error), "\n", "; ")));
        return nullptr;
    }
    program->Resource.Reset(compiled.Id);
    for (const UniformDescription& uniform : compiled.Uniforms) {
        program->Inputs.push_back({uniform.Name, uniform.IsTexture});
    }
    return program.get();
}

void ShaderVariantSet::RegisterType() {
    Reflect::Class<ShaderVariantSet>().Base<Asset>().Method("WarmUp", &ShaderVariantSet::WarmUp);
}

void ShaderVariantSet::Add(Ref<Shader> shader, const std::vector<std::string>& keywords) {
    // Built completely before m_Variants is touched, so an invalid keyword throws without leaving
    // half a variant.
    KeywordSet sorted;
    for (const std::string& keyword : keywords) {
        AddKeyword(sorted, keyword);
    }
    m_Variants.emplace_back(shader, std::move(sorted));
    m_WarmedUp = false;
}

void ShaderVariantSet::WarmUp() {
    for (const auto& [shader, keywords] : m_Variants) {
        // Covers the passes of the level that the current maximum detail selects; other levels
        // compile when they are first used.
        for (ShaderPass& pass : shader ? shader->Passes() : std::span<ShaderPass>()) {
            shader->Program(pass, keywords);
        }
    }
    m_WarmedUp = true;
}

} // namespace Engine
