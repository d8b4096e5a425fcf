/*
 * Checks the path of a text from its packed language file to the player. The first tests read
 * tables straight from bytes, covering damaged files, colliding hashes and patches laid over a
 * table. The next go through the manager, which picks a language, loads its table on demand, joins
 * split files and answers with the key when it has no text. The last ones parse rich messages,
 * JSON texts whose arguments may be messages themselves. Language, tables and registered functions
 * live for the process, so tests that need a true restart run in a new one.
 */
#include "config/localization/BinaryLocalizationTable.h"
#include "config/localization/LocalizationParse.h"
#include "config/localization/LocalizationSetting.h"
#include "content/streaming/StreamingManager.h"
#include "content/streaming/StreamingSettings.h"
#include "core/update/FrameUpdateRegistry.h"
#include "pack/Tables.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "support/config/Texts.h"
#include "support/main/Process.h"

namespace {

using namespace KVN;
using namespace Localization;
using namespace Testing;
using namespace testing;
using Mgr = LocalizationMgr;
using Messages = Mgr::LocalizationParse;

// Gives null if the table cannot be read. The bytes move into the stream, which the table then
// owns.
std::shared_ptr<BinaryLocalizationTable> Open(Base::Bytes bytes) {
    return BinaryLocalizationTable::Load(std::make_unique<Base::MemoryStream>(std::move(bytes)));
}

// Packs and reads back in one go, so an error made alike on both sides would go unnoticed here.
// The bytes written by hand guard against that.
std::shared_ptr<BinaryLocalizationTable> TableOf(const Base::ValueMap& texts) {
    return Open(Pack::BuildLanguage(texts));
}

// Copies the text out of the view while the table is still alive, since callers pass temporary
// tables. An absent key gives nullopt, which keeps it apart from an empty text.
std::optional<std::string> Find(ILocalizationTable& table, std::string_view key) {
    std::string_view text;
    return table.TryGetValue(key, text) ? std::optional(std::string(text)) : std::nullopt;
}

/// One entry, "a" = "Hé", whose hash is 1644206662.
const Base::Bytes HandWritten{1, 0, 0, 0, 0x46, 0x9A, 0x00, 0x62, 12, 0, 0, 0, 3, 'H', 0xC3, 0xA9, 1, 'a'};

using LanguageFile = EngineTest;

TEST_F(LanguageFile, ReadsBytesWrittenByHand) {
    const auto table = Open(HandWritten);
    EXPECT_EQ(Find(*table, "a"), "Hé");
    EXPECT_EQ(Find(*table, "b"), std::nullopt);
    EXPECT_THAT(table->GetAllLocaleKeys(), ElementsAre("a"));
    EXPECT_EQ(Pack::BuildLanguage(Base::ValueMap{{"a", "Hé"}}), HandWritten);
    // The hash runs over UTF-16 units, not UTF-8 bytes: this character counts as the two
    // surrogates 0xD83D and 0xDE00, each mixed in by xor and then multiplied.
    EXPECT_EQ(BinaryLocalizationTable::CalculateHash("😀"), int32_t(((3u ^ 0xD83D) * 16777619u ^ 0xDE00) * 16777619u));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(LanguageFile, ReportsEveryTruncationAndAbsurdCount) {
    // Without the precise search a lookup does not compare the stored key, and a cut through the
    // key at the end of the file would pass unnoticed.
    BinaryLocalizationTable::preciseSearch = true;
    // Tries each length from nothing up to one byte short. The failure may come on loading or on
    // lookup, but it must log exactly one error.
    for (auto end = HandWritten.begin(); end != HandWritten.end(); ++end) {
        ClearLog();
        const auto table = Open({HandWritten.begin(), end});
        EXPECT_TRUE(!table || !Find(*table, "a"));
        EXPECT_THAT(Errors(), SizeIs(1));
    }
    EXPECT_EQ(Open({0xFF, 0xFF, 0xFF, 0x7F}), nullptr);
    EXPECT_EQ(Open({0xFF, 0xFF, 0xFF, 0xFF}), nullptr);
    // A count of zero is valid and gives an empty table, unlike the huge and the negative count
    // above.
    EXPECT_NE(Open({0, 0, 0, 0}), nullptr);
}

// Looks for two keys with the same 32-bit hash. With that many possible values a pair is expected
// after some 80,000 keys, so the search is short.
TEST_F(LanguageFile, ComparesKeysWhereHashesCollide) {
    std::unordered_map<int32_t, std::string> seen;
    std::string first, second;
    for (uint64_t n = 1; first.empty(); ++n) {
        // Multiplying by an odd number maps different n to different 64-bit values, so equal
        // hashes always belong to different keys.
        second = fmt::format("{:x}", n * 0x9E3779B97F4A7C15u);
        // Stores the new key under its hash and takes out the one stored before. The result is
        // empty until a hash comes up twice, which ends the loop.
        first = std::exchange(seen[BinaryLocalizationTable::CalculateHash(second)], second);
    }
    const auto both = TableOf({{first, "one"}, {"other", "x"}, {second, "two"}});
    EXPECT_EQ(Find(*both, first), "one");
    EXPECT_EQ(Find(*both, second), "two");

    // A hash that occurs once in the table is trusted by default, so an absent key can be answered
    // with another key's text. The precise search compares the key as well and finds nothing.
    EXPECT_EQ(Find(*TableOf({{first, "one"}}), second), "one");
    BinaryLocalizationTable::preciseSearch = true;
    EXPECT_EQ(Find(*TableOf({{first, "one"}}), second), std::nullopt);
}

// The first lookup puts "base" into the cache, and a patch added later must still win. Among
// patches the one added first is asked first. Adding a name again keeps its place in that order
// and empties the table it held, even though the test still has a pointer to that one.
TEST_F(LanguageFile, AsksPatchesInOrderBeforeItsCache) {
    const auto table = TableOf({{"a", "base"}});
    EXPECT_EQ(Find(*table, "a"), "base");
    const auto replaced = TableOf({{"a", "first"}, {"b", "first"}});
    table->AddLocalization("1", replaced);
    table->AddLocalization("2", TableOf({{"a", "second"}}));
    EXPECT_EQ(Find(*table, "a"), "first");
    table->AddLocalization("1", TableOf({{"a", "again"}}));
    EXPECT_EQ(Find(*table, "a"), "again");
    EXPECT_EQ(Find(*replaced, "b"), std::nullopt);
}

using Language = EngineTest;

TEST_F(Language, TheChoiceSurvivesARestart) {
    Engine::Application::SetLanguage(Engine::SystemLanguage::ChineseTraditional);
    Mgr::Init("Texts");
    // The new process started below runs this same test and takes this branch. The stored choice
    // outranks the system's language there, and an unknown language falls back to English.
    // Returning here keeps it from starting a further process.
    if (ProcessRole() == "restarted") {
        EXPECT_EQ(Mgr::CurrentLanguage(), "ar");
        Mgr::Init("Texts", "klingon");
        EXPECT_EQ(Mgr::CurrentLanguage(), "en");
        return;
    }
    EXPECT_EQ(Mgr::CurrentLanguage(), "zh");
    EXPECT_EQ(Mgr::LocateLanguageAsset("zh"), "Texts/zh.bytes");
    EXPECT_THROW(Mgr::Init(""), Base::Exception);
    // The code is accepted in capitals and stored, which is what the new process reads back as
    // "ar".
    Mgr::SetLocalizationLanguage("AR");
    EXPECT_EQ(RunInNewProcess("restarted"), 0);
}

// Blank texts count as absent, so the key is shown in their place. A text that exists just in
// German is not borrowed while English is chosen, although HasKey can report it.
TEST_F(Language, AnswersTextsAndFallsBackToKeys) {
    InitResources(WithTexts({{"LC_a", "A"}, {"LC_blank", ""}}, "en", WithTexts({{"LC_a", "Ä"}, {"LC_de", "x"}}, "de")));
    EXPECT_EQ(Mgr::Get("LC_a"), "A");
    EXPECT_EQ(Mgr::Get("LC_blank"), "LC_blank");
    EXPECT_EQ(Mgr::Get("LC_de"), "LC_de");
    EXPECT_TRUE(Mgr::HasKey("LC_de", 3));

    // A weak pointer shows that changing the language really frees the old table.
    const std::weak_ptr english = Mgr::GetLanguageTable();
    Mgr::SetLocalizationLanguage("de");
    EXPECT_TRUE(english.expired());
    EXPECT_EQ(Mgr::GetText("LC_a"), "Ä");
    EXPECT_TRUE(Mgr::HasKey("LC_de", 0));
    // Releasing drops the table but not the choice, so the next lookup loads German again.
    Mgr::ReleaseLanguage();
    EXPECT_EQ(Mgr::Get("LC_a"), "Ä");

    // With this preference set before Init, lookups answer with the keys themselves.
    Engine::Preferences::SetInt("ShowLCKey", 1);
    Mgr::Init(Mgr::DefaultAssetPath);
    EXPECT_EQ(Mgr::Get("LC_a"), "LC_a");
    EXPECT_THAT(Errors(), IsEmpty());
}

// The failed first lookup must not be remembered: once the locator points to the right folder, the
// same key finds its text.
TEST_F(Language, WorksWithoutItsSettingsAndRetriesAMissingFile) {
    InitResources({{"Assets/Other/en.lang", R"({"LC_a": "A"})"}});
    EXPECT_EQ(Mgr::Get("LC_a"), "LC_a");
    Mgr::SetLanguageAssetLocator([](const std::string& language) { return "Assets/Other/" + language + ".bytes"; });
    EXPECT_EQ(Mgr::Get("LC_a"), "A");
}

std::vector<std::string> s_LoggedErrors;

// A plain function, so the same pointer can be given to Add and later to Remove. That is why the
// messages go to a variable outside the test.
void KeepError(const std::string& message, const std::string&, Engine::LogType type) {
    if (type == Engine::LogType::Error) {
        s_LoggedErrors.push_back(message);
    }
}

// Unlike the fixtures, this process never registers the engine's types.
TEST(LanguageBeforeTheEngine, ALookupGivesTheKeyWithAnErrorLine) {
    // Types stay registered for the life of a process.
    if (!InFreshProcess()) {
        return;
    }
    Engine::Application::Configure({.DataPath = ScratchDir() / "data",
                                    .PackagePath = ScratchDir() / "package",
                                    .PersistentDataPath = ScratchDir() / "persistent",
                                    .TemporaryCachePath = ScratchDir() / "cache"});
    // Attached before Init, so an error logged during the set-up is kept too.
    Engine::Log::MessageReceivedThreaded.Add(&KeepError);
    Mgr::Init("Texts");
    EXPECT_EQ(Mgr::Get("LC_a"), "LC_a");
    EXPECT_EQ(Mgr::GetView("LC_b"), "LC_b");
    EXPECT_THAT(s_LoggedErrors, Contains(HasSubstr("is not registered")));
    Engine::Log::MessageReceivedThreaded.Remove(&KeepError);
}

// An argument list is spread over the placeholders, as {1, 2} gives "1 of 2". If a placeholder has
// no argument, the caller gets the key and the log gets one line, worded differently for one, two,
// three or an array of arguments.
TEST_F(Language, AFailedFormatIsLoggedAndGivesTheKey) {
    InitTexts({{"LC_two", "{0:N0} of {1}"}, {"LC_four", "{3}"}});
    EXPECT_EQ(Mgr::Format("LC_two", 1200, "gold"), "1,200 of gold");
    EXPECT_EQ(Mgr::Format("LC_two", Base::ValueList{1, 2}), "1 of 2");
    EXPECT_EQ(Mgr::Format("LC_two", 7), "LC_two");
    EXPECT_EQ(Mgr::Format("LC_four", 7, "x"), "LC_four");
    EXPECT_EQ(Mgr::Format("LC_four", 1, 2, 3), "LC_four");
    EXPECT_EQ(Mgr::FormatWithStringArray("LC_two", {"x"}), "LC_two");
    EXPECT_THAT(Errors(), ElementsAre(StartsWith("Locale format failed, key: LC_two, arg: 7, message: "),
                                      HasSubstr("arg0: 7, arg1: x,"), HasSubstr("args length: 3,"),
                                      StartsWith("Failed format. key:LC_two, args.Length = 1. ")));
}

using SplitFiles = ContentTest;

// One split is packaged with the base texts and joins at the first lookup. The other belongs to
// the group Story, which is not packaged, so LC_a stays "base" until that group is retrieved and
// its text takes over. The folder written with a backslash must be found as well, and a folder
// without a file must not log an error.
TEST_F(SplitFiles, JoinAtOnceOrWhenTheirGroupArrives) {
    using namespace ResourceManagement;
    AssetFiles files = WithTexts({{"LC_a", "base"}});
    files[Settings::SerializedUtils::GetSerializedPath<LocalizationSetting>()] =
        R"({"$type": "KVN.Localization.LocalizationSetting",
            "splits": [{"outputFolder": "Assets\\Near"}, {"outputFolder": "Assets/Far"}, {"outputFolder": "None"}]})";
    files["Assets/Near/en.lang"] = R"({"LC_near": "near"})";
    WriteSettings<StreamingSettings>("{}");
    Package({{"text.ab", files}});
    Publish(2, {{"text.ab", files}, {"far.ab", {{"Assets/Far/en.lang", R"({"LC_a": "patched"})"}}, {}, {"Story"}}},
            {.Update = UpdateType::UpdateOnDemand, .Packaged = false});
    Await(ResourceMgr::Init());
    Announce({{"Main", "2", UpdateType::UpdateOnDemand}});
    Await(ResourceMgr::PullManifest({UpdateType::UpdateOnDemand}));
    Await(StreamingManager::Init());

