/*
 * Drives the sound manager and its GameAudio front against a simulated sound engine, with
 * settings, event tables and banks supplied as text. An event is looked up in the table, its bank
 * is loaded after the banks it depends on, and a bank no longer held goes at a later tick, so the
 * tests play or stop something, step the clock and compare the engine's loaded banks and playing
 * events. Settings and files must be in place before Init. The last tests check bank memory, the
 * dependency table and the native audio service without the fixture.
 */
#include "app/device/PlatformUtil.h"
#include "base/ScopeExit.h"
#include "core/assets/TextAssetEx.h"
#include "host/simulated/vendors/Analytics.h"
#include "host/simulated/vendors/SoundEngine.h"
#include "integrations/audio/GameAudio.h"
#include "integrations/audio/MemoryBankInfo.h"
#include "integrations/audio/SDKWwiseMgr.h"
#include "integrations/audio/SoundBankUtility.h"
#include "integrations/audio/WwiseSettings.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SystemInfo.h"
#include "platform/vendors/Vendor.h"
#include "support/content/ResourceTest.h"
#include "support/integrations/FrameworkTest.h"

#include <thread>

namespace {

using Engine::SceneObject;
using Render::GameAudio;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Manager = KVN::SDKWwiseMgr;

const std::string Folder = "Assets/Audio/v2/Android/";
const std::string GlobalPath = "Assets/Audio/v2/WwiseGlobal.prefab";

class Audio : public Testing::FrameworkTest {
protected:
    void Package() {
        // The root is given with a backslash while the files below are keyed with slashes, so
        // loading works only if the manager brings both to one form.
        Testing::WriteSettings<SDK::Wwise::WwiseSettings>(
            R"({"audioRootPath": "Assets\\Audio", "audioVersion": "v2"})");
        Testing::InitResources(m_Files);
    }

    // The log is cleared after Init, so that Errors() holds only what the test itself causes. The
    // engine's own list of calls is kept and still begins with the load of Init.
    void Start() {
        Package();
        Await(Manager::Init(false));
        ClearLog();
    }

    // One tick is twelve steps of 0.25, thus 3 units of simulated time; Ticks(4) makes 48 steps.
    static void Ticks(int count) { Step(count * 12, 0.25); }
    std::vector<std::string> Banks() const { return m_Engine.LoadedBanks(); }

    Simulated::SoundEngine& m_Engine = *Simulated::SoundEngine::Instance();
    // A bank's text names it on the first line, and that name, not the path, is what Banks()
    // reports: Chinese/Voice.bytes shows up as "zh". The lines after it give an event with its
    // length or "loop", or a stop event with the event it ends. The gaps matter to the tests:
    // Play_typo is listed under Fight but absent from that bank, Lost and Needy have no file, and
    // Broken is no valid bank.
    Testing::AssetFiles m_Files{
        {GlobalPath, R"({"name": "WwiseGlobal"})"},
        {Folder + "soundBankEvents.audio", R"({"events": {
            "Play_hit": {"bankName": "Fight"}, "Play_march": {"bankName": "Fight"}, "Play_typo": {"bankName": "Fight"},
            "Play_near": {"bankName": "Common", "maxAttenuation": 50}, "Play_rossi_foot": {"bankName": "Common"},
            "Play_theme": {"bankName": "Music"}, "Play_hello": {"bankName": "Voice"},
            "Play_lost": {"bankName": "Lost"}, "Play_needy": {"bankName": "Needy"}}})"},
        {Folder + "multilingualSoundBankDics.audio",
         R"json({"languageBanks": {"Chinese/Voice": "Voice", "English(US)/Voice": "Voice"}})json"},
        {Folder + "dependenceBank.audio", R"({"dependencies": {"Fight": ["Weapons", "Common"], "Music": ["Common"],
            "Lost": ["Weapons", "Common"], "Needy": ["Weapons", "Common", "Broken"]}})"},
        {Folder + "Init.bytes", "BANK Init"},
        {Folder + "Fight.bytes", "BANK Fight\nPlay_hit 0.2\nPlay_march loop\nStop_march Play_march"},
        {Folder + "Weapons.bytes", "BANK Weapons"},
        {Folder + "Common.bytes", "BANK Common\nPlay_near loop\nPlay_rossi_foot loop"},
        {Folder + "Music.bytes", "BANK Music\nPlay_theme loop"},
        {Folder + "Broken.bytes", "garbage"},
        {Folder + "Chinese/Voice.bytes", "BANK zh\nPlay_hello 0.1"},
        {Folder + "English(US)/Voice.bytes", "BANK en\nPlay_hello 0.1"}};
};

