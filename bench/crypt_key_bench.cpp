// Cost of the archive key derivation next to raw SHA-1 over the same number of bytes,
// timed in the same run (goal: at most 1.3x), plus raw SHA-1 and AES-128-CBC decryption
// throughput. The derivation's overhead beyond the hashing itself is the per-round
// buffering of password and counter and the sixteen intermediate digests.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "crypt/aes128_decryptor.h"
#include "crypt/key_derivation.h"
#include "crypt/sha1.h"

namespace {

const uint8_t kSalt[8] = {1, 2, 3, 4, 5, 6, 7, 8};

std::vector<uint8_t> Utf16(size_t characters) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i < characters; ++i) {
    v.push_back(static_cast<uint8_t>('a' + i % 26));
    v.push_back(0);
  }
  return v;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Plain SHA-1 of a buffer in one Update, kept from being optimised away.
void HashOnce(const std::vector<uint8_t>& data) {
  Sha1 ctx;
  ctx.Init();
  ctx.Update(data.data(), uint32_t(data.size()));
  uint32_t digest[5];
  ctx.Final(digest, true);
  benchmark::DoNotOptimize(digest);
}

// Arguments: password characters, new-key flag. Reports derivation time per call and its
// ratio to hashing the same byte count in one Update.
void BM_KeyDerivationVsRawSha1(benchmark::State& state) {
  const std::vector<uint8_t> password = Utf16(size_t(state.range(0)));
  const bool newKeyFlag = state.range(1) != 0;
  const size_t total = (password.size() + 8 + 3) * kKeyDerivationRounds;
  std::vector<uint8_t> raw(total, 0x5A);
  double derive = 0, hash = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ArchiveKey key;
    DeriveArchiveKey(password.data(), uint32_t(password.size()), kSalt, newKeyFlag, key);
    benchmark::DoNotOptimize(key);
    auto t1 = std::chrono::steady_clock::now();
    HashOnce(raw);
    auto t2 = std::chrono::steady_clock::now();
    derive += Seconds(t1 - t0);
    hash += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["derive_ms"] = benchmark::Counter(derive * 1000 / double(state.iterations()));
  state.counters["raw_sha1_ms"] = benchmark::Counter(hash * 1000 / double(state.iterations()));
  state.counters["ratio"] = benchmark::Counter(derive / hash);
  state.counters["hashed_MB"] = benchmark::Counter(double(total) / 1e6);
}
BENCHMARK(BM_KeyDerivationVsRawSha1)
    ->ArgsProduct({{8, 28, 126}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_Sha1(benchmark::State& state) {
  std::vector<uint8_t> data(1 << 20, 0x33);
  for (auto _ : state) HashOnce(data);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Sha1);

void BM_AesCbcDecrypt(benchmark::State& state) {
  std::vector<uint8_t> data(size_t(state.range(0)), 0x77);
  const uint8_t key[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  const uint8_t vector[16] = {};
  Aes128Decryptor aes;
  aes.Init(Aes128Decryptor::kDecrypt, key, vector);
  for (auto _ : state) {
    aes.DecryptCbc(data.data(), int32_t(data.size()), data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_AesCbcDecrypt)->Arg(4096)->Arg(1 << 16);

}  // namespace
