#pragma once

#include "base/Event.h"
#include "base/OrderedMap.h"
#include "base/Value.h"

#include <mutex>
#include <string>
#include <vector>

namespace NYX {

/// The events of SDKContext. Any thread. A raise calls, on the raiser's thread and in the order of registration,
/// the listeners that there were when it began; one that throws ends it.
class SDKEventBus {
public:
    enum class V3EventType {
        RefreshMail,
        NewMailToGroup,
        MailStatusChange,
        GroupMemberLeave,
        GroupMemberAdd,
        SystemBufferText,
        MailEnterMusRoom,
        MailLeaveMusRoom,
        OnApplicationPause,
        OnApplicationQuit,
        OnApplicationEnterForeground,
        /// Raised on a Java thread, while the main thread may already be paused.
        OnApplicationEnterBackground,
        NyxGameTimeUpdated,
        OnAndroidBackPress,
        OnCharacterLogin,
    };
    enum class V3NotificationType { Level1, Level2, Level3, Level4 };

    using EventCallback = Base::Delegate<void(const Base::ValueList& args)>;
    /// A listener is any object, known by its address. It has one callback for each event.
    using CallbackTable = Base::OrderedMap<const void*, EventCallback>;
    using NotificationHandler = Base::Delegate<void(V3NotificationType, const Base::Value&)>;

    void RegisterEvent(V3EventType type, EventCallback callback, const void* listener);
    void RegisterEvent(const std::string& eventName, EventCallback callback, const void* listener);
    void UnregisterEvent(V3EventType type, const void* listener);
    void UnregisterEvent(const std::string& eventName, const void* listener);
    /// From every typed event; named events keep the listener.
    void UnregisterEvent(const void* listener);
    /// These remove all of the event's listeners.
    void UnregisterEvent(V3EventType type);
    void UnregisterEvent(const std::string& eventName);
    void UnregisterEvent(const char* eventName) { UnregisterEvent(std::string(eventName)); }

    void FireEvent(V3EventType type, const Base::ValueList& args = {});
    void FireEvent(const std::string& eventName, const Base::ValueList& args = {});

    [[nodiscard]] std::vector<std::string> GetEventNames() const;
    [[nodiscard]] static CallbackTable CopyCallbackTable(const CallbackTable& table) { return table; }

    /// A handler that is there already keeps its place.
    void RegistNotificationListener(const NotificationHandler& handler);
    void PushNotification(V3NotificationType type, const Base::Value& obj);
    void RemoveNotification(const NotificationHandler& handler);
    void RemoveAllNotification();

private:
    template <class Key>
    void Raise(const Base::OrderedMap<Key, CallbackTable>& tables, const Key& key, const Base::ValueList& args);

    // Recursive, as a callback that is dropped under it may own something that unregisters.
    mutable std::recursive_mutex m_Mutex;
    Base::OrderedMap<V3EventType, CallbackTable> m_EventTable;
    Base::OrderedMap<std::string, CallbackTable> m_EventList;
    Base::Event<V3NotificationType, const Base::Value&> m_Notifications;
};

} // namespace NYX