TEST_F(Audio, LoadsDependenciesFirstAndUnloadsAtTheSecondTickAfterTheLastEvent) {
    Start();
    std::vector<std::string> heard;
    Manager::PlayEvent("Play_hit", nullptr, [&](auto, const std::string& event, const std::string& bank, auto&) {
        heard.push_back(event + "@" + bank);
    });
    Manager::PlayEvent("Play_march");
    // Play_hit ends after 0.2 and reports once, but the looping Play_march still holds Fight, and
    // through it Weapons and Common, however many ticks pass.
    Ticks(4);
    EXPECT_THAT(heard, ElementsAre("Play_hit@Fight"));
    EXPECT_THAT(Banks(), ElementsAre("Init", "Weapons", "Common", "Fight"));

    // Two extra steps put the stop between two ticks, so that the first Ticks(1) crosses one tick,
    // which must leave the banks loaded, and the second crosses the one that unloads them.
    Step(2, 0.25);
    Manager::StopEvent("Stop_march");
    Ticks(1);
    EXPECT_EQ(Banks().size(), 4U);
    Ticks(1);
    EXPECT_THAT(Banks(), ElementsAre("Init"));

    Manager::PlayEvent("Play_march");
    EXPECT_THAT(m_Engine.PlayingEvents(), ElementsAre("Play_march"));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Audio, GivesBanksBackWhateverBecomesOfTheEvent) {
    Start();
    // The final 0 asks for no notice of the end, so this callback must not run although the event
    // ends.
    Manager::PlayEvent("Play_hit", nullptr, [](auto&&...) { ADD_FAILURE() << "The end was not asked for."; }, 0);
    Manager::PlayEvent("Play_hit", nullptr, [](auto&&...) { throw Base::Exception("careless"); });
    // The table knows this event but its bank does not, so nothing starts and no end will come;
    // the hold on the bank must be given back all the same.
    Manager::PlayEvent("Play_typo");
    Await(Manager::Init(false));
    Ticks(3);
    EXPECT_THAT(Banks(), ElementsAre("Init"));
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("careless")));
}

// Lost fails on its own missing file after its dependencies have loaded, Needy already on its
// dependency Broken. Either way Weapons is left loaded with nothing to use it and must go by the
// ticks, while the pinned Common stays.
TEST_F(Audio, RecyclesTheUnpinnedDependenciesOfAFailedLoad) {
    Start();
    Manager::PinBank("Common");
    for (const auto& [event, error] :
         {std::pair{"Play_lost", "'Lost': AK_PathNotFound"}, {"Play_needy", "'Broken': AK_InvalidFile"}}) {
        Manager::PlayEvent(event);
        EXPECT_THAT(Errors(), Contains(HasSubstr(error)));
        EXPECT_THAT(Banks(), Contains("Weapons"));
        Ticks(3);
        EXPECT_THAT(Banks(), ElementsAre("Init", "Common"));
    }
}

TEST_F(Audio, PinsHoldBanksAndNeverDisturbTheCounts) {
    Start();
    const auto first = SceneObject::Create();
    const auto second = SceneObject::Create();
    Manager::PlayEvent("Play_theme", first);
    Manager::LoadBank("Music");
    Manager::UnloadBank("Music");
    Manager::PlayEvent("Play_theme", second);
    // This ends the event of `first` alone. The one on `second` still holds Music, and the load
    // and unload in between cancel out.
    Manager::StopAll(first);
    Ticks(3);
    EXPECT_THAT(Banks(), ElementsAre("Init", "Music"));

    Manager::PinBank("Music");
    Manager::StopAll(second);
    Ticks(3);
    EXPECT_THAT(Banks(), ElementsAre("Init", "Music"));

    Manager::PlayEvent("Play_theme", first);
    // Unpinning takes away the pin and nothing else: Music was pinned with one event playing, a
    // second joins, and after the first stops the bank must still be there for the other.
    Manager::UnpinBank("Music");
    Manager::PlayEvent("Play_theme", second);
    Manager::StopAll(first);
    Ticks(3);
    EXPECT_THAT(m_Engine.PlayingEvents(), ElementsAre("Play_theme"));
    Manager::StopAll();
    Ticks(3);
    EXPECT_THAT(Banks(), ElementsAre("Init"));
}

