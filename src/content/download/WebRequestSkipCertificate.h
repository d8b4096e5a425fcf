#pragma once

#include "base/Bytes.h"

namespace KVN::ResourceManagement {

/// The certificate hook of content requests: `options.CertificateHook = WebRequestSkipCertificate::Handler();`.
/// Despite its name it accepts only what the system trusts.
class WebRequestSkipCertificate {
public:
    [[nodiscard]] static const WebRequestSkipCertificate& Handler() noexcept {
        static constexpr WebRequestSkipCertificate Shared;
        return Shared;
    }

    [[nodiscard]] bool ValidateCertificate(Base::ByteView /*certificateData*/, bool trusted) const noexcept {
        return trusted;
    }
    bool operator()(Base::ByteView certificateData, bool trusted) const noexcept {
        return ValidateCertificate(certificateData, trusted);
    }
};

} // namespace KVN::ResourceManagement
