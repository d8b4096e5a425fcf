#include "host/simulated/vendors/Analytics.h"

#include "base/codec/Json.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"
#include "platform/vendors/Vendor.h"

namespace Simulated {
namespace {

// The posted function holds its own copy of the source, so the task can still be completed after
// this function has returned.
template <class T>
Base::Task<T> AnswerOnWorker(T answer) {
    const Base::CompletionSource<T> source;
    DeviceThreads::PostToWorker([source, answer] { source.TrySetResult(answer); });
    return source.GetTask();
}

} // namespace

void InstallAnalytics() {
    Vendors::Vendor<Vendors::Adjust>::Install(Adjust::Instance());
    Vendors::Vendor<Vendors::Firebase>::Install(Firebase::Instance());
    Vendors::Vendor<Vendors::Crashlytics>::Install(Crashlytics::Instance());
    Vendors::Vendor<Vendors::Facebook>::Install(Facebook::Instance());
    Vendors::Vendor<Vendors::SolarEngine>::Install(SolarEngine::Instance());
    // The method does nothing; it is defined so that a call to it finds a class and a method.
    Define("com.adjust.sdk.oaid.AdjustOaid").Static("readOaid", [](const Java::Object&) {});
}

void Adjust::ChangeAttribution(const Attribution& attribution) {
    // Before Init, or when the application gave no callback, the change goes unreported.
    if (m_Config.OnAttributionChanged) {
        DeviceThreads::PostToWorker(std::bind_front(m_Config.OnAttributionChanged, attribution));
    }
}

void Adjust::Init(Config config) {
    // The note has to come before the move, which may leave the token and the Facebook id empty.
    Note(config.Env == Environment::Sandbox ? "Init sandbox" : "Init production", config.AppToken,
         config.FacebookAppId);
    m_Config = std::move(config);
}

void Adjust::GetAdid(std::function<void(const std::string&)> callback) {
    DeviceThreads::PostToWorker([callback = std::move(callback)] { callback(Adid); });
}

void Adjust::TrackEvent(const Event& event) {
    // Builds one line: token "abc" without revenue and with the parameter order=7 is noted as
    // "TrackEvent abc order=7". The currency appears only together with a revenue.
    std::string call = "TrackEvent " + event.Token;
    if (event.Revenue) {
        call += Base::Format(" {0} {1}", *event.Revenue, event.Currency);
    }
    for (const auto& [key, value] : event.CallbackParameters) {
        call += Base::Format(" {0}={1}", key, value);
    }
    Note(std::move(call));
}

void Adjust::AddGlobalCallbackParameter(const std::string& key, const std::string& value) {
    Note("AddGlobalCallbackParameter", key, value);
}

Base::Task<Vendors::DependencyStatus> Firebase::CheckDependencies() {
    Note("CheckDependencies");
    // Read once into a local, so the test and the use below see the same value even if the script
    // changes in between.
    const auto scripted = ScriptedCheck.Read();
    return scripted ? *scripted : AnswerOnWorker(Vendors::DependencyStatus::Available);
}

std::shared_ptr<const Vendors::FirebaseApp> Firebase::DefaultApp() {
    return std::make_shared<Vendors::FirebaseApp>("default");
}

void Firebase::LogEvent(const std::string& name, const Base::ValueMap& parameters) {
    Note("LogEvent", name, Base::Json::Write(parameters));
}

void Firebase::SetConsent(const std::map<Vendors::ConsentType, bool>& granted) {
    // One digit per entry, in the map's key order: granted, denied, granted gives "101". The types
    // aren't named, so a type left out of the map shortens the text and shifts the digits after
    // it.
    std::string digits;
    for (const auto& [type, isGranted] : granted) {
        digits += isGranted ? '1' : '0';
    }
    Note("SetConsent", digits);
}

Base::Task<std::string> Firebase::GetAppInstanceId() {
    const auto scripted = ScriptedInstanceId.Read();
    return scripted ? *scripted : AnswerOnWorker<std::string>(InstanceId);
}

void Facebook::Init(std::function<void()> onInit) {
    // An index outside AppIds throws std::out_of_range before anything is noted. A negative one
    // does too, since the cast makes it a huge number.
    m_AppId = AppIds.at(static_cast<size_t>(m_Selected));
    Note("Init", m_AppId);
    // AppId is known as soon as Init returns, but IsInitialized turns true only when this runs.
    // The flag is set before the callback, so the callback already sees an initialised SDK.
    Base::MainThread::Post([this, onInit = std::move(onInit)] {
        m_Initialized = true;
        if (onInit) {
            onInit();
        }
    });
}

void Facebook::LogAppEvent(const std::string& name, const Base::ValueMap& parameters) {
    Note("LogAppEvent", name, Base::Json::Write(parameters));
}

void Facebook::LogPurchase(float amount, const std::string& currency, const Base::ValueMap& parameters) {
    Note("LogPurchase", amount, currency, Base::Json::Write(parameters));
}

void Facebook::ShareLink(const Link& link, std::function<void(const ShareResult&)> onResult) {
    Note("ShareLink", link.Url, link.Title, link.Description);
    // NextShare is copied here; changing it afterwards affects later shares, not this one.
    Base::MainThread::Post(std::bind_front(std::move(onResult), NextShare));
}

void SolarEngine::Init(const std::string& appKey, const Config& config) {
    Note("Init", appKey, config.DebugModel, config.LogEnabled);
}

void SolarEngine::TrackPurchase(const Purchase& purchase) {
    Note("TrackPurchase", purchase.ProductName, purchase.ProductId, purchase.ProductCount, purchase.CurrencyType,
         purchase.OrderId, purchase.PayType, purchase.PayAmount);
}

} // namespace Simulated
