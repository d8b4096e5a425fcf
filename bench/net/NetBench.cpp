#include "base/io/Stream.h"
#include "net/Messages.h"
#include "net/tcp/Cipher.h"
#include "support/Bench.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace Sample {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Troop, Kind, Name, Morale)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(March, Id, Offset, Checksum, Speed, Returning, Leader, Troops, Path)

} // namespace Sample

namespace {

const Base::Bytes Key(16, 7);
const Base::Bytes Block(4096, 1);

void StreamCipher(benchmark::State& state) {
    Net::Common::AesEncryptor encryptor(Key, Key);
    Base::MemoryStream output;
    for (auto _ : state) {
        output.SetLength(0);
        benchmark::DoNotOptimize(encryptor.Encrypt(Block, output));
    }
}
BENCHMARK(StreamCipher);

void StreamCipher_Baseline(benchmark::State& state) {
    const std::shared_ptr<EVP_CIPHER_CTX> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit(context.get(), EVP_aes_128_ctr(), Key.data(), Key.data());
    Base::Bytes output(Block.size());
    for (auto _ : state) {
        int size = static_cast<int>(Block.size());
        benchmark::DoNotOptimize(EVP_EncryptUpdate(context.get(), output.data(), &size, Block.data(), size));
    }
}
BENCHMARK(StreamCipher_Baseline);

Sample::March MakeMarch() {
    Sample::March march;
    march.Id = 1718452800123;
    march.Offset = -40;
    march.Speed = 1.25;
    march.Leader = Sample::Rank::Officer;
    for (int i = 0; i < 12; ++i) {
        Sample::Troop& troop = march.Troops.emplace_back();
        troop.Kind = 100 + i;
        troop.Name = "Pikemen " + std::to_string(i);
        troop.Morale = 0.5f;
        march.Path.insert(march.Path.end(), {i * 31, i * 977});
    }
    return march;
}

// The target is reused and its fields keep their room, so any allocation counted is the codec's own.
void MessageRoundTrip(benchmark::State& state) {
    const Sample::March march = MakeMarch();
    Sample::March copy = march;
    Base::MemoryStream stream(Base::Bytes(4096));
    KVN::CodedOutputStream writer(stream);
    KVN::CodedInputStream reader(stream);
    const Bench::CountAllocations allocations(state);
    for (auto _ : state) {
        stream.SetLength(0);
        writer.Reset(stream, true);
        march.Encode(writer);
        writer.Flush();
        stream.SetPosition(0);
        reader.Reset(stream, true);
        copy.Decode(reader);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(MessageRoundTrip);

void MessageRoundTrip_Baseline(benchmark::State& state) {
    const Sample::March march = MakeMarch();
    Sample::March copy = march;
    const Bench::CountAllocations allocations(state);
    for (auto _ : state) {
        nlohmann::json::parse(nlohmann::json(march).dump()).get_to(copy);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(MessageRoundTrip_Baseline);

} // namespace
