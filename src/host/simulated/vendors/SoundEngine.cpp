/*
 * Plays sound events by the clock, without sound. A bank is text: a first line with the signature
 * and the bank's name, then lines of an event name followed by a duration, "loop" or the name of
 * an event to stop. PostEvent turns such a line into a voice, and Update, run late in the frame,
 * ends the voices whose time is up or whose object has gone. Every way of ending a voice goes
 * through EndVoices, which calls its end callback.
 */
#include "host/simulated/vendors/SoundEngine.h"

#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Time.h"

#include <limits>

namespace Simulated {
namespace {

using Engine::SceneObject;
using Vendors::AudioResult;

constexpr std::string_view Signature = "BANK";
constexpr std::string_view Looping = "loop";

struct Line {
    std::string_view Word;
    std::string_view Rest;
};

// Finds the line whose first word is exactly `word`. In "BANK Music\nTheme 12.5", "Theme" gives
// the Rest "12.5". Both views point into `text` and are valid only as long as it is.
std::optional<Line> FindLine(std::string_view text, std::string_view word) {
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find('\n'));
        if (const std::string_view first = line.substr(0, line.find(' ')); first == word) {
            return Line{first, Base::Trim(line.substr(first.size()))};
        }
        // The last line may have no newline, so skipping one character more than its length could
        // go past the end of the text.
        text.remove_prefix(std::min(line.size() + 1, text.size()));
    }
    return std::nullopt;
}

std::string NameOf(std::string_view bank) {
    return std::string(FindLine(bank, Signature).value_or(Line()).Rest);
}

} // namespace

// A callback may post, stop or unload, so the search starts afresh after each; what it posts is left alone.
template <class Predicate>
void SoundEngine::EndVoices(Predicate ends) {
    const auto isDue = [&, lastId = m_LastId](const Voice& voice) { return voice.Id <= lastId && ends(voice); };
    for (auto due = std::ranges::find_if(m_Voices, isDue); due != m_Voices.end();
         due = std::ranges::find_if(m_Voices, isDue)) {
        // Copied and erased before the callback runs, because the callback may change m_Voices and
        // invalidate `due`, and must not find this voice still playing.
        const Voice voice = *due;
        m_Voices.erase(due);
        if (voice.OnEnd) {
            voice.OnEnd(voice.Cookie, EndOfEvent, {voice.Id, voice.Object});
        }
    }
}

std::vector<std::string> SoundEngine::LoadedBanks() const {
    std::vector<std::string> names;
    for (const Bank& bank : m_Banks) {
        names.push_back(NameOf(bank.Text));
    }
    return names;
}

std::vector<std::string> SoundEngine::PlayingEvents() const {
    std::vector<std::string> names;
    for (const Voice& voice : m_Voices) {
        names.emplace_back(voice.Event);
    }
    return names;
}

std::optional<float> SoundEngine::Parameter(const std::string& name) const {
    const auto found = m_Parameters.find(name);
    return found != m_Parameters.end() ? std::optional(found->second) : std::nullopt;
}

AudioResult SoundEngine::LoadBank(Base::ByteView memory, uint32_t& bankId) {
    const std::string_view text(reinterpret_cast<const char*>(memory.data()), memory.size());
    if (reinterpret_cast<uintptr_t>(memory.data()) % BankAlignment != 0) {
        return AudioResult::InvalidParameter;
    }
    if (!text.starts_with(Signature)) {
        return AudioResult::InvalidFile;
    }
    Engine::FrameLoop::On(Engine::Phase::Late).AddOnce({this, &SoundEngine::Update});
    Note("LoadBank", NameOf(text));
    // Banks and voices draw their ids from one counter, which also lets EndVoices tell older
    // voices from newer ones.
    bankId = ++m_LastId;
    // Keeps a view, not a copy: the caller's memory has to stay valid and unchanged while the bank
    // is loaded.
    m_Banks.push_back({bankId, text});
    return AudioResult::Success;
}

AudioResult SoundEngine::UnloadBank(uint32_t bankId, const uint8_t* memory) {
    const auto bank = std::ranges::find(m_Banks, bankId, &Bank::Id);
    // The address must be the one the bank was loaded from; a matching id alone is not enough.
    if (RefuseUnloads || bank == m_Banks.end() || static_cast<const void*>(bank->Text.data()) != memory) {
        return AudioResult::Fail;
    }
    Note("UnloadBank", NameOf(bank->Text));
    // Removed before its voices end, so that an end callback cannot post an event from this bank
    // again.
    m_Banks.erase(bank);
    EndVoices([&](const Voice& voice) { return voice.BankId == bankId; });
    return AudioResult::Success;
}

uint32_t SoundEngine::PostEvent(const std::string& name, SceneObject* object, uint32_t flags, EventCallback callback,
                                void* cookie) {
    std::optional<Line> line;
    // The search also fills `line`, leaving it at the match in the bank found. If several banks
    // have the event, the one loaded first wins.
    const auto bank =
        std::ranges::find_if(m_Banks, [&](const Bank& each) { return (line = FindLine(each.Text, name)).has_value(); });
    if (!object || bank == m_Banks.end()) {
        return InvalidPlayingId;
    }
    // This component is what IsObjectRegistered looks for, and nothing here removes it when the
    // voice ends.
    object->GetOrAddComponent<Vendors::SoundObject>();
    // "loop" never ends by time and "2.5" ends after 2.5 seconds. Text that is not a number gives
    // nullopt and is taken as the name of an event to stop.
    const std::optional<double> seconds =
        line->Rest == Looping ? std::numeric_limits<double>::infinity() : Base::TryParse<double>(line->Rest);
    const uint32_t id = ++m_LastId;
    // A stop event has no duration, so its own voice is due at the next Update.
    m_Voices.push_back({id, bank->Id, line->Word, object, Engine::Time::UnscaledTimeAsDouble() + seconds.value_or(0),
                        (flags & EndOfEvent) ? callback : nullptr, cookie});
    if (!seconds) {
        // Copied because an end callback may unload the bank, after which its memory may be gone
        // while the search still compares names.
        const std::string stopped(line->Rest);
        // Stops the event on this object only; the same event on another object plays on.
        EndVoices([&](const Voice& voice) { return voice.Event == stopped && voice.Object == object; });
    }
    return id;
}

void SoundEngine::StopAll() {
    EndVoices([](const Voice&) { return true; });
}

void SoundEngine::StopAll(SceneObject& object) {
    EndVoices([&](const Voice& voice) { return voice.Object == &object; });
}

bool SoundEngine::IsObjectRegistered(const SceneObject* object) const {
    return object && object->GetComponent<Vendors::SoundObject>();
}

void SoundEngine::SetSwitch(const std::string& group, const std::string& state, SceneObject* /*object*/) {
    Note("SetSwitch", group, state);
}

void SoundEngine::SetParameter(const std::string& name, float value, SceneObject* /*object*/) {
    m_Parameters[name] = value;
}

void SoundEngine::Terminate() {
    Note("Terminate");
    // Voices end while the banks are still listed, since their event names point into the banks'
    // text.
    StopAll();
    m_Banks.clear();
}

void SoundEngine::Update() {
    const double now = Engine::Time::UnscaledTimeAsDouble();
    // PostEvent refuses a null object, so an empty one here has gone since. A looping voice has an
    // infinite EndTime and is never due by time.
    EndVoices([&](const Voice& voice) { return voice.EndTime <= now || !voice.Object; });
}

} // namespace Simulated
