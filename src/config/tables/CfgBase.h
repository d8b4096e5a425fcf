#pragma once

#include "base/Immortal.h"
#include "config/tables/CfgReader.h"
#include "config/tables/CfgRecycle.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::Cfg {
namespace Detail {

/// The file of one row class: what CfgBase needs that does not depend on the class.
struct CfgFile {
    std::string Path;
    std::shared_ptr<Base::Stream> Stream;
    std::shared_ptr<CfgReader> Reader;

    /// Opens the stream and a new reader, and has `start` read the header. Logs every failure.
    bool Open(const std::type_info& rowType, const std::function<bool()>& start);
    void CloseStream();
    /// The path of the file of that name in the same folder.
    [[nodiscard]] std::string SiblingPath(std::string_view assetName) const;
};

} // namespace Detail

/// The base of a row class: its objects are rows, and its static operations are the table. The file is opened on first
/// use and closed again when it goes idle; rows are decoded as they are asked for, and stay valid while they are held.
/// A table that cannot be opened is logged and has no rows; a damaged row throws. Main thread only.
///
///     struct ItemCfg : Cfg::CfgBase<ItemCfg> {
///         static constexpr std::string_view AssetPath = "Assets/Config/Item.bytes";
///         int32_t Id = 0;
///         std::string Name;
///         int32_t GetId() const override { return Id; }
///         int32_t DoRead(Cfg::CfgReader& reader) override { reader.Read(Id, Name); return Id; }
///     };
///
/// A class with another key type, or a path that is no constant, fills in Setup() from a `static void InitTable()`.
template <class CfgType, class KeyType = int32_t>
class CfgBase {
public:
    using Row = std::shared_ptr<CfgType>;
    using Rows = std::vector<Row>;
    using Table = CfgTable<KeyType, CfgType>;
    using Predicate = std::function<bool(const CfgType&)>;
    using Action = std::function<void(const CfgType&)>;
    /// The table is null when it could not be opened.
    using GetDefaultCfg = std::function<Row(Table* table, const KeyType& id)>;

    virtual ~CfgBase() = default;
    /// Reads the fields in the order of the file, and answers the key.
    virtual KeyType DoRead(CfgReader& reader) = 0;
    [[nodiscard]] virtual KeyType GetId() const = 0;

    /// Whether the table is dropped when it goes idle, as it is at first.
    [[nodiscard]] static bool AutoRelease() { return Get().AutoRelease; }
    static void SetAutoRelease(bool autoRelease) {
        if (std::exchange(Get().AutoRelease, autoRelease) != autoRelease) {
            ResetStatus();
        }
    }
    /// Answers the keys that have no row. What it answers is not cached.
    static void SetDefaultCfgCallback(GetDefaultCfg callback) { Get().DefaultConfigGet = std::move(callback); }

    /// The row of that key, or null.
    [[nodiscard, gnu::always_inline]] static Row I(const KeyType& id) {
        const Row* cached = FindCached(id);
        return cached ? *cached : DecodeOrDefault(id);
    }
    /// As I, for tight loops: it takes no hold on the row, so use it at once. Never a default row.
    [[nodiscard]] static const CfgType* Peek(const KeyType& id) {
        const Row* cached = FindCached(id);
        return cached ? cached->get() : FindOrDecode(LoadFromTextAsset().get(), id).get();
    }
    static bool TryGet(const KeyType& id, Row& ret) { return (ret = I(id)) != nullptr; }
    [[nodiscard]] static bool GetHasCfg(const KeyType& id) { return I(id) != nullptr; }

    // By position in the file, which is in the order of the keys. A position outside it throws.

    [[nodiscard]] static int Count() { return LoadFromTextAsset() ? static_cast<int>(Get().File.Reader->Count()) : 0; }
    [[nodiscard]] static Row GetAtIndex(int index) {
        const auto table = LoadFromTextAsset();
        const auto rowAt = Get().TryGetAtRowIndex;
        return table && rowAt ? rowAt(index, *table) : nullptr;
    }
    [[nodiscard]] static Row First() { return GetAtIndex(0); }
    [[nodiscard]] static Row Last() { return GetAtIndex(Count() - 1); }

    // Over all rows: first those that were asked for singly, then the others by key. These decode the whole table and
    // close its file. Where there is no table, they answer nothing.