// The callback starts the event again while its bank is being unloaded, so the manager must cope
// with a new load from inside an unload. None of the three banks was pinned here, so unpinning
// them lets Fight go under a looping event. The second play passes no callback, so the event
// restarts once.
TEST_F(Audio, AnEventThatAnUnloadEndsMayPlayAgainFromItsCallback) {
    Start();
    Manager::PlayEvent("Play_march", nullptr, [](auto&&...) { Manager::PlayEvent("Play_march"); });
    GameAudio::UnpinBanks("Common|Weapons|Fight", "|");
    Ticks(5);
    EXPECT_THAT(m_Engine.Calls(), Contains("UnloadBank Fight"));
    EXPECT_THAT(m_Engine.PlayingEvents(), ElementsAre("Play_march"));
    EXPECT_THAT(Banks(), ElementsAre("Init", "Weapons", "Common", "Fight"));
}

// The engine may still read a bank that it refused to unload, so the bank must stay listed. The
// refusal is reported once, not again at each of the ten ticks.
TEST_F(Audio, KeepsTheMemoryOfABankThatTheMiddlewareWillNotUnload) {
    Start();
    Manager::LoadBank("Music");
    m_Engine.RefuseUnloads = true;
    Manager::ClearBanks();
    Ticks(10);
    EXPECT_THAT(Banks(), ElementsAre("Init", "Music"));
    EXPECT_THAT(Simulated::Crashlytics::Instance()->Calls(),
                ElementsAre("SetCustomKey unload_bank Music", "LogException Failed to unload bank memory: AK_Fail"));
}

// The crash reporter is told the bank's name before the unload, so a throw for Weapons leaves that
// bank loaded. Music and Common, due at the same time, must still go, and the single error shows
// that Weapons is not tried again at later ticks.
TEST_F(Audio, AnUnloadThatThrowsStopsNeitherItsTickNorTheNext) {
    struct Refusing final : Vendors::Crashlytics {
        void SetUserId(const std::string&) override {}
        void SetCustomKey(const std::string&, const std::string& value) override {
            if (value == "Weapons") {
                throw Base::Exception("no room for keys");
            }
        }
        void Log(const std::string&) override {}
        void LogException(const std::exception&) override {}
    };
    Start();
    Vendors::Vendor<Vendors::Crashlytics>::Install(std::make_shared<Refusing>());
    for (const char* bank : {"Music", "Weapons", "Common"}) {
        Manager::LoadBank(bank);
        Manager::UnloadBank(bank);
    }
    Ticks(3);
    EXPECT_THAT(Banks(), ElementsAre("Init", "Weapons"));
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("no room for keys")));

    // A later event must still get its banks unloaded, which shows that the ticking itself
    // outlived the exception.
    Manager::PlayEvent("Play_theme");
    Manager::StopAll();
    Ticks(3);
    EXPECT_THAT(Banks(), ElementsAre("Init", "Weapons"));
    // The vendor is installed for the whole process, so the simulated one is put back for the
    // tests that follow.
    Vendors::Vendor<Vendors::Crashlytics>::Install(Simulated::Crashlytics::Instance());
}

// Chinese has a voice bank of its own. French has none in languageBanks, so the same event then
// loads the English(US) one, and both stay until the ticks take them.
TEST_F(Audio, VoiceBanksFollowTheLanguageAndFallBackToEnglish) {
    Start();
    for (const char* language : {"Chinese", "French"}) {
        Manager::SetCurrentLanguage(language);
        Manager::PlayEvent("Play_hello");
    }
    EXPECT_THAT(Banks(), ElementsAre("Init", "zh", "en"));
    Ticks(3);
    EXPECT_THAT(Banks(), ElementsAre("Init"));
}