    EXPECT_EQ(Mgr::Get("LC_near"), "near");
    EXPECT_EQ(Mgr::Get("LC_a"), "base");
    StreamingManager::RetrieveGroup("Story", RetrieveTiming::AnyTime, RetrieveType::Immediately);
    EXPECT_TRUE(StepUntil(
        [] {
            // The condition advances the registered updates itself before each lookup.
            FrameUpdateRegistry::Update(Engine::Time::DeltaTime());
            return Mgr::Get("LC_a") == "patched";
        },
        30));
    EXPECT_THAT(Errors(), IsEmpty());
}

using RichMessage = EngineTest;

// Inner messages are formatted first and then put into the outer text, all by the rules of the
// current language. Chinese groups by four digits and counts in units of 10,000, so 7654321 reads
// 765 4321 and 12345 reads 1.2 万.
TEST_F(RichMessage, NestsInEachLanguage) {
    InitResources(WithTexts({{"LC_got", "Got {0}: {1}"}, {"LC_gold", "{0} gold"}}, "en",
                            WithTexts({{"LC_got", "获得{0}：{1}"}, {"LC_gold", "{0}金"}}, "cn",
                                      WithTexts({{"LC_got", "حصلت على {0}: {1}"}, {"LC_gold", "{0} ذهب"}}, "ar"))));
    const auto in = [](const char* language) {
        Mgr::SetCurrentLanguage(language);
        return Mgr::GetText(R"({"typ": "lc", "txt": "LC_got", "args": [
            {"typ": "lc", "txt": "LC_gold", "args": [{"typ": "int", "val": 7654321}]},
            {"typ": "int_unit", "val": 12345, "precision": 1}]})");
    };
    EXPECT_EQ(in("en"), "Got 7,654,321 gold: 12.3 K");
    EXPECT_EQ(in("cn"), "获得765 4321金：1.2 万");
    EXPECT_EQ(in("ar"), "حصلت على 7,654,321 ذهب: 12.3 K");
}

