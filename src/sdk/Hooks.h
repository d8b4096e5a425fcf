// Where the SDK calls accounts, login channels, payments, chat, mail, push and files, which are not built yet.
// Each hook is a `inline Base::Delegate` or `Base::Event` that is empty until its owner fills it, and is listed in
// docs/architecture.md.
#pragma once

#include "base/Event.h"

namespace NYX::Hooks {} // namespace NYX::Hooks
