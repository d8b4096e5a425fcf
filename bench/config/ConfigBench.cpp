/*
 * Builds a package of 100,000 generated table rows and as many texts in a temporary folder, then
 * times lookups in them against plain baselines. The benchmarks share one content object, made on
 * first use, which writes the sources, packs them, and then starts the resource and localization
 * code. Table lookups run against a JSON parse, in-memory SQLite or a hash map, and text lookups
 * against a hash map. Both sides of a comparison go to Bench::TimeInTurn together. The item table
 * is shared state too, so the table benchmarks clear it themselves.
 */
#include "base/codec/Json.h"
#include "config/RegisterTypes.h"
#include "config/localization/LocalizationMgr.h"
#include "config/tables/CfgBase.h"
#include "pack/Content.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameLoop.h"
#include "resources/facade/ResourceMgr.h"
#include "support/Bench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <unistd.h>

namespace {

using namespace KVN;
using Localization::LocalizationMgr;

constexpr int RowCount = 100'000;

struct Item : Cfg::CfgBase<Item> {
    static constexpr std::string_view AssetPath = "Assets/Item.bytes";
    int32_t Id = 0;
    int32_t Price = 0;
    float Weight = 0;
    SharedString Name;

    int32_t GetId() const override { return Id; }
    int32_t DoRead(Cfg::CfgReader& reader) override {
        reader.Read(Id, Price, Weight, Name);
        return Id;
    }
};

// Serves as a row's Name and as the key of its text: 7 gives LC_ITEM_name_7. The SQL in
// TableFirstLookup repeats the prefix.
std::string NameOf(int id) {
    return fmt::format("LC_ITEM_name_{}", id);
}

std::string TextOf(int id) {
    return fmt::format("A fine item, number {}", id);
}

/// A package on disk with the table and a language of as many texts, and the resource facade running on it.
class Content {
public:
    /// Every key, shuffled.
    std::vector<int> Ids;
    std::vector<std::string> Keys;
    std::string TableJson;

    static const Content& Get() {
        static const Content s_Content;
        return s_Content;
    }

    ~Content() { std::filesystem::remove_all(m_Root); }

private:
    Content() : Ids(RowCount), m_Root(std::filesystem::temp_directory_path() / fmt::format("kvn-config-{}", getpid())) {
        std::iota(Ids.begin(), Ids.end(), 1);
        // The fixed seed repeats the same order on each run of one build, and shuffling keeps the
        // lookups from walking ascending ids.
        std::ranges::shuffle(Ids, std::mt19937(1));
        std::ranges::transform(Ids, std::back_inserter(Keys), NameOf);
        WriteSources();
        Engine::Application::Configure({.DataPath = m_Root, .PackagePath = m_Root, .PersistentDataPath = m_Root});
        Config::RegisterTypes();
        Pack::WritePackage(Pack::BuildContent(m_Root, {{.Bundles = {{.Name = "config.ab", .Assets = {"Assets"}}}}}),
                           m_Root);
        // The task completes over frames, and no client loop runs here, so frames are run by hand
        // until it is done.
        for (const Base::Task<> init = ResourceMgr::Init(); !init.IsCompleted();) {
            Engine::FrameLoop::RunFrame();
        }
        LocalizationMgr::Init("Assets", "en");
        // Text 7 has to read "A fine item, number 7". A short table or a missing text stops the
        // run here, before failed lookups could be timed.
        if (Item::Count() != RowCount || LocalizationMgr::Get(NameOf(7)) != TextOf(7)) {
            throw Base::InvalidDataException("The content did not load.");
        }
    }

    void WriteSources() {
        Base::ValueList rows;
        Base::ValueMap texts;
        // Rows are written in shuffled order too, so a row's position says nothing of its id. Id 7
        // gets Price 21.
        for (const int id : Ids) {
            rows.emplace_back(Base::ValueMap{{"Id", id}, {"Price", id * 3}, {"Weight", 1.5}, {"Name", NameOf(id)}});
            texts.Add(NameOf(id), TextOf(id));
        }
        const Base::ValueMap fields{{"Id", "int"}, {"Price", "int"}, {"Weight", "float"}, {"Name", "string"}};
        TableJson = Base::Json::Write(Base::ValueMap{{"fields", fields}, {"rows", rows}});
        Write("Assets/Item.table", TableJson);
        Write("Assets/en.lang", Base::Json::Write(texts));
        Write("Assets/KVN Settings/Resources/LocalizationSetting.asset",
              R"({"$type": "KVN.Localization.LocalizationSetting"})");
        Write("Resources/ResourceSettings.asset", R"({"$type": "KVN.ResourceManagement.ResourceSettings"})");
    }

    void Write(std::string_view path, std::string_view text) const {
        // The path must be relative, since an absolute one would replace m_Root in the join.
        std::filesystem::create_directories((m_Root / path).parent_path());
        std::ofstream(m_Root / path) << text;
    }

