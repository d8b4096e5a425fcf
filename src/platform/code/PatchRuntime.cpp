#include "platform/code/PatchRuntime.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "platform/code/SharedObject.h"

#include <fmt/format.h>

#include <mutex>

namespace Engine {
namespace {

struct Table {
    std::mutex Mutex;
    Base::StringMap<Detail::PatchSlot> Slots;
    size_t Loaded = 0;
};

Table& TheTable() {
    static Base::Immortal<Table> s_Table;
    return *s_Table;
}

} // namespace

const Detail::PatchSlot& Detail::DeclarePatchSlot(std::string name, const std::type_info& signature) {
    const std::lock_guard lock(TheTable().Mutex);
    PatchSlot& slot = TheTable().Slots[name];
    if (slot.Signature != nullptr && *slot.Signature != signature) {
        throw Base::ArgumentException(fmt::format("The patchable function '{}' has two signatures.", name));
    }
    slot.Signature = &signature;
    return slot;
}

void PatchRuntime::Load(Base::ByteView container, bool checkNew) {
    const SignedCode code = SignedCode::Trusted(container, CodeKind::Patch);
    Patch patch;
    reinterpret_cast<void (*)(Patch&)>(Detail::OpenSharedObject(code, "KvnDescribePatch"))(patch);

    Table& table = TheTable();
    const std::lock_guard lock(table.Mutex);
    for (const Patch::Entry& entry : patch.m_Entries) {
        const auto slot = table.Slots.find(entry.Name);
        const char* fault = slot == table.Slots.end()                     ? "is not patchable"
                            : *slot->second.Signature != *entry.Signature ? "has another signature"
                            : checkNew && slot->second.Replacement.load() ? "is patched already"
                                                                          : nullptr;
        if (fault != nullptr) {
            throw Base::InvalidOperationException(fmt::format("Patch '{}': '{}' {}.", code.Name, entry.Name, fault));
        }
    }
    for (const Patch::Entry& entry : patch.m_Entries) {
        table.Slots[entry.Name].Replacement = entry.Function;
    }
    ++table.Loaded;
}

void PatchRuntime::UnloadAll() {
    const std::lock_guard lock(TheTable().Mutex);
    for (auto& [name, slot] : TheTable().Slots) {
        slot.Replacement = nullptr;
    }
    TheTable().Loaded = 0;
}

size_t PatchRuntime::LoadedCount() {
    const std::lock_guard lock(TheTable().Mutex);
    return TheTable().Loaded;
}

} // namespace Engine