    static std::shared_ptr<const Table> DoLoad() {
        const auto table = LoadFromTextAsset();
        if (const auto loadAll = Get().LoadAllRows; table && loadAll) {
            loadAll(*table);
        }
        Get().File.CloseStream();
        return table;
    }
    [[nodiscard]] static std::shared_ptr<const Table> RawDict() { return DoLoad(); }
    /// Built once and kept until Clear, even while the table is dropped.
    [[nodiscard]] static std::shared_ptr<const Rows> RawList() {
        if (std::optional<Rows> rows = Get().RawList ? std::nullopt : Is()) {
            Get().RawList = std::make_shared<const Rows>(std::move(*rows));
        }
        return Get().RawList;
    }
    [[nodiscard]] static std::optional<Rows> Is() { return FindAll(Any); }
    [[nodiscard]] static std::optional<Rows> FindAll(const Predicate& predicate) {
        const auto table = DoLoad();
        if (!table) {
            return std::nullopt;
        }
        Rows rows;
        for (const auto& [id, row] : *table) {
            if (predicate(*row)) {
                rows.push_back(row);
            }
        }
        return rows;
    }
    [[nodiscard]] static Row FindInValues(const Predicate& filter) {
        int index = 0;
        return FindInValues(filter, index);
    }
    /// The index is -1 when no row matches.
    static Row FindInValues(const Predicate& filter, int& index) {
        index = -1;
        const auto table = DoLoad();
        if (!table) {
            return nullptr;
        }
        const auto found = std::ranges::find_if(*table, [&](const auto& entry) { return filter(*entry.second); });
        if (found == table->end()) {
            return nullptr;
        }
        index = static_cast<int>(found - table->begin());
        return found->second;
    }
    static void ForEach(const Action& action) { ForEach(Any, action); }
    static void ForEach(const Predicate& predicate, const Action& action) {
        static_cast<void>(FindInValues([&](const CfgType& row) {
            if (predicate(row)) {
                action(row);
            }
            return false;
        }));
    }

    // Other files of the same folder and extension.

    /// Without `clearImmediately`, a table that is open stays in use until it is dropped.
    static void DoResetAssetName(std::string_view assetName, bool clearImmediately) {
        SetPath(Get().File.SiblingPath(assetName), clearImmediately);
    }
    /// The row from the first file that has it, or else the default one.
    [[nodiscard]] static Row GetCfgInAllAsset(const KeyType& cfgId, const std::vector<std::string>& assetNames) {
        const auto restore = RestorePathOnExit();
        std::shared_ptr<Table> table;
        for (const std::string& name : assetNames) {
            DoResetAssetName(name, true);
            table = LoadFromTextAsset();
            if (Row row = FindOrDecode(table.get(), cfgId)) {
                return row;
            }
        }
        return DefaultRow(table.get(), cfgId);
    }
    [[nodiscard]] static std::shared_ptr<const Table> GetDictInAsset(std::string_view assetName) {
        const auto restore = RestorePathOnExit();
        DoResetAssetName(assetName, true);
        return RawDict();
    }

    /// Forgets the table and closes its file.
    static void Clear() {
        State& state = Get();
        CfgRecycle::I().ClearCfg(state.Configs.lock().get());
        state.Configs.reset();
        s_Known = {};
        state.RawList.reset();
        state.File.Reader.reset();
        state.File.CloseStream();
    }

protected:
    /// Where the rows come from.
    struct TableSetup {
        Detail::CfgFile File;
        std::function<Row(const KeyType& id, Table& table)> LoadRow;
        std::function<void(Table& table)> LoadAllRows;
        std::function<Row(int rowIndex, Table& table)> TryGetAtRowIndex;
    };

    CfgBase() = default;

    [[nodiscard]] static TableSetup& Setup() { return Get(); }

    // The loaders of a table with integer keys.
    static Row LoadRowItem(int32_t id, Table& /*table*/) { return Get().File.Reader->template DoRead<CfgType>(id); }
    static void LoadAllRows(Table& table) {
        if (Get().File.Stream) {
            Get().File.Reader->DoReadAll(table);
        }
    }
    static Row TryGetValueAtRowIndex(int rowIndex, Table& table) {
        const auto reader = Get().File.Reader;
        return reader ? FindOrDecode(&table, reader->GetIdAtRowIndex(rowIndex)) : nullptr;
    }

private:
    struct State : TableSetup {
        bool Initialized = false;
        bool AutoRelease = true;
        /// The recycler owns the table. The plain pointer spares each lookup the locking of the weak one.
        std::weak_ptr<Table> Configs;
        Table* ConfigsIfAlive = nullptr;
        std::shared_ptr<const Rows> RawList;
        GetDefaultCfg DefaultConfigGet;
    };

    /// The table as CheckLoaded last found it (alive, and marked in use), or null, and the count of changes it saw.
    /// While no table has gone or been marked idle since, a lookup trusts it and touches neither the weak pointer nor
    /// the status. Apart from the rest of the state, and constant-initialised, so that reading it needs no guard.
    struct Known {
        uint64_t Change = 0;
        Table* Loaded = nullptr;
    };
    static constinit inline Known s_Known;

    static State& Get() {
        static Base::Immortal<State> s_State;
        if (!s_State->Initialized) [[unlikely]] {
            Initialize(*s_State);
        }
        return *s_State;
    }

