// The key exchange read from a peer, on both sides: a server reading a client's key under its RSA key, and a client
// reading the server's answer under the key it sent. Bytes arrive in reads whose size the input's first byte sets, as
// a connection's reads would; whatever they are, the exchange ends once, in a key of the right size or a failure.
#include "../Fuzz.h"
#include "net/socket/Socket.h"
#include "net/tcp/IOCPConn.h"
#include "net/tcp/KeyExchange.h"
#include "net/tcp/TCPServer.h"
#include "platform/engine/Log.h"

#include <algorithm>

using Fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Net::Common;
    if (size < 1) {
        return 0;
    }
    static const bool s_Quiet = [] {
        Engine::Log::SetConsoleEnabled(false);
        return true;
    }();
    static_cast<void>(s_Quiet);
    const bool server = (data[0] & 1) != 0;
    const size_t readSize = (data[0] >> 1) + 1u;
    Base::ByteView input(data + 1, size - 1);
    int keyed = 0;
    int failed = 0;
    const auto onKey = [&](Base::ByteView key) {
        Require(key.size() == AesKeyIV::Size);
        ++keyed;
    };
    const auto socket = std::make_shared<Net::Socket>(Net::AddressFamily::IPv4);
    std::shared_ptr<KeyExchangeStep> step;
    if (server) {
        step = std::make_shared<AesKeyIVRsa>(socket, onKey, TCPServer::DefaultRsaKey(), nullptr);
    } else {
        step = std::make_shared<AesKeyIVAes>(
            socket, onKey, [&](const std::string&) { ++failed; }, Base::Bytes(AesKeyIV::Size, 7));
    }
    auto pooled = SocketAsyncEventArgsPool::Get();
    ReadContext& context = *pooled;
    step->IOCPInitialize(context);
    bool reading = true;
    while (reading && !input.empty()) {
        const size_t count = std::min({readSize, context.Count, input.size()});
        std::copy_n(input.begin(), count, context.Buffer.begin() + static_cast<std::ptrdiff_t>(context.Offset));
        input = input.subspan(count);
        try {
            reading = step->IOCPReceived(count, context);
        } catch (const std::exception&) {
            reading = false;
        }
    }
    Require(keyed <= 1 && failed <= 1);
    SocketAsyncEventArgsPool::Release(std::move(pooled));
    return 0;
}
