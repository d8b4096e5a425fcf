/*
 * Checks how a quality level is chosen, saved and passed on to the things that depend on it:
 * screen size, shader detail, scene nodes, shader warm-up and the draw interval. Each test sets up
 * the simulated device, screen or resources first, then changes the level through GameQuality and
 * reads the effect back. The level is state of the whole process, so one test starts a second
 * process to see what was saved.
 */
#include "app/AppTest.h"
#include "app/quality/GameQualityChangeNode.h"
#include "app/quality/OnDemandRendingMgr.h"
#include "app/quality/ShaderVariantMgr.h"
#include "base/ScopeExit.h"
#include "host/simulated/android/Process.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"
#include "platform/render/Shader.h"
#include "platform/ui/input/Input.h"
#include "support/main/Process.h"

namespace {

using namespace KVN;
using Engine::SceneObject;
using Engine::Time;
using Quality = Testing::AppTest;
using Level = GameQuality::RenderQuality;
using enum GameQuality::RenderQuality;

// Each row is a complete device, so rows can be read in pairs to see what one value changes. With
// the name "Adreno (TM) 618" and otherwise equal values, 2048 of graphics memory gives HighQuality
// and 1024 gives MediumQuality.
TEST_F(Quality, FollowsTheDeviceTable) {
    const struct {
        int Cores, MHz, Memory;
        const char* Gpu;
        int GpuMemory;
        Level Expected;
        uint32_t Code;
    } devices[] = {{8, 2400, 6144, "New", 2048, VeryHighQuality, 0x4},
                   {8, 2400, 6144, "Adreno (TM) 618", 2048, HighQuality, 0x20004},
                   {8, 2400, 6144, "Adreno (TM) 618", 1024, MediumQuality, 0x220004},
                   {8, 2000, 6144, "Mali-G52", 2048, MediumQuality, 0x10003},
                   {8, 2200, 6144, "Mali-G57", 2048, HighQuality, 0x20003},
                   {8, 1700, 6144, "Adreno (TM) 644", 2048, LowQuality, 0x2},
                   {8, 2400, 900, "New", 2048, LowQuality, 0x204},
                   {8, 2400, 0, "New", 512, LowQuality, 0x100104},
                   {2, 2400, 6144, "New", 2048, LowQuality, 0x1}};
    for (const auto& device : devices) {
        Engine::SystemInfo::Set({.ProcessorCount = device.Cores,
                                 .ProcessorFrequencyMHz = device.MHz,
                                 .SystemMemoryMB = device.Memory,
                                 .GraphicsDeviceName = device.Gpu,
                                 .GraphicsMemoryMB = device.GpuMemory});
        // The hex code is added to the failure text because the loop gives no other hint of which
        // row failed.
        EXPECT_EQ(GameQuality::GetDefaultQuality(), device.Expected) << std::hex << device.Code;
        // The check code is read after GetDefaultQuality has run for this row, so keep the two
        // expectations in this order.
        EXPECT_EQ(GameQuality::DefaultQualityCheckCode, device.Code);
    }
}

TEST_F(Quality, TheSavedLevelAndRateSurviveARestart) {
    Engine::Screen::Configure({.Width = 2400, .Height = 1080});
    // The child process runs this same test body, so the role has to be tested before anything is
    // written. The screen is configured above the branch because both processes derive their sizes
    // from 2400 by 1080.
    if (Testing::ProcessRole() == "restarted") {
        EXPECT_EQ(GameQuality::Quality(), HighQuality);
        EXPECT_EQ(GameQuality::TargetFrameRate(), 45);
        // HighQuality scales the screen by 0.8: 2400 becomes 1920 and 1080 becomes 864.
        EXPECT_EQ(Engine::Screen::Size(), Engine::Vector2(1920, 864));
        EXPECT_EQ(Engine::Shader::MaximumDetail(), 500);
        return;
    }
    // A stored number that is no valid level must not reach the callers; here 9 reads back as
    // MediumQuality.
    Engine::Preferences::SetInt(GameQuality::GameQualityPrefKey, 9);
    EXPECT_EQ(GameQuality::Quality(), MediumQuality);
    GameQuality::SetQuality(HighQuality, true);
    GameQuality::SetTargetFrameRate(45, true);
    // The second argument decides whether the value is saved. This LowQuality applies to the
    // running process, while the restarted one still finds HighQuality from two calls before.
    GameQuality::SetQuality(LowQuality, false);
    // Undefined is refused with one logged error even though saving is asked for: the screen keeps
    // the LowQuality size, 1280 by 576, and the saved level stays as it was.
    GameQuality::SetQuality(Undefined, true);
    EXPECT_EQ(Errors().size(), 1U);
    EXPECT_EQ(Engine::Screen::Size(), Engine::Vector2(1280, 576));
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

TEST_F(Quality, APcStaysAtTheTop) {
    // The feature has to be set before Init. From then on the level stays at VeryHighQuality and
    // the rate at 60, whatever the setters are given.
    Simulated::SetSystemFeature("org.chromium.arc", true);
    GameQuality::Init();
    GameQuality::SetQuality(LowQuality);
    GameQuality::SetTargetFrameRate(20);
    EXPECT_EQ(GameQuality::Quality(), VeryHighQuality);
    EXPECT_EQ(GameQuality::TargetFrameRate(), 60);
}

TEST_F(Quality, NestedNodesFollowTheLevelOrTheRedirect) {
    Testing::InstantiateLayout(R"({
        "components": [{"$type": "KVN.LOD.GameQualityChangeNode", "m_LayerMedium": ["./Plain"], "m_LayerHigh": ["./Rich"]}],
        "children": [
            {"name": "Plain"},
            {"name": "Glow", "components": [{"$type": "KVN.GameQualityActiveComp", "m_RenderQuality": "HighQuality"}]},
            {"name": "Rich", "children": [{"name": "Low"}, {"name": "High"}], "components": [
                {"$type": "KVN.LOD.GameQualityChangeNode", "m_EnableQualityRedirect": true,
                 "m_LayerLow": ["./Low"], "m_LayerHigh": ["./High"]}]}]})");
    Step();
    // Joins the names that Find returns, in the fixed order of the list, so one string tells which
    // objects are active. An object below a hidden parent is missing too.
    const auto shown = [] {
        std::string names;
        for (const std::string name : {"Plain", "Glow", "Low", "High"}) {
            names += SceneObject::Find(name) ? name : "";
        }
        return names;
    };
    EXPECT_EQ(shown(), "Plain");
    GameQuality::SetQuality(VeryHighQuality);
    // Neither node has a layer for VeryHighQuality, so both fall back to their high layer: the
    // outer one shows Rich, and the inner one shows High within it.
    EXPECT_EQ(shown(), "GlowHigh");
    // The redirect reaches just the inner node, which enables it. After the next change the outer
    // node and Glow follow HighQuality, while the inner node follows LowQuality and shows Low.
    LOD::QualityRedirect::SetRenderQuality(LowQuality);
    GameQuality::SetQuality(HighQuality);
    EXPECT_EQ(shown(), "GlowLow");
    GameQuality::SetQuality(MediumQuality);
    // The outer node now hides Rich, and Low disappears with it although the redirect still asks
    // for it.
    EXPECT_EQ(shown(), "Plain");
}

TEST_F(Quality, AShaderGroupWithSeveralLevelsIsWarmedAgainAfterAChange) {
    using ResourceManagement::ShaderVariantMgr;
    Testing::WriteSettings<ResourceManagement::ShaderVariantWarmUpConfig>(R"({"enable": true, "Groups": [
        {"GroupName": "Mixed", "ShaderVariants": [{"Quality": 2, "Variant": {"assetPath": "Assets/H.shadervariants"}},
                                                  {"Quality": 0, "Variant": {"assetPath": "Assets/L.shadervariants"}}]},
        {"GroupName": "Flat", "ShaderVariants": [{"Quality": 0, "Variant": {"assetPath": "Assets/L.shadervariants"}}]}]})");
    Testing::InitResources(
        {{"Assets/H.shadervariants", R"({"Variants": []})"}, {"Assets/L.shadervariants", R"({"Variants": []})"}});
    // Holding the set here lets the test ask it directly whether it was warmed, apart from what
    // the manager reports for the group.
    const auto high = ResourceMgr::LoadResource<Engine::ShaderVariantSet>("Assets/H.shadervariants");
    ShaderVariantMgr::WarmUp("Mixed");
    ShaderVariantMgr::WarmUp("Flat");
    EXPECT_FALSE(high->IsWarmedUp());
    GameQuality::SetQuality(HighQuality);
    // Flat has a single entry, so a level change leaves it warmed. Mixed has two, and warming it a
    // second time picks the entry for the new level.
    EXPECT_TRUE(ShaderVariantMgr::IsWarmedUp("Flat"));
    ShaderVariantMgr::WarmUp("Mixed");
    EXPECT_TRUE(high->IsWarmedUp());
}