TEST_F(Audio, DropsWhatCannotBeHeardOrMayNotBePlayed) {
    Start();
    const auto source = SceneObject::Create();
    // The distance from the origin is the root of 900 + 1600, exactly 50, which is Play_near's
    // maxAttenuation: at the limit itself the event is already dropped. Without a source it is not
    // played either.
    source->GetTransform()->SetPosition({0, 30, 40});
    Manager::PlayEvent("Play_near");
    Manager::PlayEvent("Play_near", source);
    GameAudio::PlayEvent("Play_rossi_foot");
    Manager::PlayEvent("Stop_march");
    Manager::PlayEvent("Play_unknown");
    std::thread([] { Manager::PlayEvent("Play_theme"); }).join();
    // A volume of 1 still counts as silent and drops the event without an error; 2, set further
    // down, is enough to play.
    Manager::SetSoundVolume(1);
    Manager::PlayEvent("Play_theme");
    EXPECT_THAT(m_Engine.PlayingEvents(), IsEmpty());
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Use StopEvent"), HasSubstr("not found"), HasSubstr("non-main")));

    GameAudio::PlayEvent("Play_rossi_foot", nullptr, nullptr, 0, true);
    Manager::SetSoundVolume(2);
    const auto hero = SceneObject::Create("Hero");
    // From here the source is about 49.2 away, the root of 900 + 1521, just inside the limit of
    // 50, so Play_near is now heard.
    hero->GetTransform()->SetPosition({0, 0, 1});
    Manager::SwitchAkAudioListener(hero);
    Manager::PlayEvent("Play_near", source);
    EXPECT_THAT(m_Engine.PlayingEvents(), ElementsAre("Play_rossi_foot", "Play_near"));

    Engine::DestroyImmediate(hero);
    // The pointer is still set but its object is destroyed, so the listener must return to the
    // global object.
    Manager::SwitchAkAudioListener(hero);
    EXPECT_TRUE(Manager::WwiseGlobal()->GetComponentInChildren<Vendors::SoundListener>());
}

TEST_F(Audio, InitAppliesStoredVolumesAndArrangesOneTermination) {
    // Stored before Start, so that Init finds it; master_volume has no stored value and comes out
    // as 100.
    Engine::Preferences::SetInt("music_volume", 30);
    Start();
    Await(Manager::Init(true));
    EXPECT_EQ(m_Engine.Parameter("music_volume"), 30);
    EXPECT_EQ(m_Engine.Parameter("master_volume"), 100);
    GameAudio::SetMusicVolume(0);
    // An infinite value must be ignored, so the parameter keeps the 0 set just before.
    GameAudio::SetRTPCValue("music_volume", INFINITY, nullptr);
    EXPECT_EQ(m_Engine.Parameter("music_volume"), 0);
    EXPECT_EQ(Engine::Preferences::GetInt("music_volume", -1), 0);
    KVN::PlatformUtil::OnQuitGame.Raise();
    // Init ran twice, yet the Init bank is loaded once and quitting terminates the engine once.
    EXPECT_THAT(m_Engine.Calls(), ElementsAre("LoadBank Init", "Terminate"));
}

// Without resources Init reports an invalid operation, and with resources but no global prefab a
// missing file. The prefab is still missing for the listed device, so the last Init can succeed
// only by skipping the set-up.
TEST_F(Audio, InitFailsClearlyWithoutItsAssetsAndSkipsListedDevices) {
    EXPECT_THROW(Await(Manager::Init(false)), Base::InvalidOperationException);
    m_Files.erase(GlobalPath);
    Package();
    EXPECT_THROW(Await(Manager::Init(false)), Base::FileNotFoundException);
    EXPECT_NO_THROW(Manager::SwitchAkAudioListener(nullptr));
    // The device's facts are the process's: later tests play on the usual one.
    const Base::ScopeExit usualDevice([usual = Engine::SystemInfo::Get()] { Engine::SystemInfo::Set(usual); });
    Engine::SystemInfo::Set({.DeviceModel = "OnePlus ONEPLUS A3010"});
    EXPECT_NO_THROW(Await(Manager::Init(false)));
}

TEST_F(Audio, SplitsBankListsOnPlainTextWhateverItsCase) {
    Start();
    // The separator is literal text, not a pattern: "." splits at the dot alone. "and" matches AND
    // whatever its case, and an empty separator leaves the whole string as one name.
    GameAudio::LoadBanks("Music.Common", ".");
    GameAudio::LoadBanks("WeaponsANDFight", "and");
    GameAudio::LoadBanks("Chinese/Voice", "");
    EXPECT_THAT(Banks(), ElementsAre("Init", "Music", "Common", "Weapons", "Fight", "zh"));
}

