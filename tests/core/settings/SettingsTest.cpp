/*
 * Checks where a settings record comes from: the installed loader first, then a JSON asset among
 * the built-in resources, and otherwise no record and a logged error. The tests write a record's
 * file with Ship, ask ProjectSettings for it, and watch whether the answer is kept, reloaded or
 * replaced. The loader, the records already found and the type attributes last for the process, so
 * SetUp clears the loader, and the tests that rely on untouched state go on only where
 * InFreshProcess() is true.
 */
#include "base/io/File.h"
#include "core/RegisterTypes.h"
#include "core/sdk/Bugly.h"
#include "core/settings/RegisterSetting.h"
#include "core/values/SerializableDictionary.h"
#include "core/values/StringMixedDictionary.h"
#include "host/simulated/Install.h"
#include "host/simulated/vendors/CrashReporter.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "support/engine/EngineTest.h"
#include "support/main/Process.h"

namespace KVN::Settings {
namespace {

using testing::ElementsAre;

// Has a field for each stored shape: Limits reads m_keys and m_values, Paths reads keys and
// values, and Extras reads a pair of lists for each value type.
struct Tuning final : KVNProjectSetting<Tuning> {
    int Level = 0;
    SerializableDictionary<std::string, int> Limits;
    SerializabledSortedDictionary<int, std::string> Paths;
    StringMixedDictionary Extras;
};
struct Legacy final : KVNProjectSetting<> {};
// Derives from the asset class directly, so it has no path until an attribute gives it one.
struct Loose final : Engine::DataAsset {};

class SettingsRecords : public Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The loader is the process's: one that an earlier test put in place would answer this one.
        SerializedUtils::SerializedLoader = nullptr;
        Core::RegisterTypes();
        // Kept out of "Main", whose absence another test looks for.
        const Reflect::ModuleScope module("Tests");
        // The names given here are the keys that the JSON passed to Ship has to use.
        RegisterSetting<Tuning>()
            .Field("Level", &Tuning::Level)
            .Field("Limits", &Tuning::Limits)
            .Field("Paths", &Tuning::Paths)
            .Field("Extras", &Tuning::Extras);
        RegisterSetting<Legacy>();
    }

    // Writes the record's file under the type's short name, replacing an earlier one. The fields
    // are spliced in right after the "$type" value, so they must be empty or begin with a comma:
    // Ship<Legacy>("") leaves an object with "$type" alone.
    template <class T>
    static void Ship(const std::string& fields) {
        const Reflect::Type& type = Reflect::TypeOf<T>();
        const std::string path = fmt::format("{}/{}.asset", Engine::BuiltinResources::Folder(), type.Name());
        Base::Directory::CreateParent(path);
        Base::File::WriteAtomic(path, fmt::format(R"({{"$type":"{}"{}}})", type.FullName(), fields));
    }
};

TEST_F(SettingsRecords, LoadFromDiskOnceAndReloadSeesAnEdit) {
    // A miss is not remembered: the same lookup finds the record once the file has been written.
    EXPECT_FALSE(ProjectSettings::Get<Tuning>());
    EXPECT_THAT(Errors(), ElementsAre("Load serialized file failed: Assets/KVN Settings/Resources/Tuning.asset"));

    // The keys of Paths are stored as 9, 2 and must come back as 2, 9, since that map is sorted.
    Ship<Tuning>(R"(,"Level":1,"Limits":{"m_keys":["troops"],"m_values":[5]},
        "Paths":{"keys":[9,2],"values":["nine","two"]},
        "Extras":{"boolValues":{"Keys":["hard"],"Values":[true]},"vec2Values":{"Keys":["home"],"Values":[[3,4]]}})");
    const auto first = ProjectSettings::Get<Tuning>();
    EXPECT_EQ(first->Limits.At("troops"), 5);
    EXPECT_THAT(first->Paths, ElementsAre(testing::Pair(2, "two"), testing::Pair(9, "nine")));
    EXPECT_TRUE(first->Extras.At("hard")->GetValue<bool>());
    EXPECT_EQ(first->Extras.At("home")->GetValue<Engine::Vector2>(), Engine::Vector2(3, 4));

    // Leaves out vec2Values, so "home" would still be there if a reload merged into the old record
    // instead of making a new one.
    Ship<Tuning>(R"(,"Level":2,"Limits":{"m_keys":["troops"],"m_values":[6]},
        "Extras":{"stringValues":{"Keys":["hard"],"Values":["very"]}})");
    EXPECT_EQ(ProjectSettings::Get<Tuning>()->Level, 1);
    const auto fresh = Tuning::Reload();
    // The replaced record is gone after these steps, and first then tests false although the
    // handle is still held.
    Step(2);
    EXPECT_FALSE(first);
    EXPECT_EQ(fresh->Level, 2);
    EXPECT_EQ(fresh->Limits.At("troops"), 6);
    EXPECT_EQ(fresh->Extras.At("hard")->GetValue<std::string>(), "very");
    EXPECT_FALSE(fresh->Extras.Contains("home"));
    EXPECT_TRUE(ProjectSettings::Get<Tuning>() == fresh);
}

