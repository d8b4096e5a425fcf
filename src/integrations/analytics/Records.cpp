/*
 * Registers the record kinds with PType, through which PutCached turns the type part of a file's
 * name into a message.
 */
#include "integrations/analytics/Records.h"

#include "net/proto/PType.h"

namespace KVN {
namespace {

// The comma fold registers the kinds left to right, as listed.
template <class... Kinds>
void RegisterKinds() {
    (PType::RegisterType<Kinds>(), ...);
}

} // namespace

void Msg_Framework_bi_kinesis_pb_client::Initlize() {
    RegisterKinds<UserClick, UserEvent, UserClientSetting, ClientApplicationLog, ClientNetworkInfo, ClientHttpRequest,
                  ClientTCPConnect, ClientTCPDisconnect, ClientHeartbeatLatency, InGameMail, UserFte, ClientFps>();
}

} // namespace KVN
