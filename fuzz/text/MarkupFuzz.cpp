/*
 * Lays the input out as marked-up text in an 80 by 80 box and aborts when the generator's record
 * counts don't fit the text's length.
 */
#include "base/text/Utf.h"
#include "host/DesktopFonts.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextGenerator.h"

#include <cstdlib>

// Chat puts other players' markup on the screen.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    [[maybe_unused]] static const bool s_HasFonts = (Engine::Font::SetDefaultFiles(Host::DesktopFonts()), true);
    const std::string_view text = Base::AsText({data, size});
    Engine::TextGenerator generator;
    generator.Populate(text, {.VerticalOverflow = Engine::VerticalWrapMode::Overflow, .Extents = {80, 80}});
    // Tags count too: "ab" needs 3 records and 12 vertices, empty input 1 and 4.
    const size_t records = Base::Utf16Length(text) + 1;
    if (generator.Characters().size() != records || generator.Vertices().size() != 4 * records) {
        std::abort();
    }
    return 0;
}
