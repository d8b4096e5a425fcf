#pragma once

#include "base/Bytes.h"
#include "base/Exception.h"
#include "base/reflect/Type.h"

/// Begins the function in which a code module registers its types. They are filed under the module's signed name.
///
///     KVN_CODE_MODULE() { Reflect::Class<HotFix::HotFixLogicMain>().Method("Main", &HotFix::HotFixLogicMain::Main); }
#define KVN_CODE_MODULE() extern "C" __attribute__((visibility("default"))) void KvnRegisterModule()

namespace Engine {

enum class MetadataResult { Ok, BadImage, UnknownModule, AlreadyRegistered };

/// A module that was read whole and passed its check, but threw as it registered its types: the fault is the code's,
/// not its file's, so reading the file again changes nothing.
struct ModuleStartException : Base::InvalidOperationException {
    using InvalidOperationException::InvalidOperationException;
};

/// Loads downloaded game code: shared objects in signed containers. Modules stay for the run; Reflect::FindModule and
/// Reflect::Modules list them beside those compiled into the application. Any thread.
class CodeLoader {
public:
    /// Checks the signature, then maps the module and has it register its types. Loading the same module again answers
    /// the first one. Throws for a container that fails the check, that is signed under another name than
    /// `expectedName` (when given), or whose name other code already has, and ModuleStartException naming the module
    /// and what it threw when its registration throws.
    /// `symbols` is never interpreted: it is kept in the memory file "<name>.symbols" for a debugger to pick up.
    static const Reflect::Module& Load(Base::ByteView container, Base::ByteView symbols = {},
                                       std::string_view expectedName = {});

    /// Records the supplementary metadata of a module compiled into the application: a signed container of that name.
    /// Native code needs nothing from it.
    static MetadataResult RegisterMetadata(Base::ByteView container);
};

[[nodiscard]] std::string_view ToString(MetadataResult result);

} // namespace Engine
