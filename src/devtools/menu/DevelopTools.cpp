#include "devtools/menu/DevelopTools.h"

#include "app/device/PlatformUtil.h"
#include "app/quality/GameQuality.h"
#include "base/Immortal.h"
#include "base/text/Format.h"
#include "boot/application/AppInfos.h"
#include "boot/application/GameApp.h"
#include "config/localization/LocalizationMgr.h"
#include "core/log/D.h"
#include "integrations/hub/Entrance.h"
#include "net/game/NetUtils.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Time.h"
#include "platform/render/Light.h"
#include "platform/ui/input/Input.h"
#include "resources/bundles/BundleManager.h"
#include "ui/windows/WndMgr.h"

#include <fmt/format.h>

namespace KVN {
namespace {

using Engine::Vector2;
using Engine::Gui::GUIStyle;
using ToolsItem = DevelopTools::ToolsItem;
using ItemList = DevelopTools::ItemList;
using Quality = GameQuality::RenderQuality;

constexpr const char* EnableChatLogKey = "EnableChatLog";
constexpr const char* ShowLCKeyKey = "ShowLCKey";
/// The scene object whose light the shadow switch sets.
constexpr std::string_view SunName = "Directional Light";

std::string QualityName(Quality quality) {
    switch (quality) {
    case Quality::LowQuality:
        return "LowQuality";
    case Quality::MediumQuality:
        return "MediumQuality";
    case Quality::HighQuality:
        return "HighQuality";
    case Quality::VeryHighQuality:
        return "VeryHighQuality";
    case Quality::Undefined:
        break;
    }
    return "Undefined";
}

std::string EnvironmentName(EnvironmentType environment) {
    switch (environment) {
    case EnvironmentType::Beta:
        return "Beta";
    case EnvironmentType::Dev:
        return "Dev";
    case EnvironmentType::Gold:
        return "Gold";
    }
    return std::to_string(static_cast<int>(environment));
}

std::string Flag(bool value) {
    return value ? "True" : "False";
}

struct Menu {
    ItemList Main;
    std::vector<ItemList> Shown;
    std::vector<Vector2> Scroll;
    bool ShowDetail = false;
    Vector2 LastPointer{0};
    GUIStyle Green, Yellow, Red;
    std::optional<GUIStyle> Button;
    Base::Event<> OnInited;
    /// The environment and chat-log values, read once per process.
    std::optional<EnvironmentType> Environment;
    std::optional<bool> ChatLog;
    std::string LastShadowMode = "None";

