#pragma once

#include "base/Event.h"
#include "base/async/Routine.h"
#include "platform/engine/Ref.h"
#include "ui/helpers/MarkupTags.h"

#include <string>
#include <string_view>

namespace KVN::UI {

class KVNText;

/// Reveals a text character by character, with its tags whole and closed. The reveal ends, without the callback, when
/// this object or the text control is destroyed.
class UITypeWriterEffect {
public:
    /// Characters, in fact.
    float wordsPerSeconds = 60;
    Base::Event<> completeCallback;

    explicit UITypeWriterEffect(KVNText* text);
    UITypeWriterEffect(const UITypeWriterEffect&) = delete;
    UITypeWriterEffect& operator=(const UITypeWriterEffect&) = delete;
    ~UITypeWriterEffect();

    [[nodiscard]] bool isPlaying() const noexcept { return !m_Task.empty(); }
    void Play(std::string_view text);
    /// Notifies even when nothing was playing.
    void SkipToEnd();

private:
    Base::Routine Reveal();
    void UpdateText();
    void Stop();

    Engine::Ref<KVNText> m_KVNText;
    MarkupTags m_Markup;
    float m_ElapsedTime = 0;
    size_t m_Length = 0;
    /// The routine's name.
    std::string m_Task;
};

} // namespace KVN::UI
