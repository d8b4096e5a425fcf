#include "NetTest.h"

#include "Messages.h"
#include "core/log/D.h"
#include "net/BuildKeys.h"
#include "net/game/MessageMgr.h"
#include "net/game/MsgProcessing.h"
#include "net/game/NetConnector.h"
#include "net/game/NetMsgMgr.h"

#include <filesystem>
#include <fstream>

namespace Testing {

int NetTest::CountNetworkThreads(std::string_view named) {
    int count = 0;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(thread.path() / "comm"), name);
        count += named.empty() ? name.starts_with("TCP") || name.starts_with("IOCP") : name == named;
    }
    return count;
}

/// The message layer's tables live for the process. Handlers keyed by an ended test's fixture would run on its freed
/// stack, a wait would tie a request type to the reply type an earlier test chose, a reply cached for no handler would
/// answer the next test's wait, and the ids an earlier test made quick, the log switches and the key it set would
/// change what the next one sees.
void NetTest::ForgetEarlierMessages() {
    KVN::MessageMgr::Restart();
    KVN::MessageMgr::ClearMsgCaChe();
    for (const KVN::MessagePtr& request :
         std::initializer_list<KVN::MessagePtr>{Sample::Ping::Of(""), Sample::Pong::Of(""), Sample::UserClick::Of(""),
                                                std::make_shared<Sample::March>(), std::make_shared<Sample::Troop>()}) {
        KVN::MsgProcessing::UnregisterWait(request);
    }
    KVN::MessageMgr::EnableMessageLog = false;
    KVN::MessageMgr::LogMessageFilter = {};
    KVN::NetMsgMgr::ClearQuickMsgIds();
    KVN::NetMsgMgr::DebugMsg = false;
    KVN::D::SetEnable(false);
    KVN::NetConnector::SetPubKey(Net::BuildKeys::GameServerPublic);
}

} // namespace Testing
