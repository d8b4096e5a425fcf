/*
 * Tests how game code modules and patches are loaded, run, replaced from the player's folder and
 * refused. The fixture writes a settings file and a set of resources first, and a pass of
 * HotFixMgr::Initialize then reads both, so Ship has to come before Initialize. Results are read
 * back through the log, where a run of Camp leaves a warning, and through Price, whose result a
 * patch changes. Files under Domain or Patch in the player's folder take part in the next pass, so
 * a test can change the outcome between passes without shipping again.
 */
#include "app/AppTest.h"
#include "app/code/HotFixMgr.h"
#include "app/code/HotUpdateConfig.h"
#include "app/code/ILPatchMgr.h"
#include "app/code/MonoBridge.h"
#include "app/code/ReflectionAssist.h"
#include "platform/code/PatchRuntime.h"

namespace {

using namespace KVN;
using Engine::LogType;
using HotFix::HotFixMgr;
using HotFix::ReflectionAssist;
using testing::ElementsAre;

// The unpatched body gives 10 for a count of 1. The Good patch makes that 7, so one call tells
// which body is in force.
const Engine::Patchable<int(int)> Price("Shop.Price", [](int count) { return count * 10; });

std::string Signed(std::string_view fileName) {
    const Base::Bytes bytes = Testing::ReadCodeModule(fileName);
    return {bytes.begin(), bytes.end()};
}

// Flips the lowest bit of the middle byte. The length stays the same, so only a check of the
// content can tell the result from the intact file.
std::string Tampered(std::string_view fileName) {
    std::string bytes = Signed(fileName);
    bytes[bytes.size() / 2] ^= 1;
    return bytes;
}

struct GameCode : Testing::AppTest {
    GameCode() {
        Testing::TrustDevelopmentKey();
        // The modules loaded are the process's: an earlier test's would count as loaded, and run, in this one.
        HotFixMgr::StartAfresh();
    }

    // South is shipped intact every time; only Camp's bytes can be swapped. Calling this alone
    // loads no module.
    static void Ship(std::string_view config, std::string camp = Signed("Camp.dll.bytes")) {
        Testing::WriteSettings<HotUpdateConfig>(config);
        Testing::InitResources(
            {{"Assets/Domain/Camp.dll.bytes", camp}, {"Assets/Domain/South.dll.bytes", Signed("South.dll.bytes")}});
    }
    static Base::Task<> Initialize(bool isSync = true) {
        // Each read moves the clock on by 0.06. Paced loading therefore finds its time for the
        // frame used up after one module and leaves the next for a later frame.
        const auto slowReader = [](const std::string& path) {
            AdvanceClock(0.06);
            return ResourceMgr::LoadTextBytes(path);
        };
        return HotFixMgr::Initialize(slowReader, isSync);
    }
    // Counts over the whole test so far, not since the last pass, so expected values add up: 1
    // after the first pass, 2 after the second.
    static auto CampRuns() { return std::ranges::count(Messages(LogType::Warning), "Camp runs"); }

