#include "base/reflect/Container.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace Reflect {
namespace {

std::atomic<const ContainerGuard*> s_Guard = nullptr;
/// What every counted container alive keeps.
std::atomic<size_t> s_LiveBytes = 0;

/// The objects made by name and what the texts in their fields keep. The count lets a store into an object the
/// program made itself pass without the lock while none are tracked.
struct Tracked {
    std::mutex Mutex;
    std::unordered_map<const void*, size_t> Bytes;
    std::atomic<size_t> Count = 0;
};

Tracked& TrackedObjects() {
    // Never destroyed: an object made by name may go while the process ends.
    static Tracked* const s_Tracked = new Tracked;
    return *s_Tracked;
}

} // namespace

void SetContainerGuard(const ContainerGuard* guard) noexcept {
    s_Guard = guard;
}

size_t Container::LiveBytes() noexcept {
    return s_LiveBytes;
}

void Container::CountAsMadeByName() noexcept {
    if (!m_Counted) {
        m_Counted = true;
        s_LiveBytes += m_Bytes;
    }
}

Container::~Container() {
    Kept(0);
}

void Container::Kept(size_t bytes) noexcept {
    if (m_Counted) {
        s_LiveBytes += bytes;
        s_LiveBytes -= m_Bytes;
    }
    m_Bytes = bytes;
}

void Container::Grow(size_t added) const {
    if (const ContainerGuard* guard = s_Guard; m_Counted && guard != nullptr) {
        guard->Admit(m_Bytes, added);
    }
}

void Container::Step() {
    if (const ContainerGuard* guard = s_Guard) {
        guard->Step();
    }
}

void MadeByName::Track(const void* object) {
    Tracked& tracked = TrackedObjects();
    const std::lock_guard lock(tracked.Mutex);
    if (tracked.Bytes.try_emplace(object, 0).second) {
        ++tracked.Count;
    }
}

void MadeByName::Release(const void* object) noexcept {
    Tracked& tracked = TrackedObjects();
    const std::lock_guard lock(tracked.Mutex);
    if (const auto found = tracked.Bytes.find(object); found != tracked.Bytes.end()) {
        s_LiveBytes -= found->second;
        tracked.Bytes.erase(found);
        --tracked.Count;
    }
}

bool MadeByName::IsTracked(const void* object) noexcept {
    Tracked& tracked = TrackedObjects();
    if (tracked.Count == 0) {
        return false;
    }
    const std::lock_guard lock(tracked.Mutex);
    return tracked.Bytes.contains(object);
}

void MadeByName::Admit(const void* object, const std::string& name, size_t before, size_t after) {
    size_t kept = 0;
    size_t added = 0;
    {
        Tracked& tracked = TrackedObjects();
        const std::lock_guard lock(tracked.Mutex);
        const auto found = tracked.Bytes.find(object);
        if (found == tracked.Bytes.end()) {
            return;
        }
        kept = found->second;
        // As Stored counts it: what the field held when the object was made is not counted.
        const size_t counted = std::min(before, kept);
        if (after <= counted) {
            return;
        }
        added = after - counted;
    }
    if (const ContainerGuard* guard = s_Guard) {
        guard->AdmitField(name, kept, added);
    }
}

void MadeByName::Stored(const void* object, size_t before, size_t after) noexcept {
    Tracked& tracked = TrackedObjects();
    const std::lock_guard lock(tracked.Mutex);
    if (const auto found = tracked.Bytes.find(object); found != tracked.Bytes.end()) {
        // Never below nothing, whatever the field kept before the object was tracked.
        const size_t taken = std::min(before, found->second);
        found->second = found->second - taken + after;
        s_LiveBytes += after;
        s_LiveBytes -= taken;
    }
}

} // namespace Reflect