TEST(MemoryBankInfo, CopiesOnlyUnalignedBytes) {
    alignas(16) static constexpr std::array<uint8_t, 12> Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Offset 0 is aligned to 16, so the bank must point at the given bytes themselves; offset 8 is
    // not, so it must point at an aligned copy with equal content. The array is static, so the
    // borrowed bytes outlive the bank.
    for (const size_t offset : {0U, 8U}) {
        KVN::Wwise::MemoryBankInfo bank;
        const uint8_t* start = Bytes.data() + offset;
        EXPECT_EQ(bank.Load(std::make_unique<KVN::Misc::TextAssetExStream>(start, 4)), 4U);
        EXPECT_EQ(bank.inMemoryBankPtr == start, offset == 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bank.inMemoryBankPtr) % 16, 0U);
        EXPECT_TRUE(std::ranges::equal(bank.Memory(), std::span(start, 4)));
    }
}

TEST(SoundBankUtility, ABankDependsOnThoseThatCarryWhatItLeavesOut) {
    const auto calculate = [](const char* xml) {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(xml));
        const std::vector<pugi::xml_node> banks(document.begin(), document.end());
        return KVN::Wwise::SoundBankUtility::CalculateDependenceBank(banks);
    };
    // The first bank lacks file 10, which it lists as excluded and B includes, and file 12, which
    // C carries with Streaming="false"; entries without an Id are passed over. The key comes from
    // Path, with slashes turned and the extension gone, while the needed banks are given by
    // ShortName. B and C lack nothing and get no entry.
    const auto table = calculate(R"(
        <B><Path>Chinese\A.bnk</Path><Media><File Id="12"/><File Streaming="false"/></Media>
           <IncludedEvents><E><ExcludedMemoryFiles><File Id="10"/></ExcludedMemoryFiles></E></IncludedEvents></B>
        <B><ShortName>B</ShortName><IncludedMemoryFiles><File Id="10"/><File/></IncludedMemoryFiles></B>
        <B><Path>c.bnk</Path><ShortName>C</ShortName><Media><File Id="12" Streaming="false"/></Media></B>)");
    ASSERT_EQ(table.size(), 1U);
    const auto& needed = table.At("Chinese/A");
    EXPECT_THAT(std::vector(needed.begin(), needed.end()), ElementsAre("B", "C"));
    // A bank with neither a path nor a name is invalid data, and two banks with the same path are
    // refused instead of one replacing the other.
    EXPECT_THROW(calculate("<B/>"), Base::InvalidDataException);
    EXPECT_THROW(calculate("<B><Path>x/A</Path></B><B><Path>x/A</Path></B>"), Base::ArgumentException);
}

struct ClipPlayer final : Render::INativeAudioService {
    std::vector<float> Scales;

    // Returning the id lets a test tell a call that reached the service from the 0 that PlayAudio
    // gives without one.
    int Play(int id, Engine::Transform*) override { return id; }
    void Pause(int, bool) override {}
    void Stop(int) override {}
    void Stop(Engine::Transform*) override {}
    void StopChannel(Render::AudioChannelType) override {}
    void StopAll() override {}
    void OnVolumeChange(bool, float scale) override { Scales.push_back(scale); }
    float GetMusicSetting() override { return 0; }
    float GetSoundSetting() override { return 0; }
    bool GetIsMusicOpen() override { return true; }
    bool GetIsSoundOpen() override { return true; }
    void SetAudioProxy(std::shared_ptr<Render::IAudioProxy>) override {}
};

// Two changes come before there is a service, and only the later, 0.5, is kept. Registering null
// must not use it up, and registering the same player twice must not deliver it twice.
TEST(NativeAudio, TheLastVolumeChangeWaitsForAServiceAndArrivesOnce) {
    const auto player = std::make_shared<ClipPlayer>();
    GameAudio::OnValidate(true, 0.25F);
    GameAudio::OnValidate(false, 0.5F);
    GameAudio::RegisterNativeService(nullptr);
    EXPECT_EQ(GameAudio::PlayAudio(7), 0);
    GameAudio::RegisterNativeService(player);
    GameAudio::RegisterNativeService(player);
    EXPECT_EQ(GameAudio::PlayAudio(7), 7);
    EXPECT_THAT(player->Scales, ElementsAre(0.5F));
}

} // namespace
