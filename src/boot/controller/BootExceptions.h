// The failures that game code throws into the boot, for example from GameApp::ResourcesReadyEvent.
#pragma once

#include "base/Exception.h"

namespace Q9 {

/// Shown as an internal error.
struct LoginInterruptException : Base::Exception {
    using Exception::Exception;
};

/// The boot runs again, without a box.
struct CertificationException : Base::Exception {
    using Exception::Exception;
};

/// Its message is shown to the player.
struct LoginFailedMessage : Base::Exception {
    using Exception::Exception;
};

/// Shown as a network error.
struct LoginTimeOutException : Base::Exception {};

} // namespace Q9

namespace KVN {

/// For a web request that the boot cannot do without. Shown as a network error.
struct WebRequestException : Base::Exception {
    using Exception::Exception;
};

} // namespace KVN