    void CloseAbove(size_t level) {
        if (Shown.size() > level + 1) {
            Shown.resize(level + 1);
            Scroll.resize(level + 1);
        }
    }
};

Menu& State() {
    static Base::Immortal<Menu> s_Menu;
    return *s_Menu;
}

EnvironmentType SelectedEnvironment() {
    auto& selected = State().Environment;
    if (!selected) {
        // The application runs Beta while the preference is unset, so the menu says so too.
        selected = static_cast<EnvironmentType>(
            Engine::Preferences::GetInt(AppInfos::EnvironmentPrefKey, static_cast<int32_t>(EnvironmentType::Beta)));
    }
    return *selected;
}

bool ChatLogEnabled() {
    auto& enabled = State().ChatLog;
    if (!enabled) {
        enabled = Engine::Preferences::GetInt(EnableChatLogKey, 1) == 1;
    }
    return *enabled;
}

void Store(std::string_view key, int32_t value) {
    Engine::Preferences::SetInt(key, value);
    Engine::Preferences::Save();
}

struct ComputedItem : ToolsItem {
    ComputedItem(std::function<std::string()> title, std::optional<ItemList> subMenu = std::nullopt,
                 std::function<void()> click = {})
        : ToolsItem("", std::move(subMenu)), m_Title(std::move(title)), m_Click(std::move(click)) {}
    std::string Title() override { return m_Title(); }
    void DoClick() override {
        if (m_Click) {
            m_Click();
        }
    }

private:
    std::function<std::string()> m_Title;
    std::function<void()> m_Click;
};

std::shared_ptr<ToolsItem> Plain(std::string title, std::optional<ItemList> subMenu = std::nullopt) {
    return std::make_shared<ToolsItem>(std::move(title), std::move(subMenu));
}

struct ToolsItem_QualitySwitch : ToolsItem {
    explicit ToolsItem_QualitySwitch(Quality quality) : ToolsItem(QualityName(quality)), m_Quality(quality) {}
    void DoClick() override { GameQuality::SetQuality(m_Quality, true); }

private:
    Quality m_Quality;
};

struct ToolsItem_GatewayEnvSwitch : ToolsItem {
    ToolsItem_GatewayEnvSwitch(std::string title, EnvironmentType environment) : ToolsItem(std::move(title)) {
        Args.emplace_back(static_cast<int64_t>(environment));
    }
    void DoClick() override {
        if (Args.empty()) {
            return;
        }
        const auto environment = static_cast<int32_t>(Args.front().AsInt());
        Store(AppInfos::EnvironmentPrefKey, environment);
        State().Environment = static_cast<EnvironmentType>(environment);
        GameApp::I().Restart();
    }
};

/// Device facts, taken once.
ItemList QualityCheckInfo() {
    static const ItemList s_Facts = [] {
        const auto info = Engine::SystemInfo::Get();
        ItemList facts;
        const auto add = [&](std::string title) { facts.push_back(Plain(std::move(title))); };
        add("cpu Hardware: \n" + PlatformUtil::GetCpuHardware());
        add("processorType：\n" + info.ProcessorType);
        add(Base::Format("processorCount：\n{0}", info.ProcessorCount));
        add(Base::Format("processorFrequency：\n{0}", info.ProcessorFrequencyMHz));
        add("graphicsDeviceVendor：\n" + info.GraphicsDeviceVendor);
        add("graphicsDeviceName：\n" + info.GraphicsDeviceName);
        add(Base::Format("systemMem：\n{0}", info.SystemMemoryMB));
        add(Base::Format("graphicsMem：\n{0}", info.GraphicsMemoryMB));
        add(Base::Format("TotalMemory：\n{0}", PlatformUtil::GetTotalMemorySize()));
        add(Base::Format("AppUsedMemory：\n{0}", PlatformUtil::GetCurrentAppUsedMemory()));
        add(Base::Format("UnusedMemory：\n{0}", PlatformUtil::GetUnusedMemory()));
        add(Base::Format("CPUTemperature：\n{0}", PlatformUtil::GetCPUTemperature()));
        add(Base::Format("BatteryTemperature：\n{0}", PlatformUtil::GetBatteryTemperature()));
        return facts;
    }();
    return s_Facts;
}

/// Every fact of the system-information service, in its own order, made when first shown.
struct ToolsItem_SystemInfo : ToolsItem {
    ToolsItem_SystemInfo() : ToolsItem("SystemInfo") {}
    std::optional<ItemList> SubMenuList() override {
        if (!m_Facts) {
            const auto info = Engine::SystemInfo::Get();
            m_Facts.emplace();
            const auto add = [&](std::string_view name, const auto& value) {
                m_Facts->push_back(Plain(Base::Format("{0}：\n{1}", name, value)));
            };
            add("deviceModel", info.DeviceModel);
            add("deviceName", info.DeviceName);
            add("deviceUniqueIdentifier", info.DeviceUniqueIdentifier);
            add("operatingSystem", info.OperatingSystem);
            add("processorType", info.ProcessorType);
            add("processorCount", info.ProcessorCount);
            add("processorFrequency", info.ProcessorFrequencyMHz);
            add("systemMemorySize", info.SystemMemoryMB);
            add("graphicsDeviceName", info.GraphicsDeviceName);
            add("graphicsDeviceVendor", info.GraphicsDeviceVendor);
            add("graphicsDeviceType", info.GraphicsApi);
            add("graphicsDeviceVersion", info.GraphicsDeviceVersion);
            add("graphicsMemorySize", info.GraphicsMemoryMB);
        }
        return m_Facts;
    }

private:
    std::optional<ItemList> m_Facts;
};

struct ToolsItem_IPPing : ToolsItem {
    ToolsItem_IPPing() : ToolsItem("") {}
    std::string Title() override { return "IP: " + Entrance::ClientIP(); }
    std::optional<ItemList> SubMenuList() override {
        if (!m_LocalIP) {
            m_LocalIP = Plain("Local IP\n" + NetUtils::GetIPAddress());
            m_Country = Plain("");
        }
        m_Country->SetTitle("CountryCode\n" + Entrance::LocaleCountryCode());
        return ItemList{m_LocalIP, m_Country};
    }

private:
    std::shared_ptr<ToolsItem> m_LocalIP;
    std::shared_ptr<ToolsItem> m_Country;
};

ItemList BuildMainMenu() {
    ItemList qualities;
    for (const Quality quality :
         {Quality::VeryHighQuality, Quality::HighQuality, Quality::MediumQuality, Quality::LowQuality}) {
        qualities.push_back(std::make_shared<ToolsItem_QualitySwitch>(quality));
    }
    ItemList shadows;
    using Engine::LightShadows;
    for (const auto& [mode, name] : {std::pair{LightShadows::None, "None"}, std::pair{LightShadows::Hard, "Hard"},
                                     std::pair{LightShadows::Soft, "Soft"}}) {
        shadows.push_back(std::make_shared<ComputedItem>([name] { return std::string(name); }, std::nullopt,
                                                         [name, mode] {
                                                             State().LastShadowMode = name;
                                                             if (const auto sun = Engine::SceneObject::Find(SunName)) {
                                                                 if (const auto light =
                                                                         sun->GetComponent<Engine::Light>()) {
                                                                     light->SetShadowMode(mode);
                                                                 }
                                                             }
                                                         }));
    }
    const ItemList version{
        std::make_shared<ComputedItem>([] { return "Current Quality：\n" + QualityName(GameQuality::Quality()); },
                                       qualities),
        Plain("defulat quality：\n" + QualityName(GameQuality::GetDefaultQuality())),
        Plain(fmt::format("check code：\n{:X}", GameQuality::DefaultQualityCheckCode)),
        std::make_shared<ComputedItem>(
            [] { return "Res Quality: \n" + ResourceManagement::BundleManager::UsingVariant(); }),
        std::make_shared<ComputedItem>(
            [] { return Base::Format("Screen: \n{0} * {1}", Engine::Screen::Width(), Engine::Screen::Height()); }),
        Plain("QualityCheckInfo", QualityCheckInfo()),
        std::make_shared<ToolsItem_SystemInfo>(),
    };
    return {
        Plain("Version：" + AppInfos::Version(), version),
        std::make_shared<ToolsItem_IPPing>(),
        std::make_shared<ComputedItem>(
            [] { return "Environment：\n" + EnvironmentName(SelectedEnvironment()); },
            ItemList{std::make_shared<ToolsItem_GatewayEnvSwitch>("Gold", EnvironmentType::Gold),
                     std::make_shared<ToolsItem_GatewayEnvSwitch>("Beta", EnvironmentType::Beta),
                     std::make_shared<ToolsItem_GatewayEnvSwitch>("Dev", EnvironmentType::Dev)}),
        std::make_shared<ComputedItem>(
            [] {
                return std::string("Localization: ") +
                       (Localization::LocalizationMgr::ShowLocaleKey() ? "LCKey" : "Text");
            },
            std::nullopt,
            [] {
                const bool show = !Localization::LocalizationMgr::ShowLocaleKey();
                Localization::LocalizationMgr::SetShowLocaleKey(show);
                Store(ShowLCKeyKey, show ? 1 : 0);
            }),
        Plain("Map", ItemList{std::make_shared<ComputedItem>([] { return "LightShadows: \n" + State().LastShadowMode; },
                                                             shadows)}),
        Plain("UI", ItemList{std::make_shared<ComputedItem>(
                                 [] { return "Enable Chat Log：\n" + Flag(ChatLogEnabled()); }, std::nullopt,
                                 [] {
                                     const bool enabled = !ChatLogEnabled();
                                     State().ChatLog = enabled;
                                     Store(EnableChatLogKey, enabled ? 1 : 0);
                                 }),
                             std::make_shared<ComputedItem>(
                                 [] { return "UI cache: " + Flag(UI::WndMgr::EnableUICache()); }, std::nullopt,
                                 [] { UI::WndMgr::SetEnableUICache(!UI::WndMgr::EnableUICache()); })}),
        Plain("DLC", ItemList{std::make_shared<ComputedItem>([] { return std::string("Restart Game"); }, std::nullopt,
                                                             [] { PlatformUtil::RestartGame(); })}),
    };
}

GUIStyle RateStyle(Engine::Color color) {
    return {.FontSize = 30,
            .Style = Engine::FontStyle::Bold,
            .Padding = {DevelopTools::m_ToolsLeftPadding, 0, 0, 0},
            .TextColor = color,
            .Alignment = Engine::TextAnchor::MiddleLeft};
}

Base::Routine Build() {
    auto& menu = State();
    menu.Green = RateStyle({0, 1, 0, 1});
    menu.Yellow = RateStyle({1, 0.92156863f, 0.015686275f, 1});
    menu.Red = RateStyle({1, 0, 0, 1});
    co_yield Base::WaitForEndOfFrame{};
    if (menu.Main.empty()) {
        menu.Main = BuildMainMenu();
        menu.Shown = {menu.Main};
        menu.Scroll = {Vector2(0)};
        menu.OnInited.Raise();
    }
}

} // namespace

const std::vector<ItemList>& DevelopTools::ShownMenu() {
    return State().Shown;
}

bool DevelopTools::MenuShown() {
    return State().ShowDetail;
}

void DevelopTools::ShowMenu(bool shown) {
    State().ShowDetail = shown;
    State().CloseAbove(0);
}

Base::Event<>& DevelopTools::OnInited() {
    return State().OnInited;
}

int DevelopTools::RowHeight(int screenHeight) {
    const int available = screenHeight - m_ToolsTopPadding - m_ToolsBottomPadding;
    return std::max(available / m_DefaultMenuRowCount, m_ToolsMenuHeightMin);
}

int DevelopTools::ColumnHeight(int screenHeight, int items) {
    const int available = screenHeight - m_ToolsTopPadding - m_ToolsBottomPadding;
    return std::min(available, items * RowHeight(screenHeight)) + m_ToolsMenuFillHeight;
}

int DevelopTools::RateBand(float framesPerSecond) {
    return framesPerSecond >= 45 ? 0 : framesPerSecond > 25 ? 1 : 2;
}

void DevelopTools::OnStart() {
    m_Gui = std::make_unique<Engine::Gui::ImmediateGui>();
    m_LastFrameCount = Engine::Time::FrameCount();
    m_LastTime = Engine::Time::RealTime();
    StartRoutine(Build());
}

void DevelopTools::OnDestroy() {
    m_Gui = nullptr;
}

void DevelopTools::OnUpdate() {
    const float now = Engine::Time::RealTime();
    if (now - m_LastTime > m_RecalculateDelta) {
        const int frames = Engine::Time::FrameCount();
        m_Fps = static_cast<float>(frames - m_LastFrameCount) / (now - m_LastTime);
        m_LastFrameCount = frames;
        m_LastTime = now;
    }
}

void DevelopTools::OnLateUpdate() {
    if (!m_Gui) {
        return;
    }
    m_Gui->BeginPass();
    OnGUI();
    m_Gui->EndPass();
}

void DevelopTools::OnGUI() {
    auto& menu = State();
    auto& gui = *m_Gui;
    if (!menu.Button) {
        menu.Button = Engine::Gui::GUISkin::Default().Button;
        menu.Button->FontSize = m_FontSize;
    }
    const int band = RateBand(m_Fps);
    const GUIStyle& rateStyle = band == 0 ? menu.Green : band == 1 ? menu.Yellow : menu.Red;
    const int renderRate = Engine::Time::TargetFrameRate() / std::max(1, Engine::Time::RenderInterval());
    if (gui.LayoutButton(fmt::format("Fps: {:.1f} Render:{}", m_Fps, renderRate), rateStyle)) {
        menu.ShowDetail = !menu.ShowDetail;
        menu.CloseAbove(0);
    }
    if (!menu.ShowDetail || menu.Shown.empty()) {
        return;
    }
    const Vector2 pointer = gui.PointerPosition();
    const Vector2 drag = PointerDrag(pointer);
    const auto rowHeight = static_cast<float>(RowHeight(Engine::Screen::Height()));
    for (size_t i = 0; i < menu.Shown.size(); ++i) {
        if (!DrawLevel(i, pointer, drag, *menu.Button, rowHeight)) {
            return;
        }
    }
}

Vector2 DevelopTools::PointerDrag(Vector2 pointer) const {
    auto& menu = State();
    Vector2 drag{0};
    if (Engine::Application::IsEditor()) {
        if (m_Gui->PointerHeld()) {
            drag = pointer - menu.LastPointer;
        }
        menu.LastPointer = pointer;
    } else if (const auto touches = Engine::Input::Touches();
               !touches.empty() && touches.front().Phase == Engine::TouchPhase::Moved) {
        drag = touches.front().Delta;
    }
    return drag;
}

bool DevelopTools::DrawLevel(size_t i, Vector2 pointer, Vector2 drag, const GUIStyle& button, float rowHeight) {
    auto& menu = State();
    auto& gui = *m_Gui;
    // A copy: clicks change the stack while its levels are drawn.
    const ItemList level = menu.Shown[i];
    const float left = static_cast<float>(m_ToolsLeftPadding) +
                       static_cast<float>(i) * (m_ToolsMenuWidth + m_ToolsMenuFillWidth + m_ToolsMenuSpace);
    const Engine::Rect column{
        left, m_ToolsTopPadding, m_ToolsMenuWidth + m_ToolsMenuFillWidth,
        static_cast<float>(ColumnHeight(Engine::Screen::Height(), static_cast<int>(level.size())))};
    if (pointer.y >= column.Y && pointer.y < column.YMax() && pointer.x >= column.X && pointer.x < column.XMax()) {
        menu.Scroll[i] += drag;
    }
    gui.BeginArea(column, Engine::Gui::GUISkin::Default().Box);
    menu.Scroll[i] = gui.BeginScrollView(menu.Scroll[i]);
    for (const auto& item : level) {
        const auto subMenu = item->SubMenuList();
        const bool opens = subMenu && !subMenu->empty();
        const std::string title = opens ? item->Title() + " [...]" : item->Title();
        if (!item->DrawItem(gui, title, button, m_ToolsMenuWidth, rowHeight)) {
            continue;
        }
        if (!opens) {
            item->DoClick();
            menu.CloseAbove(i);
            continue;
        }
        menu.CloseAbove(i + 1);
        if (menu.Shown.size() == i + 1) {
            menu.Shown.push_back(*subMenu);
            menu.Scroll.emplace_back(0);
        } else if (menu.Shown.size() == i + 2) {
            menu.Shown[i + 1] = *subMenu;
            menu.Scroll[i + 1] = Vector2(0);
        } else {
            KVN::D::Error(Base::Format("[DevelopTools] shown menu level{0} << nextLevel{1}",
                                       static_cast<int>(menu.Shown.size()) - 1, i + 1));
            gui.EndScrollView();
            gui.EndArea();
            return false;
        }
    }
    gui.EndScrollView();
    gui.EndArea();
    return true;
}

} // namespace KVN
