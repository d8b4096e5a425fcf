#include "content/download/CachedFileCrc.h"

#include "base/Immortal.h"
#include "content/download/HashHelper.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace KVN::ResourceManagement {
namespace {

/// By path. An entry lapses when the last holder lets go of its read.
using ReadTable = std::unordered_map<std::string, std::weak_ptr<CachedFileCrc>>;

ReadTable& Reads() {
    static Base::Immortal<ReadTable> s_Reads;
    return *s_Reads;
}

} // namespace

std::shared_ptr<CachedFileCrc> CachedFileCrc::Read(const std::string& path) {
    std::erase_if(Reads(), [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<CachedFileCrc>& entry = Reads()[path];
    // A read that has ended may have seen bytes that are no longer there.
    if (auto held = entry.lock(); held && !held->Value().IsCompleted()) {
        return held;
    }
    auto read = std::make_shared<CachedFileCrc>(path);
    entry = read;
    return read;
}

void CachedFileCrc::Replacing(const std::string& path) {
    const auto found = Reads().find(path);
    if (found == Reads().end()) {
        return;
    }
    if (const auto read = found->second.lock()) {
        read->m_Acted = true;
        try {
            static_cast<void>(read->Wait());
        } catch (...) {
            // Its holders hear of the failure; here only the end of the read matters.
        }
    }
    Reads().erase(found);
}

CachedFileCrc::CachedFileCrc(std::string path)
    : m_Path(std::move(path)), m_Value(Base::RunOnThreadPool([path = m_Path] { return HashHelper::GetCRC32(path); })) {}

uint32_t CachedFileCrc::Wait() const {
    if (!m_Value.IsCompleted()) {
        struct Signal {
            std::mutex Mutex;
            std::condition_variable Ended;
            bool Done = false;
        };
        const auto signal = std::make_shared<Signal>();
        m_Value.OnCompleted([signal] {
            const std::lock_guard lock(signal->Mutex);
            signal->Done = true;
            signal->Ended.notify_all();
        });
        std::unique_lock lock(signal->Mutex);
        signal->Ended.wait(lock, [&] { return signal->Done; });
    }
    return m_Value.Result();
}

bool CachedFileCrc::ClaimRemoval() noexcept {
    return !std::exchange(m_Acted, true);
}

} // namespace KVN::ResourceManagement
