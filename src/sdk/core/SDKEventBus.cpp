#include "sdk/core/SDKEventBus.h"

#include "sdk/core/log/LogUtil.h"

#include <algorithm>

namespace NYX {

void SDKEventBus::RegisterEvent(V3EventType type, EventCallback callback, const void* listener) {
    const std::lock_guard lock(m_Mutex);
    std::swap(m_EventTable[type][listener], callback);
}

void SDKEventBus::RegisterEvent(const std::string& eventName, EventCallback callback, const void* listener) {
    const std::lock_guard lock(m_Mutex);
    std::swap(m_EventList[eventName][listener], callback);
}

void SDKEventBus::UnregisterEvent(V3EventType type, const void* listener) {
    const std::lock_guard lock(m_Mutex);
    if (CallbackTable* table = m_EventTable.Find(type)) {
        table->Remove(listener);
    }
}

void SDKEventBus::UnregisterEvent(const std::string& eventName, const void* listener) {
    const std::lock_guard lock(m_Mutex);
    if (CallbackTable* table = m_EventList.Find(eventName)) {
        table->Remove(listener);
    }
}

void SDKEventBus::UnregisterEvent(const void* listener) {
    const std::lock_guard lock(m_Mutex);
    for (auto& [type, table] : m_EventTable) {
        table.Remove(listener);
    }
}

void SDKEventBus::UnregisterEvent(V3EventType type) {
    const std::lock_guard lock(m_Mutex);
    m_EventTable.Remove(type);
}

void SDKEventBus::UnregisterEvent(const std::string& eventName) {
    const std::lock_guard lock(m_Mutex);
    m_EventList.Remove(eventName);
}

template <class Key>
void SDKEventBus::Raise(const Base::OrderedMap<Key, CallbackTable>& tables, const Key& key,
                        const Base::ValueList& args) {
    std::unique_lock lock(m_Mutex);
    const CallbackTable* table = tables.Find(key);
    const CallbackTable listeners = table ? CopyCallbackTable(*table) : CallbackTable();
    lock.unlock();

    if (!table) {
        NYX_LOG("FireEvent({0})not exist!", key);
    }
    for (const auto& [listener, callback] : listeners) {
        if (callback) {
            callback(args);
        }
    }
}

void SDKEventBus::FireEvent(V3EventType type, const Base::ValueList& args) {
    Raise(m_EventTable, type, args);
}

void SDKEventBus::FireEvent(const std::string& eventName, const Base::ValueList& args) {
    Raise(m_EventList, eventName, args);
}

std::vector<std::string> SDKEventBus::GetEventNames() const {
    const std::lock_guard lock(m_Mutex);
    std::vector<std::string> names;
    for (const auto& [name, table] : m_EventList) {
        names.push_back(name);
    }
    return names;
}

void SDKEventBus::RegistNotificationListener(const NotificationHandler& handler) {
    const std::lock_guard lock(m_Mutex);
    const auto handlers = m_Notifications.Snapshot();
    if (!handlers || std::ranges::count(*handlers, handler) == 0) {
        m_Notifications.Add(handler);
    }
}

void SDKEventBus::PushNotification(V3NotificationType type, const Base::Value& obj) {
    m_Notifications.Raise(type, obj);
}

void SDKEventBus::RemoveNotification(const NotificationHandler& handler) {
    m_Notifications.Remove(handler);
}

void SDKEventBus::RemoveAllNotification() {
    m_Notifications.Clear();
}

} // namespace NYX
