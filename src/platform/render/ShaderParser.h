#pragma once

#include "platform/render/Shader.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// Reads shader source, GLSL between lines of "@directive arguments", into an empty shader.
class ShaderParser {
public:
    explicit ShaderParser(Shader& shader) : m_Shader(shader) {}

    /// Throws FormatException.
    void Parse(std::string_view source);

private:
    void ReadLine(std::string_view line);
    bool ReadShaderDirective(std::string_view name);
    bool ReadPassDirective(std::string_view name);
    void ReadBlend(BlendState& blend);
    void ReadStencil(StencilState& stencil);
    void CheckComplete() const;
    ShaderPass& CurrentPass();

    const std::string& NextWord();
    [[nodiscard]] bool HasWords() const noexcept { return m_NextWord < m_Words.size(); }
    template <class Enumeration, size_t Count>
    Enumeration NextChoice(const std::string_view (&names)[Count]);
    uint8_t NextByte();

    Shader& m_Shader;
    std::vector<std::string> m_Words;
    size_t m_NextWord = 0;
    std::string m_Shared;
    /// Where lines of GLSL go; null between sections.
    std::string* m_Section = nullptr;
};

} // namespace Engine
