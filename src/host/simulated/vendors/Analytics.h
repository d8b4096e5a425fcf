// Stand-ins for the attribution, analytics and crash SDKs. Their public fields script them, from the main thread.
#pragma once

#include "host/simulated/vendors/VendorStandIn.h"
#include "platform/vendors/Adjust.h"
#include "platform/vendors/Facebook.h"
#include "platform/vendors/Firebase.h"
#include "platform/vendors/SolarEngine.h"

#include <optional>

namespace Simulated {

// Installs the objects that Instance() returns, so a field set on Instance() scripts the very
// object the application calls.
void InstallAnalytics();

// Notes the calls it gets and keeps the configuration, because ChangeAttribution reports through
// the callback inside it. GetAdid gives the fixed Adid on a worker and works without an Init.
class Adjust final : public Vendors::Adjust, public VendorStandIn<Adjust> {
public:
    static constexpr const char* Adid = "5d1f0c7a9b3e4f60a1b2c3d4e5f60718";

    /// Tells the application, on a worker.
    void ChangeAttribution(const Attribution& attribution);

    void Init(Config config) override;
    void GetAdid(std::function<void(const std::string&)> callback) override;
    void TrackEvent(const Event& event) override;
    void AddGlobalCallbackParameter(const std::string& key, const std::string& value) override;
    void OnPause() override { Note("OnPause"); }
    void OnResume() override { Note("OnResume"); }

private:
    // Replaced whole by each Init, so attribution changes go to the callback given last.
    Config m_Config;
};

// Answers with tasks that a test can supply. As the task itself is scripted and not just its
// value, a test can hand over one that is still pending and finish it when it likes, to see how
// the caller waits.
class Firebase final : public Vendors::Firebase, public VendorStandIn<Firebase> {
public:
    static constexpr const char* InstanceId = "c0ffee00c0ffee00c0ffee00c0ffee00";

    /// A task given here is the answer; otherwise a worker answers Available, and InstanceId.
    Engine::Guarded<std::optional<Base::Task<Vendors::DependencyStatus>>> ScriptedCheck;
    // Separate from ScriptedCheck: scripting one leaves the other with its usual answer.
    Engine::Guarded<std::optional<Base::Task<std::string>>> ScriptedInstanceId;

    Base::Task<Vendors::DependencyStatus> CheckDependencies() override;
    std::shared_ptr<const Vendors::FirebaseApp> DefaultApp() override;
    void LogEvent(const std::string& name, const Base::ValueMap& parameters) override;
    void SetConsent(const std::map<Vendors::ConsentType, bool>& granted) override;
    Base::Task<std::string> GetAppInstanceId() override;
};

// Only notes what it is given, so a test can compare the calls with what it expects.
class Crashlytics final : public Vendors::Crashlytics, public VendorStandIn<Crashlytics> {
public:
    void SetUserId(const std::string& userId) override { Note("SetUserId", userId); }
    void SetCustomKey(const std::string& key, const std::string& value) override { Note("SetCustomKey", key, value); }
    void Log(const std::string& message) override { Note("Log", message); }
    // Keeps the text of what() alone; the exception's type isn't recorded.
    void LogException(const std::exception& error) override { Note("LogException", std::string(error.what())); }
};

// Holds several app ids, of which one is selected by index. The order matters: the selection is
// read by Init, so it must be made before that call to count.
class Facebook final : public Vendors::Facebook, public VendorStandIn<Facebook> {
public:
    // AppCount follows this list's size, so a test that changes the list changes the valid indexes
    // too: three entries allow 0 to 2.
    std::vector<std::string> AppIds{"100000000000001", "100000000000002", "100000000000003"};
    /// How shares end, a frame after they begin.
    ShareResult NextShare{.PostId = "1"};

    int AppCount() const override { return static_cast<int>(AppIds.size()); }
    int SelectedAppIndex() const override { return m_Selected; }
    // Stores the index unchecked; Init is where a bad one throws. AppId keeps its value until Init
    // runs again.
    void SetSelectedAppIndex(int index) override { m_Selected = index; }
    void Init(std::function<void()> onInit) override;
    bool IsInitialized() const override { return m_Initialized; }
    std::string AppId() const override { return m_AppId; }
    std::string GraphApiVersion() const override { return "v18.0"; }
    void ActivateApp() override { Note("ActivateApp"); }
    void LogAppEvent(const std::string& name, const Base::ValueMap& parameters) override;
    void LogPurchase(float amount, const std::string& currency, const Base::ValueMap& parameters) override;
    void ShareLink(const Link& link, std::function<void(const ShareResult&)> onResult) override;

private:
    int m_Selected = 0;
    // Stays true once set, even while a second Init is waiting for its callback.
    bool m_Initialized = false;
    // Empty until the first Init, which copies the selected entry, so later edits of AppIds don't
    // reach it.
    std::string m_AppId;
};

// Holds no state of its own: PreInit and Init are noted separately and neither requires the other,
// so a test checks their order from the notes.
class SolarEngine final : public Vendors::SolarEngine, public VendorStandIn<SolarEngine> {
public:
    void PreInit(const std::string& appKey) override { Note("PreInit", appKey); }
    void Init(const std::string& appKey, const Config& config) override;
    void TrackRegister(const std::string& checkId) override { Note("TrackRegister", checkId); }
    void TrackPurchase(const Purchase& purchase) override;
};

} // namespace Simulated