    std::filesystem::path m_Root;
};

/// One call of `lookup` for each of the keys.
template <class Keys, class Lookup>
auto EachOf(const Keys& keys, Lookup lookup) {
    // Holds the keys by reference and the lookup by value, so the keys must outlive the returned
    // callable.
    return [&keys, lookup] {
        for (const auto& key : keys) {
            benchmark::DoNotOptimize(lookup(key));
        }
    };
}

void TableOpenAndReadOneRow(benchmark::State& state) {
    const std::string& json = Content::Get().TableJson;
    Bench::TimeInTurn(
        state,
        [] {
            // Without the clear, only the first call would have to open the table.
            Item::Clear();
            benchmark::DoNotOptimize(Item::I(RowCount / 2));
        },
        [&] { benchmark::DoNotOptimize(nlohmann::json::parse(json)["rows"][RowCount / 2]["Price"].get<int>()); });
}
BENCHMARK(TableOpenAndReadOneRow)->UseManualTime();

// Against SQLite at its best, timed in turn with it: in memory, and with the row only read, not kept.
void TableFirstLookup(benchmark::State& state) {
    const std::vector<int>& ids = Content::Get().Ids;
    sqlite3* database = nullptr;
    sqlite3_open(":memory:", &database);
    // The recursive query counts from 1 to RowCount and fills in the values that WriteSources
    // gives the package: id 7 has price 21 and weight 1.5.
    const std::string fill = fmt::format("CREATE TABLE item(id INTEGER PRIMARY KEY, price, weight, name);"
                                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {})"
                                         "INSERT INTO item SELECT i, i * 3, 1.5, 'LC_ITEM_name_' || i FROM n",
                                         RowCount);
    sqlite3_exec(database, fill.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(database, "SELECT price, weight, name FROM item WHERE id = ?", -1, &query, nullptr);
    const auto sqlite = [&](int id) {
        // A statement that has been stepped must be reset before it takes a new binding.
        sqlite3_reset(query);
        sqlite3_bind_int(query, 1, id);
        if (sqlite3_step(query) != SQLITE_ROW) {
            throw Base::InvalidDataException(sqlite3_errmsg(database));
        }
        // The column text belongs to SQLite and lasts only until the statement is stepped or reset
        // again, so it is copied out.
        return std::tuple(sqlite3_column_int(query, 0), sqlite3_column_double(query, 1),
                          std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 2))));
    };
    Bench::TimeInTurn(
        state,
        [&] {
            for (const int id : ids) {
                const auto row = Item::I(id);
                if (!row) {
                    throw Base::InvalidDataException("A row of the table is missing.");
                }
                benchmark::DoNotOptimize(row);
            }
        },
        [&] {
            for (const int id : ids) {
                benchmark::DoNotOptimize(sqlite(id));
            }
        },
        [] {
            // Drops the rows already read, so that lookups are first ones again. Count needs the
            // table open, so opening it is not left to the first lookup.
            Item::Clear();
            benchmark::DoNotOptimize(Item::Count());
        });
    // The statement goes first, since sqlite3_close refuses a connection that still has
    // unfinalized ones.
    sqlite3_finalize(query);
    sqlite3_close(database);
}
BENCHMARK(TableFirstLookup)->UseManualTime();

/// Our lookup, timed in turn with `baseline`, which is given a key and a plain map of the rows.
template <class Lookup, class Baseline>
void TimeRows(benchmark::State& state, Lookup lookup, Baseline baseline) {
    const std::vector<int>& ids = Content::Get().Ids;
    Item::Clear();
    const auto table = Item::RawDict();
    // Copies the handles, not the rows behind them, so the baseline finds its way through a plain
    // hash map to rows that the table made.
    const std::unordered_map<int, Item::Row> rows(table->begin(), table->end());
    Bench::TimeInTurn(state, EachOf(ids, [&](int id) { return lookup(id)->Price; }),
                      EachOf(ids, [&](int id) { return baseline(id, rows)->Price; }));
}

void TableRepeatedLookup(benchmark::State& state) {
    TimeRows(
        state, [](int id) { return Item::Peek(id); },
        [](int id, const auto& rows) { return rows.find(id)->second.get(); });
}
BENCHMARK(TableRepeatedLookup)->UseManualTime();

// Both sides also take a hold on the row.
void TableRepeatedLookupHeld(benchmark::State& state) {
    TimeRows(state, [](int id) { return Item::I(id); }, [](int id, const auto& rows) { return rows.find(id)->second; });
}
BENCHMARK(TableRepeatedLookupHeld)->UseManualTime();

std::unordered_map<std::string, std::string> CacheAllTexts() {
    std::unordered_map<std::string, std::string> texts;
    for (int id = 1; id <= RowCount; ++id) {
        // Asking for each text here also means that the timed lookups are never the first for a
        // key.
        texts.emplace(NameOf(id), LocalizationMgr::Get(NameOf(id)));
    }
    return texts;
}

/// Our lookup, timed in turn with `baseline`, which is given a key and a plain map of the texts.
template <class Lookup, class Baseline>
void TimeTexts(benchmark::State& state, Lookup lookup, Baseline baseline) {
    const std::vector<std::string>& keys = Content::Get().Keys;
    // Each instantiation of this template fills a cache of its own, before its timing starts.
    // Content::Get must have run by then, because its constructor starts LocalizationMgr.
    static const auto s_Texts = CacheAllTexts();
    Bench::TimeInTurn(state, EachOf(keys, lookup),
                      EachOf(keys, [&](const std::string& key) { return baseline(key, s_Texts); }));
}

void CachedText(benchmark::State& state) {
    // The baseline answers a view into the cached string, so it copies no characters.
    TimeTexts(
        state, [](const auto& key) { return LocalizationMgr::GetView(key); },
        [](const auto& key, const auto& texts) { return std::string_view(texts.find(key)->second); });
}
BENCHMARK(CachedText)->UseManualTime();

void CachedTextCopy(benchmark::State& state) {
    // Both lambdas return by value, so the baseline pays for copying the string out of its map as
    // well.
    TimeTexts(
        state, [](const auto& key) { return LocalizationMgr::Get(key); },
        [](const auto& key, const auto& texts) { return texts.find(key)->second; });
}
BENCHMARK(CachedTextCopy)->UseManualTime();

} // namespace
