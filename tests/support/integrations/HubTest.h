#pragma once

#include "devserver/services/Analytics.h"
#include "integrations/analytics/Records.h"
#include "support/integrations/FakeProvider.h"
#include "support/sdk/SdkServicesTest.h"

namespace Testing {

/// Everything that the hub needs, on one devserver: the SDK's services, the gateway, the cloud stream and the log
/// service, with the settings records pointing at them. Nothing is started until a test calls SDKHandler::Init.
class HubTest : public SdkServicesTest {
public:
    [[nodiscard]] DevServer::Analytics& Analytics() { return m_Analytics; }
    [[nodiscard]] const std::shared_ptr<FakeProvider>& Provider() const { return m_Provider; }

    /// SDKHandler::Init with Provider(), and frames until the platform SDK has answered.
    void StartHub();

    /// Stands in for the application object: one round of the once-per-second updates, in which uploaders re-send.
    static void Tick();
    /// Ticks, letting each round's requests end, until `done` holds; false if it never does. A round's analytics sends
    /// end before the next (LetTheAnalyticsSendsEnd), but while the server holds one of their answers.
    bool TickUntil(const std::function<bool()>& done, int maxTicks = 100);

    /// The records of one event, such as "pb_user_click", that have reached the stream.
    template <class Kind>
    [[nodiscard]] std::vector<Kind> Delivered(std::string_view event) const {
        std::vector<Kind> records;
        for (const auto& record : m_Analytics.StreamRecords()) {
            if (record.Event == event) {
                KVN::CodedInputStream reader(Base::AsBytes(record.Data));
                records.emplace_back().Decode(reader);
            }
        }
        return records;
    }
    /// The application logs that have reached the stream, as "name: parameter".
    [[nodiscard]] std::vector<std::string> ApplicationLogs() const;

protected:
    HubTest();
    void TearDown() override;

private:
    DevServer::Analytics m_Analytics{Server()};
    std::shared_ptr<FakeProvider> m_Provider = std::make_shared<FakeProvider>();
};

} // namespace Testing
