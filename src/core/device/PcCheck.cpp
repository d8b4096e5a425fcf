#include "core/device/PcCheck.h"

#include "platform/engine/Application.h"
#include "platform/java/Object.h"

#include <atomic>
#include <initializer_list>

namespace KVN::Android {
namespace {

constexpr const char* PlayGamesOnPcFeature = "com.google.android.play.feature.HPE_EXPERIENCE";
constexpr const char* ChromeOsFeature = "org.chromium.arc";

enum class Answer { NotAsked, No, Yes };

std::atomic<Answer> s_PlayGamesPc = Answer::NotAsked;
std::atomic<Answer> s_AnyPc = Answer::NotAsked;

bool HasAnyFeature(std::atomic<Answer>& cache, std::initializer_list<const char*> features) {
    using Engine::Application;
    if (Application::Platform() != Engine::PlatformKind::Android || Application::IsEditor()) {
        return false;
    }
    if (cache == Answer::NotAsked) {
        const Java::Object packages = Java::CurrentActivity().Call<Java::Object>("getPackageManager");
        bool found = false;
        for (const char* feature : features) {
            found |= packages.Call<bool>("hasSystemFeature", feature);
        }
        cache = found ? Answer::Yes : Answer::No;
    }
    return cache == Answer::Yes;
}

} // namespace

bool RunsOnPlayGamesPc() {
    return HasAnyFeature(s_PlayGamesPc, {PlayGamesOnPcFeature});
}

bool RunsOnPc() {
    return HasAnyFeature(s_AnyPc, {PlayGamesOnPcFeature, ChromeOsFeature});
}

void ForgetPcAnswers() {
    s_PlayGamesPc = Answer::NotAsked;
    s_AnyPc = Answer::NotAsked;
}

} // namespace KVN::Android