TEST_F(Quality, FewerFramesAreDrawnWhileNobodyTouchesTheScreen) {
    OnDemandRendingMgr::DefaultStyle();
    // The test puts Update on the frame loop itself, so that the StepFor calls below drive the
    // idle time.
    Engine::FrameLoop::On(Engine::Phase::Update).Add(&OnDemandRendingMgr::Update);
    // The frame loop and the quality's listeners live for the process: a later test, or this one again, finds neither.
    const Base::ScopeExit unhook([] {
        Engine::FrameLoop::On(Engine::Phase::Update).Remove(&OnDemandRendingMgr::Update);
        OnDemandRendingMgr::DeInit();
    });
    Time::SetTargetFrameRate(75);
    OnDemandRendingMgr::Init();
    // With nobody touching the screen the interval is 2: at a target of 75, every second frame is
    // drawn, or 37.5 a second.
    EXPECT_EQ(Time::RenderInterval(), 2);
    Engine::Input::FeedMouseButton(Engine::MouseButton::Left, true);
    StepFor(3);
    Engine::Input::FeedMouseButton(Engine::MouseButton::Left, false);
    // The idle time counts from the release, not from the press. After 1.9 seconds each frame is
    // still drawn; 0.2 seconds later, at 2.1, the interval is back at 2.
    StepFor(1.9);
    EXPECT_EQ(Time::RenderInterval(), 1);
    StepFor(0.2);
    EXPECT_EQ(Time::RenderInterval(), 2);

    OnDemandRendingMgr::EnableExclusive("video");
    // While "video" holds the exclusive mode, Close has no effect. The same call works once the
    // mode is given up.
    OnDemandRendingMgr::Close();
    EXPECT_EQ(Time::RenderInterval(), 2);
    OnDemandRendingMgr::DisableExclusive();
    OnDemandRendingMgr::Close();
    StepFor(3);
    EXPECT_EQ(Time::RenderInterval(), 1);
    // A level change switches the saving on again after Close, so the interval returns to 2
    // without another Init.
    GameQuality::SetQuality(VeryHighQuality);
    EXPECT_EQ(Time::RenderInterval(), 2);
}

} // namespace
