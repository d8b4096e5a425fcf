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

// The reply parsed into the product list, and the store's prices written into its records.
void ProductListParseAndMerge(benchmark::State& state) {
    for (auto _ : state) {
        const NyxProductList::Result result = NyxProductList::Parse(BuyList());
        // As the manager reads a store's answer.
        const std::optional<ProductRecords> priced = MergeStorePrices(StorePrices(), *result.Data->InAppProductList);
        if (!priced || priced->size() != Products) {
            state.SkipWithError("The store's prices did not reach every product.");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["products"] = Products;
}
BENCHMARK(ProductListParseAndMerge)->Unit(benchmark::kMicrosecond);

void ProductListParseAndMerge_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(BuyList()));
    }
}
BENCHMARK(ProductListParseAndMerge_Baseline)->Unit(benchmark::kMicrosecond);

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
// thread pool to a temporary file that is synced and renamed.
void PaymentCacheRewrite(benchmark::State& state) {
    const std::string path = CacheFile("kvn-pay-cache-");
    PayFiles::UpdateRecords(path, [](std::optional<PaymentRecords>& records) {
        records = Cache();
        return true;
    });
    PayFiles::Flush();
    int round = 0;
    for (auto _ : state) {
        PayFiles::UpdateRecords(path, [&](std::optional<PaymentRecords>& records) {
            records->back().Set("purchase_token", std::to_string(++round));
            return true;
        });
        PayFiles::Flush();
    }
    Base::File::Delete(path);
}
BENCHMARK(PaymentCacheRewrite)->Unit(benchmark::kMicrosecond);

// The same bytes, already encoded, to a temporary file that is synced and renamed.
void PaymentCacheRewrite_Baseline(benchmark::State& state) {
    const std::string path = CacheFile("kvn-pay-plain-");
    const Base::Bytes bytes = PayFiles::EncodeRecords(Cache());
    for (auto _ : state) {
        Base::File::WriteAtomic(path, bytes);
    }
    Base::File::Delete(path);
}
BENCHMARK(PaymentCacheRewrite_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace NYX
