#pragma once

#include "integrations/audio/AudioManifests.h"
#include "integrations/audio/MemoryBankInfo.h"
#include "platform/vendors/SoundEngine.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace KVN::Wwise {

/// The bank side of SDKWwiseMgr: what is loaded, who uses it, and when it goes. It must last as long as the middleware.
class SoundBanks {
    struct Bank;

public:
    static constexpr float RecyclingInterval = 3;

    /// One playing event's hold on one bank.
    struct Reference {
        Bank* Target;
        uint32_t Generation;
    };
    using References = std::vector<Reference>;

    /// Where the bank assets lie. With `log`, each one's path is written as it is loaded.
    void SetFolder(std::string pathWithPlatform, bool log);
    void SetLanguageBanks(LanguageBankTable table);
    void SetDependencies(DependencyTable table) { m_Dependencies = std::move(table); }

    /// The bank's name within the current voice language, if it has one for each language. It lasts for the run.
    [[nodiscard]] const std::string& TryGetMultilingualBankName(const std::string& bankName);
    /// Loads the bank after those it depends on, and appends a reference to each. After a failure it takes none.
    bool Acquire(const std::string& bankName, References& taken);
    /// Empties `taken`.
    void Release(References& taken);

    /// For the bank that stays for the whole run.
    void LoadForGood(const std::string& bankName);
    bool LoadBankByName(const std::string& name);
    void Pin(const std::string& bankName);
    void Unpin(const std::string& bankName);
    /// The events that are playing no longer count as using the bank.
    void ForgetReferences(const std::string& bankName);
    void Clear();
    /// Call it every RecyclingInterval seconds.
    void Recycle();

private:
    struct Bank {
        std::string Name;
        bool Loaded = false;
        bool Pinned = false;
        int RefCount = 0;
        /// References of an earlier generation have been forgotten, and give nothing back.
        uint32_t Generation = 0;
        /// Seconds until it is unloaded, while it is on the recycling list.
        double Remaining = 0;
        std::unique_ptr<MemoryBankInfo> Memory;
    };

    Bank& BankNamed(const std::string& name);
    bool LoadDependencies(const std::string& bankName, const BankSet& banks);
    Vendors::AudioResult LoadBankFromBundle(const std::string& bankName, std::unique_ptr<MemoryBankInfo>& memory) const;
    void Unload(const std::string& bankName);
    void AddReference(const std::string& bankName, References& taken);
    void AddToRecyclingList(Bank& bank);
    void RecycleIfUnused(Bank& bank);

    std::string m_Folder;
    bool m_Log = false;
    LanguageBankTable m_LanguageBanks;
    std::set<std::string, std::less<>> m_MultilingualNames;
    DependencyTable m_Dependencies;
    /// Never erased from, so that a Bank can be pointed to.
    Base::StringMap<Bank> m_Banks;
    std::vector<Bank*> m_RecyclingList;
    /// Memory of no bank above that the middleware may still read.
    std::list<std::unique_ptr<MemoryBankInfo>> m_Retained;
};

} // namespace KVN::Wwise