// A unit is used above 1000 and not at it: 1000 stays as it is, while 1001 becomes 1.00 Tsd. in
// German. The float_no_comma kind divides by 10,000, which makes 12345 into 1.23. An empty kind,
// or one that is not a string, gives an empty text instead of the message.
TEST_F(RichMessage, FormatsEachKind) {
    InitTexts({});
    const std::array<const char*, 3> cases[]{
        {"en", R"({"typ":"int","val":-123})", "-123"},
        {"en", R"({"typ":"int","val":-1234})", "-1,234"},
        {"en", R"({"typ":"float","val":1234.5,"precision":2})", "1,234.50"},
        {"cn", R"({"typ":"float","val":1234.5,"precision":2})", "1234.50"},
        {"en", R"({"typ":"float","val":1234.25,"precision":0})", "1,234"},
        {"en", R"({"typ":"percent","val":0.1234,"precision":1})", "12.3%"},
        {"en", R"({"typ":"int_unit","val":1000,"precision":0})", "1000"},
        {"en", R"({"typ":"int_unit","val":999,"precision":2})", "999.00"},
        {"de", R"({"typ":"int_unit","val":1001,"precision":2})", "1.00 Tsd."},
        {"cn", R"({"typ":"int_unit","val":2000000000000,"precision":2})", "2.00 兆"},
        {"en", R"({"typ":"int_no_comma","val":1234})", "1234"},
        {"en", R"({"typ":"float_no_comma","val":12345,"precision":2})", "1.23"},
        {"en", R"({"typ":"var","txt":"LC_x"})", "LC_x"},
        {"en", R"({"typ":""})", ""},
        {"en", R"({"typ":"lc","txt":"a{0}","args":[{"typ":7}]})", ""}};
    for (const auto& [language, message, text] : cases) {
        Mgr::SetCurrentLanguage(language);
        EXPECT_EQ(Messages::Parse(message), text) << message;
    }
}

