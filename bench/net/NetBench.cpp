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

/// Blocks or messages in one timed call: one alone is too short to time against the clock's own cost.
constexpr int CallsPerTurn = 16;

void StreamCipher(benchmark::State& state) {
    Net::Common::AesEncryptor encryptor(Key, Key);
    Base::MemoryStream output;
    const std::shared_ptr<EVP_CIPHER_CTX> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit(context.get(), EVP_aes_128_ctr(), Key.data(), Key.data());
    Base::Bytes plainOutput(Block.size());
    Bench::TimeInTurn(state,
                      Bench::Batch(CallsPerTurn,
                                   [&] {
                                       output.SetLength(0);
                                       benchmark::DoNotOptimize(encryptor.Encrypt(Block, output));
                                   }),
                      Bench::Batch(CallsPerTurn, [&] {
                          int size = static_cast<int>(Block.size());
                          benchmark::DoNotOptimize(
                              EVP_EncryptUpdate(context.get(), plainOutput.data(), &size, Block.data(), size));
                      }));
}
BENCHMARK(StreamCipher)->UseManualTime();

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

// The target is reused and its fields keep their room, so any allocation counted is the codec's own; the baseline is
// a JSON round trip of the same message.
void MessageRoundTrip(benchmark::State& state) {
    const Sample::March march = MakeMarch();
    Sample::March copy = march;
    Sample::March jsonCopy = march;
    Base::MemoryStream stream(Base::Bytes(4096));
    KVN::CodedOutputStream writer(stream);
    KVN::CodedInputStream reader(stream);
    Bench::TimeInTurn(state,
                      Bench::Batch(CallsPerTurn,
                                   [&] {
                                       stream.SetLength(0);
                                       writer.Reset(stream, true);
                                       march.Encode(writer);
                                       writer.Flush();
                                       stream.SetPosition(0);
                                       reader.Reset(stream, true);
                                       copy.Decode(reader);
                                       benchmark::DoNotOptimize(copy);
                                   }),
                      Bench::Batch(CallsPerTurn,
                                   [&] {
                                       nlohmann::json::parse(nlohmann::json(march).dump()).get_to(jsonCopy);
                                       benchmark::DoNotOptimize(jsonCopy);
                                   }),
                      Bench::Nothing{}, Bench::Nothing{}, Bench::Threads::This);
}
BENCHMARK(MessageRoundTrip)->UseManualTime();

} // namespace
