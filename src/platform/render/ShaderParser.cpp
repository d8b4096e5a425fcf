/*
 * Turns shader source into levels, passes and default values, one line at a time. A line starting
 * with @ is split into words, which the directive readers take in turn through NextWord; other
 * lines are GLSL and go to the string m_Section points at. Pass directives change the pass opened
 * last, so the order of lines matters. CheckComplete runs at the end, when a missing name, pass or
 * fragment can be known.
 */
#include "platform/render/ShaderParser.h"

#include "base/Exception.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"

#include <algorithm>
#include <fmt/format.h>

namespace Engine {
namespace {

// Each in the order of its enumeration.
constexpr std::string_view Comparisons[] = {"Never",   "Less",     "Equal",        "LessEqual",
                                            "Greater", "NotEqual", "GreaterEqual", "Always"};
constexpr std::string_view StencilActions[] = {"Keep", "Zero", "Replace", "Increment", "Decrement", "Invert"};
constexpr std::string_view Cullings[] = {"Off", "Back", "Front"};
constexpr std::string_view BlendFactors[] = {"Zero",     "One",
                                             "SrcColor", "OneMinusSrcColor",
                                             "DstColor", "OneMinusDstColor",
                                             "SrcAlpha", "OneMinusSrcAlpha",
                                             "DstAlpha", "OneMinusDstAlpha"};
// Read as a bool by position: \"read\" is 0, no depth writes, and \"write\" is 1.
constexpr std::string_view DepthModes[] = {"read", "write"};

// Each letter sets the bit of its position in Order: R is 1, G 2, B 4 and A 8, so \"RB\" gives 5
// and \"RGBA\" 15. A lone \"0\" stands for no channels. Repeated letters do no harm, but lower
// case is refused.
uint8_t ParseChannels(std::string_view letters) {
    constexpr std::string_view Order = "RGBA";
    uint8_t mask = 0;
    for (char letter : letters == "0" ? std::string_view() : letters) {
        if (Order.find(letter) == Order.npos) {
            throw Base::FormatException(fmt::format("'{}' is not a choice of R, G, B and A.", letters));
        }
        mask |= 1 << Order.find(letter);
    }
    return mask;
}

} // namespace

void ShaderParser::Parse(std::string_view source) {
    int number = 0;
    for (const std::string& line : Base::SplitLines(source)) {
        ++number;
        try {
            // Trimmed first, so directives may be indented.
            ReadLine(Base::Trim(line));
        } catch (const Base::Exception& error) {
            throw Base::FormatException(fmt::format("Shader line {}: {}", number, error.Message()));
        }
    }
    // Outside the try block, since no single line is to blame; these errors carry no line number.
    CheckComplete();
}

void ShaderParser::ReadLine(std::string_view line) {
    if (!line.starts_with('@')) {
        if (m_Section) {
            // Blank lines are kept too, so the compiler's line numbers stay in step with the
            // section.
            m_Section->append(line).push_back('\n');
        } else if (!line.empty() && !line.starts_with("//")) {
            throw Base::FormatException("Code must follow @vertex, @fragment or @shared.");
        }
        return;
    }
    // Every directive ends the section before it, even one like @cull that opens none. This also
    // drops the pointer into a pass before a new @pass can reallocate the vector that holds it.
    m_Section = nullptr;
    m_Words = Base::SplitAny(line, " \t", Base::SplitOptions::RemoveEmpty);
    m_NextWord = 0;
    const std::string name = NextWord();
    if (!ReadShaderDirective(name) && !ReadPassDirective(name)) {
        throw Base::FormatException(fmt::format("There is no directive {}.", name));
    }
    // Each directive takes just the words it knows, so a leftover word is an error and not
    // silently ignored.
    if (HasWords()) {
        throw Base::FormatException(fmt::format("'{}' is one word too many.", NextWord()));
    }
}

bool ShaderParser::ReadShaderDirective(std::string_view name) {
    // A @pass ahead of any @detail opens a level of detail 0 by itself.
    auto& levels = m_Shader.m_Levels;
    if (name == "@shader") {
        std::string title = NextWord();
        while (HasWords()) {
            // Words are joined by one space, however many separated them in the source.
            title += ' ' + NextWord();
        }
        m_Shader.SetName(std::move(title));
    } else if (name == "@queue") {
        m_Shader.m_Queue = Base::Parse<int>(NextWord());
    } else if (name == "@default") {
        const PropertyId id = NextWord();
        std::vector<float> numbers;
        // The test for empty forces a first read, so a @default without a number fails. With \"1 0
        // 0 1\" after the name, four floats are stored.
        while (numbers.empty() || HasWords()) {
            numbers.push_back(Base::Parse<float>(NextWord()));
        }
        m_Shader.m_Defaults.SetFloats(id, numbers);
    } else if (name == "@shared") {
        m_Section = &m_Shared;
    } else if (name == "@detail") {
        levels.push_back({Base::Parse<int>(NextWord())});
    } else if (name == "@pass") {
        (levels.empty() ? levels.emplace_back() : levels.back()).Passes.emplace_back();
    } else {
        return false;
    }
    return true;
}

bool ShaderParser::ReadPassDirective(std::string_view name) {
    if (name == "@vertex") {
        // Gets no @shared text, unlike @fragment.
        m_Section = &CurrentPass().VertexSource;
    } else if (name == "@fragment") {
        // Assigns the shared text gathered so far, and the lines that follow are appended to it. A
        // @shared section further down does not reach this pass, and a second @fragment replaces
        // the first.
        m_Section = &(CurrentPass().FragmentSource = m_Shared);
    } else if (name == "@blend") {
        ReadBlend(CurrentPass().State.Blend);
    } else if (name == "@stencil") {
        ReadStencil(CurrentPass().State.Stencil);
    } else if (name == "@depth") {
        CurrentPass().State.DepthTest = NextChoice<Comparison>(Comparisons);
        // Leaving out the second word turns depth writes off: \"@depth Less\" tests only, \"@depth
        // Less write\" also writes.
        CurrentPass().State.DepthWrite = HasWords() && NextChoice<bool>(DepthModes);
    } else if (name == "@cull") {
        CurrentPass().State.Cull = NextChoice<FaceCulling>(Cullings);
    } else if (name == "@colormask") {
        CurrentPass().State.ColorMask = ParseChannels(NextWord());
    } else {
        return false;
    }
    return true;
}

void ShaderParser::ReadBlend(BlendState& blend) {
    // Two factors serve colour and alpha alike; four give alpha its own pair. With three, the last
    // read fails for want of an argument.
    blend.SourceAlpha = blend.Source = NextChoice<BlendFactor>(BlendFactors);
    blend.DestinationAlpha = blend.Destination = NextChoice<BlendFactor>(BlendFactors);
    if (!HasWords()) {
        return;
    }
    blend.SourceAlpha = NextChoice<BlendFactor>(BlendFactors);
    blend.DestinationAlpha = NextChoice<BlendFactor>(BlendFactors);
}

void ShaderParser::ReadStencil(StencilState& stencil) {
    stencil.Test = NextChoice<Comparison>(Comparisons);
    stencil.Action = NextChoice<StencilAction>(StencilActions);
    stencil.Reference = NextByte();
    // The masks come as a pair or not at all; without them the state keeps the ones it had.
    if (!HasWords()) {
        return;
    }
    stencil.ReadMask = NextByte();
    stencil.WriteMask = NextByte();
}

void ShaderParser::CheckComplete() const {
    if (m_Shader.Name().empty()) {
        throw Base::FormatException("The shader has no @shader line to name it.");
    }
    const auto incomplete = [](const Shader::Level& level) {
        // Only the fragment stage is required, because Shader::Program falls back to a default
        // vertex stage.
        return level.Passes.empty() ||
               std::ranges::any_of(level.Passes, [](const ShaderPass& pass) { return pass.FragmentSource.empty(); });
    };
    if (m_Shader.m_Levels.empty() || std::ranges::any_of(m_Shader.m_Levels, incomplete)) {
        throw Base::FormatException(fmt::format("The shader '{}' lacks a @pass or a @fragment.", m_Shader.Name()));
    }
}

ShaderPass& ShaderParser::CurrentPass() {
    // Looks at the last level alone, so after a new @detail a setting is refused until that level
    // has its own @pass.
    if (m_Shader.m_Levels.empty() || m_Shader.m_Levels.back().Passes.empty()) {
        throw Base::FormatException("This belongs after a @pass.");
    }
    return m_Shader.m_Levels.back().Passes.back();
}

const std::string& ShaderParser::NextWord() {
    if (!HasWords()) {
        throw Base::FormatException("An argument is missing.");
    }
    // The reference points into m_Words and holds until the next directive line is split.
    return m_Words[m_NextWord++];
}

template <class Enumeration, size_t Count>
Enumeration ShaderParser::NextChoice(const std::string_view (&names)[Count]) {
    const std::string& word = NextWord();
    const auto found = std::ranges::find(names, word);
    if (found == std::end(names)) {
        throw Base::FormatException(fmt::format("'{}' is none of {}.", word, fmt::join(names, ", ")));
    }
    // The position in the table becomes the enumeration's value, \"Back\" in Cullings giving 1, so
    // a table and its enumeration must be changed together.
    return static_cast<Enumeration>(found - names);
}

uint8_t ShaderParser::NextByte() {
    return Base::Parse<uint8_t>(NextWord());
}

} // namespace Engine
