#include "platform/code/CodeLoader.h"

#include "base/Immortal.h"
#include "base/TypeName.h"
#include "base/crypto/Digest.h"
#include "platform/code/SharedObject.h"

#include <fmt/format.h>

#include <mutex>
#include <set>

namespace Engine {
namespace {

struct State {
    // A module may load another while it registers.
    std::recursive_mutex Mutex;
    Base::StringMap<Base::Bytes> ImageDigests;
    /// Modules whose start threw, with their digest and what they threw: loading one again says the same.
    Base::StringMap<std::pair<Base::Bytes, std::string>> Failed;
    std::set<std::string> Metadata;
};

State& TheState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

} // namespace

const Reflect::Module& CodeLoader::Load(Base::ByteView container, Base::ByteView symbols,
                                        std::string_view expectedName) {
    const SignedCode code = SignedCode::Trusted(container, CodeKind::Module);
    if (!expectedName.empty() && code.Name != expectedName) {
        throw Base::InvalidDataException(fmt::format("Expected the module '{}', found '{}'.", expectedName, code.Name));
    }

    State& state = TheState();
    const std::lock_guard lock(state.Mutex);
    Base::Bytes digest = Base::Sha256(code.Image);
    if (const auto failed = state.Failed.find(code.Name);
        failed != state.Failed.end() && failed->second.first == digest) {
        throw ModuleStartException(failed->second.second);
    }
    if (const Reflect::Module* held = Reflect::FindModule(code.Name)) {
        const auto loaded = state.ImageDigests.find(code.Name);
        if (loaded == state.ImageDigests.end() || loaded->second != digest) {
            throw Base::InvalidOperationException(fmt::format("The module name '{}' is already in use.", code.Name));
        }
        return *held;
    }

    if (!symbols.empty()) {
        Detail::MakeMemoryFile(code.Name + ".symbols", symbols);
    }
    const auto registerTypes = reinterpret_cast<void (*)()>(Detail::OpenSharedObject(code, "KvnRegisterModule"));
    const Reflect::ModuleScope scope(code.Name);
    std::string thrown;
    try {
        registerTypes();
    } catch (const std::exception& error) {
        thrown = fmt::format("The module '{}' threw as it started: {}: {}", code.Name,
                             Base::ShortTypeName(typeid(error)), error.what());
    } catch (...) {
        thrown = fmt::format("The module '{}' threw as it started.", code.Name);
    }
    if (!thrown.empty()) {
        state.Failed.insert_or_assign(code.Name, std::pair{digest, thrown});
        throw ModuleStartException(thrown);
    }
    state.ImageDigests.emplace(code.Name, std::move(digest));
    return scope.Get();
}

MetadataResult CodeLoader::RegisterMetadata(Base::ByteView container) {
    std::string name;
    try {
        name = SignedCode::Trusted(container, CodeKind::Metadata).Name;
    } catch (const Base::Exception&) {
        return MetadataResult::BadImage;
    }
    State& state = TheState();
    const std::lock_guard lock(state.Mutex);
    if (Reflect::FindModule(name) == nullptr || state.ImageDigests.contains(name)) {
        return MetadataResult::UnknownModule;
    }
    return state.Metadata.insert(name).second ? MetadataResult::Ok : MetadataResult::AlreadyRegistered;
}

std::string_view ToString(MetadataResult result) {
    constexpr std::array<std::string_view, 4> Names{"Ok", "BadImage", "UnknownModule", "AlreadyRegistered"};
    return Names.at(static_cast<size_t>(result));
}

} // namespace Engine
