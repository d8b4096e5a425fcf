/*
 * Runs a routine that shows a longer piece of a text each frame. Play parses the tags and starts
 * Reveal, which adds up time and lets UpdateText turn it into characters. A task name that is not
 * empty marks a running reveal, so each way to end it must clear that name.
 */
#include "ui/helpers/UITypeWriterEffect.h"

#include "base/Numeric.h"
#include "base/text/Format.h"
#include "base/text/Utf.h"
#include "core/routines/CoroutineMgr.h"
#include "platform/engine/Time.h"
#include "ui/widgets/text/KVNText.h"

namespace KVN::UI {

UITypeWriterEffect::UITypeWriterEffect(KVNText* text) : m_KVNText(text) {}

UITypeWriterEffect::~UITypeWriterEffect() {
    Stop();
}

void UITypeWriterEffect::Play(std::string_view text) {
    static uint32_t s_GlobalUID = 0;
    if (!m_KVNText) {
        return;
    }
    Stop();
    m_Markup = MarkupTags(text);
    m_KVNText->SetText({});
    m_ElapsedTime = 0;
    m_Length = 0;
    m_Task = Base::Format("typewriter_{0}", ++s_GlobalUID);
    CoroutineMgr::StartCoroutine(Reveal(), m_Task);
}

void UITypeWriterEffect::SkipToEnd() {
    if (!m_KVNText) {
        return;
    }
    Stop();
    m_KVNText->SetText(Base::ToUtf8(m_Markup.Text()));
    completeCallback.Raise();
}

void UITypeWriterEffect::Stop() {
    if (isPlaying()) {
        CoroutineMgr::StopCoroutine(std::exchange(m_Task, {}));
    }
}

Base::Routine UITypeWriterEffect::Reveal() {
    while (m_Length < m_Markup.Text().size()) {
        if (!m_KVNText) {
            m_Task.clear();
            co_return;
        }
        m_ElapsedTime += Engine::Time::DeltaTime();
        UpdateText();
        co_yield nullptr;
    }
    // Cleared before the callback, which may call Play again: clearing afterwards would wipe the
    // new routine's name.
    m_Task.clear();
    completeCallback.Raise();
}

void UITypeWriterEffect::UpdateText() {
    int count = Base::SaturatingCast<int>(wordsPerSeconds * m_ElapsedTime);
    if (count < 1) {
        return;
    }
    // Only the time of whole characters is spent. At 60 a second, 0.04 seconds give 2.4, so 2
    // characters appear and about 0.007 seconds carry over.
    m_ElapsedTime -= static_cast<float>(count) / wordsPerSeconds;
    const std::u16string_view text = m_Markup.Text();
    while (count > 0 && m_Length < text.size()) {
        if (const MarkupTags::Span* tag = m_Markup.TagAt(m_Length)) {
            // A tag is passed in one step and costs no character.
            m_Length = tag->End;
        } else {
            Base::NextCodePoint(text, m_Length);
            --count;
        }
    }
    m_KVNText->SetText(m_Markup.CutAt(m_Length));
}

} // namespace KVN::UI
