#include "base/reflect/Container.h"

#include <atomic>

namespace Reflect {
namespace {

std::atomic<const ContainerGuard*> s_Guard = nullptr;
/// What every counted container alive keeps.
std::atomic<size_t> s_LiveBytes = 0;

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

} // namespace Reflect
