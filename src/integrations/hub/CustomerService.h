#pragma once

#include "base/Event.h"

#include <memory>
#include <string>

namespace KVN {

class ISDKInfoProvider;

/// The in-game customer service. Main thread only.
class ICustomerService {
public:
    virtual ~ICustomerService() = default;

    /// Whether the service's page is on the screen.
    [[nodiscard]] virtual bool Shown() const = 0;
    /// The last count that the service reported.
    [[nodiscard]] virtual int UnreadMsgCount() const = 0;
    /// Raised with each count that the service reports.
    [[nodiscard]] virtual Base::Event<int>& MessageReceived() = 0;

    virtual void Init(const ISDKInfoProvider& provider) = 0;
    /// Tells the service the device, the game's version and language, and which log files it may upload.
    virtual void UpdateConfig(const ISDKInfoProvider& provider) = 0;
    virtual void ShowFaqs(float payTotal) = 0;
    virtual void SetUserInfo(const ISDKInfoProvider& provider) = 0;
    virtual void OpenQuestionnaire(const std::string& id, const std::string& sendID) = 0;
};

/// The platform SDK's customer service. It needs neither the pay total nor the user's details.
class AICustomerService final : public ICustomerService, public std::enable_shared_from_this<AICustomerService> {
public:
    [[nodiscard]] bool Shown() const override;
    [[nodiscard]] int UnreadMsgCount() const override { return m_UnreadMsgCount; }
    [[nodiscard]] Base::Event<int>& MessageReceived() override { return m_MessageReceived; }

    void Init(const ISDKInfoProvider& provider) override;
    void UpdateConfig(const ISDKInfoProvider& provider) override;
    void ShowFaqs(float payTotal) override;
    void SetUserInfo(const ISDKInfoProvider& /*provider*/) override {}
    void OpenQuestionnaire(const std::string& id, const std::string& sendID) override;

private:
    void OnUnreadCount(int count);

    int m_UnreadMsgCount = 0;
    Base::Event<int> m_MessageReceived;
};

class CustomerServices {
public:
    [[nodiscard]] static ICustomerService& Instance();
};

} // namespace KVN