// Whatever cannot be formatted is returned as it came, without an error line, since ordinary text
// passes through the same call. That covers bad JSON, unknown kinds, absent fields, numbers out of
// range and placeholders without an argument.
TEST_F(RichMessage, AMalformedOneComesBackUnchanged) {
    InitTexts({});
    std::string bomb = R"({"typ":"plain","txt":"x"})";
    // Each level repeats its argument four times, so 40 levels would grow to 4 to the power of 40
    // copies. Parsing has to give up long before that.
    for (int level = 0; level < 40; ++level) {
        bomb = R"({"typ":"lc","txt":"{0}{0}{0}{0}","args":[)" + bomb + "]}";
    }
    std::string padded = R"({"typ":"lc","txt":")";
    // Sixty fields padded to 999,999 characters would make about 60 million from a short message,
    // so the width needs a limit as well.
    for (int field = 0; field < 60; ++field) {
        padded += "{0,999999}";
    }
    padded += R"(","args":[{"typ":"plain","txt":"x"}]})";
    for (const char* message :
         {"", "Hello", "{}", "[1]", R"({"typ":"lc")", R"({"typ":"new"})", R"({"typ":"plain"})",
          R"({"typ":"int","val":[]})", R"({"typ":"int","val":1.0e300})", R"({"typ":"lc","txt":"a","args":[{}]})",
          R"({"typ":"lc","txt":"{1}","args":[]})", R"({"typ":"float","val":1,"precision":100})",
          R"({"typ":"percent","val":1,"precision":-1})", bomb.c_str(), padded.c_str()}) {
        EXPECT_EQ(Messages::Parse(message), message);
    }
    EXPECT_THAT(Errors(), IsEmpty());
}

// A function returns its value and, if it wants to be cached, "true" after it. The shared counter
// shows who was called: "kept" runs once and gives 1 twice, and "fresh" runs both times and gives
// 2 and 3. An empty result and an unknown name both fall back to the name.
TEST_F(RichMessage, AGlobalIsCachedOnlyWhenItSaysSo) {
    int calls = 0;
    Messages::RegisterFunction("kept", [&] { return std::vector<std::string>{std::to_string(++calls), "true"}; });
    Messages::RegisterFunction("fresh", [&] { return std::vector{std::to_string(++calls)}; });
    Messages::RegisterFunction("none", [] { return std::vector<std::string>(); });
    std::vector<std::string> values;
    for (const char* name : {"kept", "kept", "fresh", "fresh", "none", "unknown"}) {
        values.push_back(Messages::GetGlobalValue(name));
    }
    EXPECT_THAT(values, ElementsAre("1", "1", "2", "3", "none", "unknown"));
    EXPECT_THAT(Errors(), SizeIs(1));
    EXPECT_THROW(Messages::RegisterFunction("kept", {}), Base::ArgumentException);
}

} // namespace
