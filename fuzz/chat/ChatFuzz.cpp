/*
 * Puts one chat text through emoji tagging, truncation, right-to-left fitting, layout and the
 * typewriter effect, requiring that valid UTF-8 is never cut into invalid. The text control is
 * built on the first input and shared by all later ones, so each input replaces its text.
 */
#include "../Fuzz.h"
#include "base/text/Utf.h"
#include "core/routines/CoroutineMgr.h"
#include "host/DesktopFonts.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Time.h"
#include "platform/ui/text/Font.h"
#include "support/text/BareChat.h"
#include "ui/helpers/RichTexts.h"
#include "ui/helpers/UITypeWriterEffect.h"
#include "ui/widgets/text/Foundation.h"

namespace {

using namespace KVN::UI;

using Fuzz::Require;

/// A tenth of a second passes with each frame.
struct FrameClock final : Engine::Clock {
    std::chrono::nanoseconds Elapsed() const override {
        // Taken from the frame count alone, so typing speed does not depend on how fast the
        // machine runs.
        return Engine::Time::FrameCount() * std::chrono::milliseconds(100);
    }
    std::chrono::system_clock::time_point UtcNow() const override { return {}; }
};

Engine::Ref<KVNRichText> SetUp() {
    static const FrameClock s_Clock;
    Engine::Time::SetClock(s_Clock);
    Engine::Font::SetDefaultFiles(Host::DesktopFonts());
    Engine::SceneObject::Create()->AddComponent<KVN::CoroutineMgr>();
    return Testing::MakeBareChat();
}

// Spelling the codes out again must give the text back.
void CheckEmoji(const std::string& text) {
    // UTF-8 never uses the bytes FE and FF, so the markers cannot be confused with text.
    const std::string tagged = Foundation::ReplaceEmojiInStringWithTag(text, "\xFE", "\xFF");
    std::string restored;
    bool inTag = false;
    for (const char* at = tagged.c_str(); at < tagged.c_str() + tagged.size();) {
        // A tag holds hex codes joined by underscores: FE, "1f44d_1f3fd", FF gives two code
        // points, the underscore starting the second. Outside a tag an underscore is plain text.
        if (*at == '\xFE' || (inTag && *at == '_')) {
            char* end = nullptr;
            Base::AppendUtf8(restored, static_cast<char32_t>(std::strtoul(at + 1, &end, 16)));
            inTag = *end != '\xFF';
            at = end + (inTag ? 0 : 1);
        } else {
            restored += *at++;
        }
    }
    Require(restored == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto s_Control = SetUp();
    const std::string text = Base::ToUtf8(Base::ToUtf16(Base::AsText({data, size})));
    // The conversion may still leave invalid text, for which only the other checks count.
    const bool isValid = Base::IsValidUtf8(text);
    CheckEmoji(text);

    std::string cut;
    UIHelper::TruncateStringWithLength(text, static_cast<int>(size % 32), cut);
    Require(!isValid || Base::IsValidUtf8(cut));
    const std::string end = s_Control->GetVisibleRichTextRightToLeftInRect(text, {0, 0, 100, 30});
    Require(text.ends_with(end) && (!isValid || Base::IsValidUtf8(end)));

    s_Control->SetText(text);
    s_Control->Rebuild(Engine::CanvasUpdate::PreRender);

    UITypeWriterEffect writer(s_Control);
    // Speed grows with the input so that long texts finish too: 40 bytes give 110 a second, or 11
    // per frame, well inside the ten frames allowed below.
    writer.wordsPerSeconds = 10 + 2.5f * static_cast<float>(size);
    writer.Play(text);
    for (int frame = 0; writer.isPlaying(); ++frame) {
        Require(frame < 10 && (!isValid || Base::IsValidUtf8(s_Control->InputText())));
        Engine::FrameLoop::RunFrame();
    }
    return 0;
}