    [[gnu::noinline]] static void Initialize(State& state) {
        state.Initialized = true;
        if constexpr (requires { CfgType::AssetPath; }) {
            state.File.Path = CfgType::AssetPath;
        }
        if constexpr (std::same_as<KeyType, int32_t>) {
            state.LoadRow = &LoadRowItem;
            state.LoadAllRows = &LoadAllRows;
            state.TryGetAtRowIndex = &TryGetValueAtRowIndex;
        }
        if constexpr (requires { CfgType::InitTable(); }) {
            CfgType::InitTable();
        }
    }

    static bool Any(const CfgType&) noexcept { return true; }

    /// The table if it still exists, which counts as a use of it.
    [[gnu::always_inline]] static Table* GetLoadedConfig() {
        return s_Known.Change == Detail::TablesChanged.load(std::memory_order_relaxed) ? s_Known.Loaded : CheckLoaded();
    }

    [[gnu::noinline]] static Table* CheckLoaded() {
        const uint64_t change = Detail::TablesChanged.load(std::memory_order_relaxed);
        const State& state = Get();
        Table* table = state.Configs.expired() ? nullptr : state.ConfigsIfAlive;
        if (table && table->Status() == CfgTableStatus::NotInUse) {
            table->SetStatus(CfgTableStatus::InUse);
        }
        s_Known = {change, table};
        return table;
    }

    [[gnu::noinline]] static std::shared_ptr<Table> LoadFromTextAsset() {
        State& state = Get();
        if (GetLoadedConfig()) {
            return state.Configs.lock();
        }
        std::shared_ptr<Table> table;
        const auto start = [&] {
            table = state.File.Reader->template DoStartRead<CfgType, KeyType>(state.File.Stream);
            return table != nullptr;
        };
        s_Known = {};
        if (state.File.Open(typeid(CfgType), start)) {
            state.Configs = table;
            state.ConfigsIfAlive = table.get();
            CfgRecycle::I().AddCfg(table, &TryFreeStream);
            ResetStatus();
        }
        return table;
    }

    static void ResetStatus() {
        if (const auto table = Get().Configs.lock()) {
            table->SetStatus(AutoRelease() ? CfgTableStatus::InUse : CfgTableStatus::DontRelease);
        }
    }

    static void TryFreeStream() {
        if (State& state = Get(); state.Configs.expired()) {
            state.File.Reader.reset();
            state.File.CloseStream();
        }
    }

    [[gnu::always_inline]] static const Row* FindCached(const KeyType& id) {
        Table* table = GetLoadedConfig();
        if (table == nullptr) {
            return nullptr;
        }
        const Row* remembered = table->Remembered(id);
        return remembered ? remembered : Search(*table, id);
    }

    /// Past the key's hint. A first lookup waits on memory for the table's index, then for the file's index, the row
    /// and its texts in turn. Asking for the table's index slot, then searching the file's index and asking for the
    /// row before the table is searched, lets those waits overlap.
    [[gnu::noinline]] static const Row* Search(Table& table, const KeyType& id) {
        if constexpr (std::same_as<KeyType, int32_t>) {
            table.Prefetch(id);
            if (const CfgReader* reader = Get().File.Reader.get()) {
                reader->PrefetchRow(id);
            }
        }
        return table.SearchAndRemember(id);
    }

    static Row FindOrDecode(Table* table, const KeyType& id) {
        const Row* cached = table ? table->Find(id) : nullptr;
        return cached ? *cached : Decode(table, id);
    }

    static Row Decode(Table* table, const KeyType& id) {
        const auto& loadRow = Get().LoadRow;
        Row row = table && loadRow && Get().File.Stream ? loadRow(id, *table) : nullptr;
        if (row) {
            table->Set(id, row);
        }
        return row;
    }

    static Row DefaultRow(Table* table, const KeyType& id) {
        const GetDefaultCfg callback = Get().DefaultConfigGet;
        return callback ? callback(table, id) : nullptr;
    }

    [[gnu::noinline]] static Row DecodeOrDefault(const KeyType& id) {
        // While the table is known to be alive, its plain pointer spares the locking of the weak one.
        if (Table* loaded = GetLoadedConfig()) {
            Row row = Decode(loaded, id);
            return row ? std::move(row) : DefaultRow(loaded, id);
        }
        const auto table = LoadFromTextAsset();
        Row row = Decode(table.get(), id);
        return row ? std::move(row) : DefaultRow(table.get(), id);
    }

    static void SetPath(const std::string& path, bool clear) {
        if (std::exchange(Get().File.Path, path) != path && clear) {
            Clear();
        }
    }

    [[nodiscard]] static auto RestorePathOnExit() {
        return Base::ScopeExit([path = Get().File.Path] { SetPath(path, true); });
    }
};

} // namespace KVN::Cfg
