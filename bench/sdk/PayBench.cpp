#include "base/io/File.h"
#include "base/text/Format.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/core/pay/ProductListReader.h"
#include "sdk/pay/PayFiles.h"
#include "support/Bench.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace NYX {
namespace {

constexpr int Products = 1000;
constexpr int CachedRecords = 100;

/// A "/buylist" reply of the pay service.
const std::string& BuyList() {
    static const std::string text = [] {
        std::string list = R"({"buy_list":[)";
        for (int i = 0; i < Products; ++i) {
            list += Base::Format(R"({0}{{"cp_product":"com.game.pack{1}","product_name":"Pack {1}","price":"{2}.99",)"
                                 R"("currency":"USD","goods_group_name":"","quantity":1,"sort":{1}}})",
                                 i == 0 ? "" : ",", i, i % 100);
        }
        return list + "]}";
    }();
    return text;
}

/// What a store answers for the same products.
const std::string& StorePrices() {
    static const std::string text = [] {
        std::string list = "[";
        for (int i = 0; i < Products; ++i) {
            list += Base::Format(R"({0}{{"product_id":"com.game.pack{1}","formatted_price":"€{2},99",)"
                                 R"("price_country":"EUR","discount_price":""}})",
                                 i == 0 ? "" : ",", i, i % 100);
        }
        return list + "]";
    }();
    return text;
}

// The reply parsed into the product list, and the store's prices written into its records; against nlohmann-json
// parsing the reply alone.
void ProductListParseAndMerge(benchmark::State& state) {
    bool priced = true;
    Bench::TimeInTurn(
        state,
        [&] {
            const NyxProductList::Result result = NyxProductList::Parse(BuyList());
            // As the manager reads a store's answer.
            const std::optional<ProductRecords> records =
                MergeStorePrices(StorePrices(), *result.Data->InAppProductList);
            priced = priced && records && records->size() == Products;
            benchmark::DoNotOptimize(result);
        },
        [] { benchmark::DoNotOptimize(nlohmann::ordered_json::parse(BuyList())); });
    if (!priced) {
        state.SkipWithError("The store's prices did not reach every product.");
    }
    state.counters["products"] = Products;
}
BENCHMARK(ProductListParseAndMerge)->Unit(benchmark::kMicrosecond)->UseManualTime();

PaymentRecords Cache() {
    PaymentRecords records;
    for (int i = 0; i < CachedRecords; ++i) {
        const std::string id = "ord" + std::to_string(50000 + i);
        records.push_back({{"order_id", id},
                           {"product_id", "com.game.pack" + std::to_string(i)},
                           {"purchase_token", std::string(120, 't')},
                           {"iap_data", R"({"orderId":"GPA.3321-4455-6677-)" + std::to_string(i) + R"("})"},
                           {"signature", std::string(344, 's')}});
    }
    return records;
}

std::string CacheFile(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()))).string();
}

// One record of a cache of 100 replaced through the payment files: read-modify-write, encoding, the write on the
// thread pool to a temporary file that is synced and renamed; against the same bytes, already encoded, written to a
// temporary file that is synced and renamed.
void PaymentCacheRewrite(benchmark::State& state) {
    const std::string path = CacheFile("kvn-pay-cache-");
    const std::string plainPath = CacheFile("kvn-pay-plain-");
    PayFiles::UpdateRecords(path, [](std::optional<PaymentRecords>& records) {
        records = Cache();
        return true;
    });
    PayFiles::Flush();
    const Base::Bytes bytes = PayFiles::EncodeRecords(Cache());
    int round = 0;
    Bench::TimeInTurn(
        state,
        [&] {
            PayFiles::UpdateRecords(path, [&](std::optional<PaymentRecords>& records) {
                records->back().Set("purchase_token", std::to_string(++round));
                return true;
            });
            PayFiles::Flush();
        },
        [&] { Base::File::WriteAtomic(plainPath, bytes); });
    Base::File::Delete(path);
    Base::File::Delete(plainPath);
}
BENCHMARK(PaymentCacheRewrite)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
} // namespace NYX