    // One name carries the .dll ending and the other does not; both modules are looked up without
    // it afterwards.
    static constexpr const char* Both = R"({"HotupdateDllNames": ["Camp.dll"], "HotupdateAsmdefNames": ["South"]})";
};

TEST_F(GameCode, LoadsFromABundleAtOnceAndCallsMainOnEveryPass) {
    Ship(Both);
    // Before a pass has run, a load on request gives false rather than throwing.
    EXPECT_FALSE(HotFixMgr::Load("Camp", true));
    Initialize().Result();
    EXPECT_EQ(CampRuns(), 1);
    // The second pass finds Camp already loaded and still calls its Main again.
    Initialize().Result();
    EXPECT_EQ(CampRuns(), 2);
    EXPECT_EQ(HotFixMgr::Invoke(HotFixMgr::Instantiate("South", HotFixMgr::EntryClassName), "Main"), "south");
}

TEST_F(GameCode, PacedLoadingSpreadsOverFramesAndCallsMainLast) {
    Ship(Both);
    const Base::Task<> pass = Initialize(false);
    // The task is not awaited yet, so this is the state after the first slow read: Camp is in,
    // South is not, and no Main has run although Camp was ready.
    EXPECT_TRUE(HotFixMgr::GetAssembly("Camp"));
    EXPECT_FALSE(HotFixMgr::GetAssembly("South"));
    EXPECT_EQ(CampRuns(), 0);
    Await(pass);
    EXPECT_TRUE(HotFixMgr::GetAssembly("South"));
    EXPECT_EQ(CampRuns(), 1);
}

TEST_F(GameCode, ATamperedModuleOrOverrideNeverRuns) {
    Ship(Both, Tampered("Camp.dll.bytes"));
    EXPECT_THROW(Initialize().Result(), Base::CryptographicException);
    // The second candidate is an intact file, but of another module: good content under Camp's
    // name must be refused as well. The two may fail for different reasons, hence the base
    // exception type.
    for (const std::string& bad : {Tampered("Camp.dll.bytes"), Signed("South.dll.bytes")}) {
        WritePlayerFile("Domain/Camp.dll.bytes", bad);
        EXPECT_THROW(Initialize().Result(), Base::Exception);
    }
    EXPECT_FALSE(Logged("Camp was mapped"));

    // The bundle still holds the tampered Camp, so this pass can succeed only because the player's
    // file is used in place of the bundled one.
    WritePlayerFile("Domain/Camp.dll.bytes", Signed("Camp.dll.bytes"));
    Initialize().Result();
    EXPECT_EQ(CampRuns(), 1);
}

TEST_F(GameCode, AModuleLoadedOnRequestIsReachedByName) {
    Ship(R"({"HotupdateDllNames": ["Camp"], "CannotAutoLoadDllNames": ["Camp"], "AOTAssemblys": ["Engine.dll"]})");
    Initialize().Result();
    // The metadata result is BadImage, yet the pass goes through: such a failure is logged and not
    // thrown.
    EXPECT_TRUE(Logged("load metadata for aot assembly Engine.dll mode:SuperSet result:BadImage"));
    EXPECT_FALSE(HotFixMgr::GetAssembly("Camp"));
    EXPECT_TRUE(HotFixMgr::Load("Camp", true));
    EXPECT_EQ(CampRuns(), 1);

    const auto entry = HotFixMgr::EntryClassName;
    // No module called Elsewhere was shipped, and the class is found all the same. A class that
    // exists nowhere, as in the next call, throws.
    EXPECT_EQ(HotFixMgr::InvokeStatic("Elsewhere", entry, "Double", {21}), 42);
    EXPECT_THROW(HotFixMgr::InvokeStatic("Camp", "Nothing", "Double"), Base::MissingMemberException);
    EXPECT_THROW(HotFixMgr::Instantiate("Camp", entry, {1}), Base::MissingMemberException);
    const Base::AnyObject camp = HotFixMgr::Instantiate("Camp", entry);
    // Text is converted to the member's type before it is set, "7" becoming the int 7. The member
    // is not public, so the lookup flags decide whether it is found: the same name throws when
    // only public members are asked for.
    ReflectionAssist::SetAttrMember(camp, "m_Tents", ReflectionAssist::flags_all,
                                    {ReflectionAssist::TypeConvert(typeid(int), "7")});
    EXPECT_EQ(ReflectionAssist::GetAttrMember(camp, "m_Tents", ReflectionAssist::flags_nonpublic), 7);
    EXPECT_THROW((void)ReflectionAssist::GetAttrMember(camp, "m_Tents", ReflectionAssist::flags_public),
                 Base::MissingMemberException);
}

TEST_F(GameCode, AGoodPatchChangesAResultAndABadOneUnloadsAll) {
    Testing::WriteSettings<ILFixSettingData>(R"({"Assemblies": ["Good", "Unfit", "Forged"]})");
    Testing::InitResources({{"Assets/Patch/Good.patch.bytes", Signed("Good.patch.bytes")},
                            {"Assets/Patch/Unfit.patch.bytes", Signed("Unfit.patch.bytes")},
                            {"Assets/Patch/Forged.patch.bytes", Tampered("Good.patch.bytes")}});
    // Main is not in the settings; it is added after the configured names.
    EXPECT_THAT(ILFixSettings::Assemblies(), ElementsAre("Good", "Unfit", "Forged", "Main"));
    int failures = 0;
    // Runs a whole new patch pass in which the filter lets through Good and at most one more name,
    // then gives the price that results. Failures reach the callback instead of being thrown, and
    // their count runs on across calls.
    const auto priceWith = [&](std::string second) {
        ILPatchMgr::Init([](const std::string& path) { return ResourceMgr::LoadTextUnmanagedStream(path); },
                         [&](const std::string& name) { return name == "Good" || name == second; },
                         [&](const std::exception_ptr&) { ++failures; });
        return Price(1);
    };
    EXPECT_EQ(priceWith(""), 7);
    // Good is allowed here too, but the failure of the second patch takes it down as well, so the
    // price is back at 10 and not 7.
    EXPECT_EQ(priceWith("Unfit"), 10);
    EXPECT_EQ(priceWith("Forged"), 10);

    // Once the player's folder has a Patch folder, the shipped patches no longer count, even if no
    // patch is in it. The price falls to 10 without a failure.
    WritePlayerFile("Patch/Other.txt", "");
    EXPECT_EQ(priceWith(""), 10);
    WritePlayerFile("Patch/Good.patch.bytes", Signed("Good.patch.bytes"));
    EXPECT_EQ(priceWith(""), 7);
    WritePlayerFile("Patch/Good.patch.bytes", Tampered("Good.patch.bytes"));
    EXPECT_EQ(priceWith(""), 10);
    // Unfit, Forged and the tampered Good in the player's folder make the three.
    EXPECT_EQ(failures, 3);
}

TEST_F(GameCode, AClonedBridgeHasItsOwnData) {
    const auto bridge = Spawn<MonoBridge>();
    EXPECT_EQ(bridge->GetValue<int>("hp"), 0);
    bridge->SetValue("hp", 5);
    // No class of this name can be made here, so the error expected below belongs to the test. The
    // clone keeps its data in spite of it.
    bridge->targetClass = "Tower";
    const auto clone = Engine::Instantiate(bridge->GetSceneObject())->GetComponent<MonoBridge>();
    bridge->SetValue("hp", 6);
    EXPECT_EQ(clone->GetValue<int>("hp"), 5);
    EXPECT_TRUE(Logged(LogType::Error, "Instantiate MonoInterface <Tower> failed."));
}

} // namespace
