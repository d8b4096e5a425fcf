/*
 * Collects the callbacks that wait for a reply and answers them together. Each request type has
 * one MsgDispatcherProxy in a registry; AddWait finds or creates it, registers it with MessageMgr
 * for the reply type and adds the callback. MessageMgr then calls Invoke, which passes the reply
 * to all pending callbacks. The proxy stays registered between replies until UnregisterWait takes
 * it out of both places.
 */
#include "net/game/MsgProcessing.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "core/log/D.h"

#include <optional>
#include <vector>

namespace KVN {
namespace {

const std::string& RequestName(const MessagePtr& req) {
    if (!req) {
        throw Base::ArgumentNullException("There is no request.");
    }
    return MessageMgr::GetMsgName(*req);
}

} // namespace

/// The waits of one request type; to the message layer, a listener of the reply type.
class MsgProcessing::MsgDispatcherProxy {
public:
    using Registry = Base::StringMap<std::shared_ptr<MsgDispatcherProxy>>;

    static Registry& All() {
        static Base::Immortal<Registry> s_RegisteredMessages;
        return *s_RegisteredMessages;
    }

    MsgDispatcherProxy(MessagePtr req, std::string ackName)
        : m_AckMsgName(std::move(ackName)), m_Request(std::move(req)) {}

    [[nodiscard]] const std::string& AckMsgName() const noexcept { return m_AckMsgName; }

    void Add(const MessagePtr& req, MessageMgr::Handler callback, const Identity& identity) {
        // The constructor stored the first request, so the first Add finds the same object. A
        // different object of the same type is logged, but its wait still counts.
        if (std::exchange(m_Request, req) != req) {
            D::Error("[MessageMgr] req消息请保持唯一，不能重复new");
        }
        m_Waiting.push_back(std::move(callback));
        // Only the remembered identity is replaced. Callbacks added earlier stay in m_Waiting and
        // get the reply too.
        if (const auto previous = std::exchange(m_Target, identity); previous && *previous != identity) {
            D::Error("[MessageMgr] 监听到重复注册 " + m_AckMsgName + " 的Wait监听, 新的已经覆盖了老的");
        }
    }

    /// Waits begun by these callbacks are for the next reply.
    void Invoke(const MessagePtr& msg) {
        for (const MessageMgr::Handler& callback : std::exchange(m_Waiting, {})) {
            MessageMgr::CallLogged(callback, msg);
        }
    }

private:
    std::string m_AckMsgName;
    MessagePtr m_Request;
    std::optional<Identity> m_Target;
    std::vector<MessageMgr::Handler> m_Waiting;
};

void MsgProcessing::AddWait(const MessagePtr& req, const std::string& ackName, MessageMgr::Handler callback,
                            const Identity& identity) {
    if (!callback) {
        D::Error("Null message receive callback");
        return;
    }
    auto& slot = MsgDispatcherProxy::All()[RequestName(req)];
    if (!slot) {
        slot = std::make_shared<MsgDispatcherProxy>(req, ackName);
    }
    const auto proxy = slot;
    if (proxy->AckMsgName() != ackName) {
        throw Base::InvalidOperationException("[MessageMgr] 不允许一个req消息监听多个ack");
    }
    // Checked at every wait and not just for a new proxy, because MessageMgr::Restart drops the
    // handler while the proxy stays in the registry.
    if (!MessageMgr::IsRegistered(ackName, proxy)) {
        MessageMgr::Register(ackName, proxy, [proxy](const MessagePtr& msg) { proxy->Invoke(msg); });
    }
    proxy->Add(req, std::move(callback), identity);
}

bool MsgProcessing::IsWaiting(const MessagePtr& req) {
    return MsgDispatcherProxy::All().contains(RequestName(req));
}

void MsgProcessing::UnregisterWait(const MessagePtr& req) {
    // The extracted node keeps the proxy alive while its handler is being unregistered.
    if (const auto entry = MsgDispatcherProxy::All().extract(RequestName(req))) {
        MessageMgr::UnregisterMsg(entry.mapped());
    }
}

} // namespace KVN
