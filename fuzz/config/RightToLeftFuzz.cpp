/*
 * Runs the right-to-left rewrite twice on the same text, once plainly and once with a text
 * generator and an 80 by 80 area. Only the plain result is checked: it must keep the number of
 * line breaks.
 */
#include "config/rtl/RTLSupport.h"
#include "host/DesktopFonts.h"
#include "platform/engine/Log.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextGenerator.h"

#include <cstdlib>

// Chat puts other players' Arabic, with any markup, through the rewrite.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using KVN::Localization::RTLSupport;
    [[maybe_unused]] static const bool s_HasFonts = (Engine::Font::SetDefaultFiles(Host::DesktopFonts()), true);
    Engine::Log::SetMinimumLevel(Engine::LogType::Exception);
    const std::string_view text = Base::AsText({data, size});
    // The low three bits of the size choose the flags: size 5 sets the first and third.
    const auto option = [&](int bit) { return (size >> bit & 1) != 0; };

    const std::string fixed = RTLSupport::Fix(text, option(0), option(1), option(2));
    if (std::ranges::count(fixed, '\n') != std::ranges::count(text, '\n')) {
        std::abort();
    }
    Engine::TextGenerator generator;
    static_cast<void>(RTLSupport::Fix(text, generator, {.Extents = {80, 80}}, option(0), option(1), option(2)));
    return 0;
}
