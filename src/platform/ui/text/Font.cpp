/*
 * Tells text which face draws a character, how far the pen moves and where the picture lies in the
 * shared glyph texture. One State holds the default faces, the files not yet opened and the atlas
 * for all fonts. Find tries the font's main face first and then the default faces in order,
 * opening further files as it needs them. GetCharacterInfo passes the match to the atlas and
 * raises TextureRebuilt when that changed the atlas version, after which coordinates kept from
 * earlier calls must be asked for again.
 */
#include "platform/ui/text/Font.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "base/text/Utf.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/AssetImporter.h"
#include "platform/ui/text/GlyphAtlas.h"

#include <unicode/uchar.h>

namespace Engine {
namespace {

constexpr int SpacesPerTab = 4;

struct State {
    std::vector<std::unique_ptr<FontFace>> DefaultFaces;
    /// The default files after the first that reads, each opened when a character is first missing from those before
    /// it: a font for scripts that the texts never show is never read.
    std::vector<std::filesystem::path> UnopenedFiles;
    Ref<Font> Default;
    GlyphAtlas Atlas;
    // Set once an unreadable file or the lack of a default font has been logged, so that MainFace
    // does not add its own message for each character. SetDefaultFiles resets it.
    bool ReportedMissing = false;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

/// Opens the next default file, logging one that cannot be read. False when none is left.
bool OpenNextDefault(State& state) {
    if (state.UnopenedFiles.empty()) {
        return false;
    }
    // The file leaves the list before it is opened, so one that fails is not tried again. True
    // therefore means that a file was used up, not that a face was added.
    const std::filesystem::path file = std::move(state.UnopenedFiles.front());
    state.UnopenedFiles.erase(state.UnopenedFiles.begin());
    try {
        state.DefaultFaces.push_back(std::make_unique<FontFace>(file));
    } catch (const Base::InvalidDataException& error) {
        Log::Error(fmt::format("The font \"{}\" is missing or damaged. {}", file.string(), error.what()));
        state.ReportedMissing = true;
    }
    return true;
}

// Line breaks and zero-width joiners are examples. Without this test a face that lacks them would
// show its box for missing characters.
bool IsInvisible(char32_t character) {
    const auto code = static_cast<UChar32>(character);
    return u_charType(code) == U_CONTROL_CHAR || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool Has(FontStyle style, FontStyle flag) {
    return (static_cast<int>(style) & static_cast<int>(flag)) != 0;
}

// How many pixels wider the strokes of a bold glyph are.
int Boldness(int size, FontStyle style) {
    constexpr int SizePerPixel = 20;
    // Size 14 gives 1, the least a bold glyph gets, and size 40 gives 2.
    return Has(style, FontStyle::Bold) ? std::max(size / SizePerPixel, 1) : 0;
}

} // namespace

// Face is null when there is no main face. A face with glyph index 0 stands for its box for
// missing characters.
struct Font::Match {
    FontFace* Face = nullptr;
    FontFace::Glyph Glyph;
};

Font::Font() = default;

Font::Font(Base::Bytes contents) : m_Face(std::make_unique<FontFace>(std::move(contents))) {}

Font::~Font() = default;

void Font::SetDefaultFiles(std::span<const std::filesystem::path> files) {
    State& state = Get();
    state.DefaultFaces.clear();
    state.ReportedMissing = false;
    state.UnopenedFiles.assign(files.begin(), files.end());
    // Opens files until one reads, as MainFace looks among the opened faces and opens none itself.
    while (state.DefaultFaces.empty() && OpenNextDefault(state)) {
    }
    // New faces have new ids, so the old pictures would never be found again and would just take
    // up room. Clearing also raises the version, which the event below announces.
    state.Atlas.Clear();
    RaiseLogged(TextureRebuilt);
}

Ref<Font> Font::Default() {
    Ref<Font>& font = Get().Default;
    if (!font) {
        font = Create<Font>();
        font->SetName("Default");
    }
    return font;
}

FontFace* Font::MainFace() const {
    State& state = Get();
    if (m_Face || !state.DefaultFaces.empty()) {
        return m_Face ? m_Face.get() : state.DefaultFaces.front().get();
    }
    if (!std::exchange(state.ReportedMissing, true)) {
        Log::Error("No default font is set, so text without a font of its own is not drawn.");
    }
    return nullptr;
}

// Where no face has the character, the answer is the main face's box for missing ones.
Font::Match Font::Find(char32_t character) const {
    FontFace* main = MainFace();
    const Match own{main, main ? main->Find(character) : FontFace::Glyph()};
    if (own.Glyph.Index != 0) {
        return own;
    }
    State& state = Get();
    for (size_t index = 0;; ++index) {
        // A loop, because an unreadable file uses up an entry without adding a face.
        while (index >= state.DefaultFaces.size()) {
            if (!OpenNextDefault(state)) {
                return own;
            }
        }
        // The vector holds pointers, so the face stays where it is when a later file makes the
        // vector grow. SetDefaultFiles ends its life.
        FontFace* face = state.DefaultFaces[index].get();
        if (const FontFace::Glyph glyph = face->Find(character); glyph.Index != 0) {
            return {face, glyph};
        }
    }
}

bool Font::HasCharacter(char32_t character) const {
    return Find(character).Glyph.Index != 0;
}

float Font::Ascent() const {
    const FontFace* face = MainFace();
    // Without a face a line is still one font size high, all of it above the baseline.
    return face ? face->Ascent() : 1;
}

float Font::Descent() const {
    const FontFace* face = MainFace();
    return face ? face->Descent() : 0;
}

int Font::Advance(char32_t character, int size, FontStyle style) const {
    // Must come before the test for invisible characters, since a tab is a control character and
    // would get 0. The space is rounded first: at 3.6 pixels it counts as 4, and the tab as 16.
    if (character == U'\t') {
        return SpacesPerTab * Advance(U' ', size, style);
    }
    size = std::clamp(size, 1, MaxSize);
    const float advance = IsInvisible(character) ? 0 : Find(character).Glyph.Advance * static_cast<float>(size);
    // An advance of 0.55 at size 20 gives 11 pixels, or 12 in bold. Glyphs without an advance,
    // such as many combining marks, stay at 0 in bold too.
    return advance > 0 ? Math::RoundToInt(advance) + Boldness(size, style) : 0;
}

void Font::RequestCharactersInTexture(std::string_view text, int size, FontStyle style) const {
    for (size_t at = 0; at < text.size();) {
        static_cast<void>(GetCharacterInfo(Base::NextCodePoint(text, at), size, style));
    }
}

CharacterInfo Font::GetCharacterInfo(char32_t character, int size, FontStyle style) const {
    size = std::clamp(size, 1, MaxSize);
    GlyphAtlas& atlas = Get().Atlas;
    const uint32_t version = atlas.Version();
    CharacterInfo info;
    // An invisible character has a match without a face, so it takes no room in the atlas and
    // keeps empty rectangles.
    if (const Match match = IsInvisible(character) ? Match() : Find(character); match.Face) {
        info = atlas.Get(*match.Face, {.Face = match.Face->Id(),
                                       .Glyph = match.Glyph.Index,
                                       .Size = size,
                                       .Boldness = Boldness(size, style),
                                       .Italic = Has(style, FontStyle::Italic)});
    }
    // The atlas fills in the rectangles alone. This has to follow it, or the assignment above
    // would overwrite the advance.
    info.Advance = Advance(character, size, style);
    if (atlas.Version() != version) {
        RaiseLogged(TextureRebuilt);
    }
    return info;
}

Ref<Texture> Font::GlyphTexture() {
    return Get().Atlas.GetTexture();
}

uint32_t Font::TextureVersion() noexcept {
    return Get().Atlas.Version();
}

void Font::RegisterType() {
    Reflect::Class<Font>().Base<Asset>();
    AssetImporter::Register({".ttf", ".otf", ".ttc"}, [](ImportContext& context) {
        // The font gets its own copy, because FreeType goes on reading the contents for as long as
        // the face lives.
        context.Create<Font>(Base::Bytes(context.Bytes().begin(), context.Bytes().end()));
    });
}

} // namespace Engine
