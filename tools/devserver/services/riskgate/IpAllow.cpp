#include "devserver/services/riskgate/IpAllow.h"

#include "base/codec/Encoding.h"
#include "base/crypto/Aes.h"
#include "base/crypto/Digest.h"

#include <array>
#include <mutex>

namespace DevServer {

struct IpAllow::State {
    mutable std::mutex Mutex;
    Answer Current = Answer::Allow;
    std::vector<std::string> Nonces;

    Response Ask(const Request& request) {
        const std::string clientId = request.Field("client_id");
        const std::string nonce = request.Field("nonce");
        if (request.Method != "POST" || clientId.empty() || nonce.empty()) {
            return Response::Text("A question needs a client id and a nonce.", 400);
        }
        Answer answer{};
        {
            const std::lock_guard lock(Mutex);
            Nonces.push_back(nonce);
            answer = Current;
        }
        switch (answer) {
        case Answer::Allow:
            return Response::Text(Seal(R"({"allow":true})", nonce));
        case Answer::Deny:
            return Response::Text(Seal(R"({"allow":false})", nonce));
        case Answer::NoVerdict:
            return Response::Text(Seal("{}", nonce));
        case Answer::BadTag: {
            Base::Bytes sealed = Base::FromBase64(Seal(R"({"allow":true})", nonce));
            sealed.back() ^= 0x5A;
            return Response::Text(Base::ToBase64(sealed));
        }
        }
        return Response::Text("Unknown answer.", 500);
    }
};

IpAllow::IpAllow(Server& server) : m_State(std::make_shared<State>()) {
    server.Route(Route, [state = m_State](const Request& request) { return state->Ask(request); });
}

void IpAllow::SetAnswer(Answer answer) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Current = answer;
}

std::vector<std::string> IpAllow::Nonces() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Nonces;
}

std::string IpAllow::Seal(const std::string& plain, const std::string& nonce) {
    const auto bytes = [](const std::string& text) {
        return Base::ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    // A nonce shorter than the cipher's twelve bytes is filled up with its first byte.
    std::array<uint8_t, 12> iv{};
    for (size_t i = 0; i < iv.size(); ++i) {
        iv[i] = static_cast<uint8_t>(i < nonce.size() ? nonce[i] : nonce.front());
    }
    return Base::ToBase64(Base::Aes::EncryptGcm(Base::Md5(bytes(nonce)), iv, bytes(plain)));
}

} // namespace DevServer
