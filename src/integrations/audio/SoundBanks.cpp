/*
 * Loads sound banks from bundled assets into the middleware, counts the events that use them, and
 * unloads idle ones after a delay. Acquire loads a bank with its dependencies and records
 * references; Release gives them back, and a bank whose count reaches zero without a pin goes on
 * the recycling list. Recycle counts that list down and hands expired banks to Unload. References
 * and the list hold plain pointers to the Bank entries, so those entries must stay where they are.
 */
#include "integrations/audio/SoundBanks.h"

#include "core/log/D.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Log.h"
#include "platform/vendors/Firebase.h"
#include "platform/vendors/Vendor.h"
#include "resources/bundles/BundleManager.h"
#include "resources/facade/ResourceMgr.h"

#include <ranges>

namespace KVN::Wwise {
namespace {

using ResourceManagement::BundleManager;
using Vendors::AudioResult;
using Middleware = Vendors::Vendor<Vendors::SoundEngine>;
using Crashlytics = Vendors::Vendor<Vendors::Crashlytics>;

// Seconds a bank gets when it is listed. Recycle takes off 3 per call, so 6 falls to 3 and then to
// 0, and the bank goes at the second call, three to six seconds after it was listed.
constexpr double MaxLongHeartBeatInterval = 6;
constexpr const char* DefaultLanguage = "English(US)";
constexpr const char* ExtensionNameAddBytes = ".bytes";
/// It streams its media, and so depends on no other bank.
constexpr const char* MusicBank = "Music";

bool BankBundleExists(const std::string& path) {
    const auto record = BundleManager::GetBundleName(path);
    if (!record || record->bundleName.empty()) {
        KVN_DEBUG_ERROR("[Wwise] Audio bank asset not found: " + path);
        return false;
    }
    return BundleManager::IsBundleInPackOrCached(record->bundleName, BundleManager::GetBundleHash(record->bundleName));
}

AudioResult LoadAsset(const std::string& path, MemoryBankInfo& memory) {
    if (!BankBundleExists(path)) {
        KVN_DEBUG_ERROR_IN("LoadBankFromBundle", "Bank asset not found: " + path);
        return AudioResult::PathNotFound;
    }
    auto stream = ResourceMgr::LoadTextUnmanagedStream(path);
    if (!stream) {
        D::Error("Failed to load bank asset stream: " + path);
        SDKHandler::TraceApplicationLog("Load Bank Stream Failed", "path: " + path);
        return AudioResult::Fail;
    }
    // The length must be read before the stream is moved into Load. An incomplete read then shows
    // as a size that differs from it.
    const int64_t raw = stream->Length();
    if (const uint32_t size = memory.Load(std::move(stream)); size != raw) {
        D::Error("Failed to load bank memory info: {0}, realSize: {1}, rawSize: {2}", path, size, raw);
        SDKHandler::TraceApplicationLog("Load Bank Memory Info Error",
                                        Base::Format("path: {0}, size: {1}, rawSize: {2}", path, size, raw));
        return AudioResult::Fail;
    }
    const AudioResult result = Middleware::Get()->LoadBank(memory.Memory(), memory.bankID);
    if (result != AudioResult::Success) {
        D::Error("Failed to load bank memory view: {0}, result: {1}", path, ToString(result));
        SDKHandler::TraceApplicationLog("Load Bank Memory View Error",
                                        Base::Format("path: {0}, result: {1}", path, ToString(result)));
    }
    return result;
}

} // namespace

void SoundBanks::SetFolder(std::string pathWithPlatform, bool log) {
    m_Folder = std::move(pathWithPlatform);
    m_Log = log;
}

void SoundBanks::SetLanguageBanks(LanguageBankTable table) {
    m_LanguageBanks = std::move(table);
    m_MultilingualNames.clear();
    for (const auto& [key, name] : m_LanguageBanks) {
        m_MultilingualNames.insert(name);
    }
}

const std::string& SoundBanks::TryGetMultilingualBankName(const std::string& bankName) {
    if (!m_MultilingualNames.contains(bankName)) {
        return BankNamed(bankName).Name;
    }
    // Suppose "Voice" is a per-language bank and the current language is "Japanese": the answer is
    // "Japanese/Voice" if the table has that key, and "English(US)/Voice" otherwise. The inner
    // parentheses make a std::string first, since two plain character pointers cannot be added.
    const std::string candidate = Middleware::Get()->CurrentLanguage() + "/" + bankName;
    return BankNamed(m_LanguageBanks.Contains(candidate) ? candidate : DefaultLanguage + ("/" + bankName)).Name;
}

bool SoundBanks::Acquire(const std::string& bankName, References& taken) {
    BankSet* banks = bankName == MusicBank ? nullptr : m_Dependencies.Find(bankName);
    if (banks && !LoadDependencies(bankName, *banks)) {
        KVN_DEBUG_ERROR_IN("PlayEvent", "Failed to load bank dependencies '{0}'.", bankName);
        return false;
    }
    const bool loaded = LoadBankByName(bankName);
    if (loaded) {
        AddReference(bankName, taken);
    }
    if (!banks) {
        return loaded;
    }
    for (const std::string& name : *banks) {
        // The dependencies did load, so without the bank itself they are listed for unloading,
        // unless they are pinned or in use.
        if (!loaded) {
            RecycleIfUnused(BankNamed(name));
        } else if (name != bankName) {
            // The bank has its own reference already, even if the table names it among its
            // dependencies.
            AddReference(name, taken);
        }
    }
    return loaded;
}

void SoundBanks::Release(References& taken) {
    for (const auto [bank, generation] : taken) {
        // A different generation means that ForgetReferences has already dropped this reference.
        // If two references of generation 0 were forgotten, the count is 0 and the generation 1;
        // giving them back as well would take the count to -2.
        if (generation == bank->Generation) {
            --bank->RefCount;
            RecycleIfUnused(*bank);
        }
    }
    taken.clear();
}

void SoundBanks::LoadForGood(const std::string& bankName) {
    std::unique_ptr<MemoryBankInfo> memory;
    // The memory goes straight to m_Retained without a Bank entry, so neither Clear nor Recycle
    // reaches it.
    if (LoadBankFromBundle(bankName, memory) == AudioResult::Success) {
        m_Retained.push_back(std::move(memory));
    }
}

bool SoundBanks::LoadBankByName(const std::string& name) {
    if (name.empty()) {
        D::Error("Empty bank name");
        return false;
    }
    Bank& bank = BankNamed(name);
    if (bank.Loaded) {
        return true;
    }
    const AudioResult result = LoadBankFromBundle(name, bank.Memory);
    bank.Loaded = result == AudioResult::Success;
    if (!bank.Loaded) {
        D::Error("Failed to load bank '{0}': {1}", name, ToString(result));
    }
    return bank.Loaded;
}

void SoundBanks::Pin(const std::string& bankName) {
    if (!bankName.empty()) {
        Bank& bank = BankNamed(bankName);
        bank.Pinned = true;
        // A countdown already under way would otherwise unload the pinned bank, as Recycle does
        // not look at Pinned.
        std::erase(m_RecyclingList, &bank);
    }
}

void SoundBanks::Unpin(const std::string& bankName) {
    if (!bankName.empty()) {
        Bank& bank = BankNamed(bankName);
        bank.Pinned = false;
        // The bank is listed whatever its RefCount; a new reference or pin before the time is up
        // takes it off again.
        AddToRecyclingList(bank);
    }
}

void SoundBanks::ForgetReferences(const std::string& bankName) {
    Bank& bank = BankNamed(bankName);
    bank.RefCount = 0;
    ++bank.Generation;
}

// Unloading ends events, whose callbacks may use any bank; so this and Recycle walk a list of their own.
void SoundBanks::Clear() {
    std::vector<Bank*> loaded;
    for (auto& [name, bank] : m_Banks) {
        if (bank.Loaded) {
            loaded.push_back(&bank);
        }
    }
    for (Bank* bank : loaded) {
        bank->Loaded = false;
        Unload(bank->Name);
    }
}

void SoundBanks::Recycle() {
    const std::vector<Bank*> listed = m_RecyclingList;
    // The whole list is aged before anything is unloaded, so a bank that a callback lists during
    // the second loop keeps its full six seconds.
    for (Bank* bank : listed) {
        bank->Remaining -= RecyclingInterval;
    }
    for (Bank* bank : listed | std::views::reverse) {
        // An earlier unload in this loop may have led to this bank being taken off the list or
        // given fresh time, so both are checked again here. The bank leaves the list before Unload
        // runs, so a callback can list it anew.
        if (bank->Remaining <= 0 && std::erase(m_RecyclingList, bank) != 0) {
            Engine::LogExceptions([&] { Unload(bank->Name); });
        }
    }
}

SoundBanks::Bank& SoundBanks::BankNamed(const std::string& name) {
    const auto [entry, added] = m_Banks.try_emplace(name);
    if (added) {
        entry->second.Name = name;
    }
    return entry->second;
}

bool SoundBanks::LoadDependencies(const std::string& bankName, const BankSet& banks) {
    const auto failed = std::ranges::find_if_not(banks, [&](const std::string& name) {
        KVN_LOG_IN("LoadBankDependencies", "Load bank dependencies: {0} -> {1}", bankName, name);
        return LoadBankByName(name);
    });
    if (failed == banks.end()) {
        return true;
    }
    // Banks before the failed one are loaded, and those after it were not tried. The loaded ones
    // took no reference yet, so they are listed for unloading if nothing else needs them.
    std::for_each(banks.begin(), failed, [this](const std::string& name) { RecycleIfUnused(BankNamed(name)); });
    return false;
}

/// Uses the bytes that `memory` holds, or else fills it from the bank's asset.
AudioResult SoundBanks::LoadBankFromBundle(const std::string& bankName, std::unique_ptr<MemoryBankInfo>& memory) const {
    if (memory) {
        return Middleware::Get()->LoadBank(memory->Memory(), memory->bankID);
    }
    try {
        const std::string path = m_Folder + "/" + bankName + ExtensionNameAddBytes;
        if (m_Log) {
            Engine::Log::Info("[Wwise] WwiseABPathWithPlatform + bankName + ExtensionNameAddBytes:" + path);
        }
        // The asset is loaded into a temporary, so `memory` stays null after a failure and the
        // next attempt reads the asset afresh.
        auto fresh = std::make_unique<MemoryBankInfo>();
        const AudioResult result = LoadAsset(path, *fresh);
        if (result == AudioResult::Success) {
            memory = std::move(fresh);
        }
        return result;
    } catch (const std::exception& error) {
        // An exception becomes a plain Fail, so callers have one kind of failure to handle.
        Engine::Log::Exception(error);
        Crashlytics::Get()->LogException(error);
        SDKHandler::TraceApplicationLog("Load Wwise Bank Exception", error.what());
        return AudioResult::Fail;
    }
}

void SoundBanks::Unload(const std::string& bankName) {
    Bank& bank = BankNamed(TryGetMultilingualBankName(bankName));
    bank.Loaded = false;
    if (!bank.Memory) {
        return;
    }
    Crashlytics::Get()->SetCustomKey("unload_bank", bank.Name);
    // Retained until the middleware has let go, which it may refuse to do.
    const auto held = m_Retained.insert(m_Retained.end(), std::move(bank.Memory));
    if ((*held)->Unload()) {
        m_Retained.erase(held);
    }
}

void SoundBanks::AddReference(const std::string& bankName, References& taken) {
    Bank& bank = BankNamed(bankName);
    taken.push_back({&bank, bank.Generation});
    ++bank.RefCount;
    // This calls off a pending unload, which Recycle would carry out without a look at RefCount.
    std::erase(m_RecyclingList, &bank);
}

void SoundBanks::AddToRecyclingList(Bank& bank) {
    // The time starts afresh even for a bank already listed. It must not be listed twice, or
    // Recycle would take off 6 seconds per call.
    bank.Remaining = MaxLongHeartBeatInterval;
    if (std::ranges::find(m_RecyclingList, &bank) == m_RecyclingList.end()) {
        m_RecyclingList.push_back(&bank);
    }
}

void SoundBanks::RecycleIfUnused(Bank& bank) {
    if (bank.RefCount == 0 && !bank.Pinned) {
        AddToRecyclingList(bank);
    }
}

} // namespace KVN::Wwise