TEST_F(SettingsRecords, TheLoaderComesFirstAndTheBuiltInResourcesSecond) {
    // Each record class's lookup keeps what it found for the process.
    if (!Testing::InFreshProcess()) {
        return;
    }
    // Both sources now have a record. The file says Level 1, while the loader's is a bare object,
    // so comparing identity shows which one won.
    Ship<Tuning>(R"(,"Level":1)");
    const auto downloaded = Engine::Create<Tuning>();
    SerializedUtils::SerializedLoader = [downloaded](const std::string&) { return downloaded; };
    EXPECT_TRUE(ProjectSettings::Get<Tuning>() == downloaded);
    EXPECT_FALSE(ProjectSettings::Config<Legacy>()) << "a record of another class counts as none";

    // The loader stays installed, but the record it returns is destroyed, so the lookup falls
    // through to the file and its Level 1.
    SerializedUtils::Unload(downloaded);
    Step();
    EXPECT_EQ(ProjectSettings::Get<Tuning>()->Level, 1);
    Ship<Legacy>("");
    // Leaves a destroyed record in the lookup's keeping; the next call has to notice that, log it
    // and load again.
    Engine::DestroyImmediate(ProjectSettings::Config<Legacy>());
    EXPECT_TRUE(ProjectSettings::Config<Legacy>());
    EXPECT_THAT(Messages(Engine::LogType::Log),
                ElementsAre("ProjectSetting 'Legacy' may be destroyed, try to reload."));
}

TEST_F(SettingsRecords, OtherRecordsNeedAnAnnotationAndTheLoader) {
    // A type's attributes are given once in a process, and stay.
    if (!Testing::InFreshProcess()) {
        return;
    }
    EXPECT_EQ(SerializedUtils::GetSerializedPath<Loose>(), "");
    {
        const Reflect::ModuleScope module("Tests");
        // The path is given with a backslash and appears in the last error with a slash.
        Reflect::Class<Loose>().Attribute(SerializedPathAttribute("Data\\Loose.asset", false));
    }
    EXPECT_FALSE(SerializedUtils::LoadSerializedFile<Loose>());
    EXPECT_THAT(Errors(), ElementsAre(testing::HasSubstr("'Loose'"), testing::HasSubstr("SerializedLoader == NULL"),
                                      "Load serialized file failed: Data/Loose.asset"));
}

TEST_F(SettingsRecords, CrashReportsStartOnlyWithTheirRecord) {
    // The crash reporter, once started, reports for the rest of the process.
    if (!Testing::InFreshProcess()) {
        return;
    }
    Simulated::Install();
    // No record has been shipped yet, so this call starts nothing and the exception after it must
    // not turn up among the reports.
    Bugly::Init(true);
    Engine::Log::Exception(Base::Exception("unreported"));

    Ship<BuglyConfig>(R"(,"AppIdAndroid":"app-1")");
    Bugly::Init(true);
    Bugly::SetUserId("player");
    Bugly::SetScene(3);
    // The report carries the app id from the shipped record, and the user and scene set before the
    // exception was logged.
    Engine::Log::Exception(Base::Exception("reported"));
    const auto reports = Simulated::CrashReporter::Instance()->Reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_THAT(reports[0].Context, testing::FieldsAre(true, "app-1", "player", 3));
}

} // namespace
} // namespace KVN::Settings
