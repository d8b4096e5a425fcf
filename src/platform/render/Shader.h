#pragma once

#include "platform/render/PropertyBlock.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// Within one sorting order, lower queues draw first.
namespace RenderQueue {
inline constexpr int Opaque = 2000, Transparent = 3000;
}

/// Sorted, without repeats.
using KeywordSet = std::vector<std::string>;

/// Throws ArgumentException for a keyword that is no identifier.
void AddKeyword(KeywordSet& keywords, std::string_view keyword);

/// One pass, compiled for one set of keywords.
struct ShaderProgram {
    struct Input {
        PropertyId Id;
        bool IsTexture;
    };

    DeviceResource Resource;
    std::vector<Input> Inputs;
    bool Failed = false;
};

struct ShaderPass {
    RenderState State;
    std::string VertexSource;
    std::string FragmentSource;
    std::map<KeywordSet, std::shared_ptr<ShaderProgram>> Programs;
};

/// GLSL ES passes with their settings; docs/rendering.md describes the source. Programs compile when first drawn.
class Shader final : public Asset {
public:
    /// What graphics draw with.
    static constexpr std::string_view DefaultUIName = "UI/Default";

    /// Find knows it by its name for as long as it lives. Throws FormatException, naming the line.
    [[nodiscard]] static Ref<Shader> Create(std::string_view source);
    /// The newest shader of that name, or else a built-in one. None, and one logged error for each name, otherwise.
    [[nodiscard]] static Ref<Shader> Find(std::string_view name);
    /// Plain magenta: stands in for a shader that is missing or does not compile.
    [[nodiscard]] static Ref<Shader> Error();
    static void RegisterType();

    /// Values for inputs that neither a renderer nor a material sets.
    [[nodiscard]] static PropertyBlock& Globals();
    /// Keywords #defined for every shader, beside each material's own.
    static void EnableGlobalKeyword(std::string_view keyword);
    static void DisableGlobalKeyword(std::string_view keyword);
    [[nodiscard]] static bool IsGlobalKeywordEnabled(std::string_view keyword);
    [[nodiscard]] static const KeywordSet& GlobalKeywords();
    [[nodiscard]] static int MaximumDetail();
    static void SetMaximumDetail(int level);

    [[nodiscard]] const PropertyBlock& Defaults() const noexcept { return m_Defaults; }
    [[nodiscard]] int Queue() const noexcept { return m_Queue; }
    /// The passes of the first level of detail within the maximum, or of the last level.
    [[nodiscard]] std::span<ShaderPass> Passes();
    /// Compiles it if need be. Null with no device, and when it does not compile, which is logged once.
    const ShaderProgram* Program(ShaderPass& pass, const KeywordSet& keywords);

private:
    friend class ShaderParser;

    struct Level {
        int Detail = 0;
        std::vector<ShaderPass> Passes;
    };

    PropertyBlock m_Defaults;
    int m_Queue = RenderQueue::Opaque;
    std::vector<Level> m_Levels;
};

/// Shaders and keyword sets to compile ahead of their first use.
class ShaderVariantSet final : public Asset {
public:
    static void RegisterType();

    void Add(Ref<Shader> shader, const std::vector<std::string>& keywords);
    void WarmUp();
    [[nodiscard]] bool IsWarmedUp() const noexcept { return m_WarmedUp; }

private:
    std::vector<std::pair<Ref<Shader>, KeywordSet>> m_Variants;
    bool m_WarmedUp = false;
};

} // namespace Engine
