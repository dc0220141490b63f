// LZ codec benchmarks on the fixed corpus (lz_corpus.h): decoding speed of the module's
// decoder next to zlib inflate, bzip2 and xz decoding of the same data and memcpy;
// compression speed and packed sizes at every level next to gzip -9, bzip2 -9 and xz -6.
// Argument 0 of every benchmark is the corpus: 0 PE code, 1 text, 2 tables.
// bench/lz_compare.sh turns the JSON output into the comparison tables.
#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "lz_corpus.h"
#include "support/memory_io.h"
#include "unpack/lz_decoder.h"
#include "vekpack/lz/lz_encoder.h"

namespace {

using lzbench::GetCorpus;

// Encodes each (corpus, level) pair once and keeps it for the rest of the run, so the decode
// benchmarks time decoding only. The returned references stay valid because std::map never moves
// its elements when others are inserted.
const std::vector<uint8_t>& LzPacked(int corpus, int level) {
  static std::map<std::pair<int, int>, std::vector<uint8_t>> cache;
  auto key = std::make_pair(corpus, level);
  auto it = cache.find(key);
  if (it == cache.end()) {
    const auto& d = GetCorpus(corpus).joined;
    it = cache.emplace(key, vekpack::lz::CompressBuffer(d.data(), d.size(), level)).first;
  }
  return it->second;
}

// One deflate call with Z_FINISH writes the whole stream, which only works because the output
// buffer is at least deflateBound long; the 64 extra bytes add slack. The result is then cut to
// total_out.
std::vector<uint8_t> Gzip(const std::vector<uint8_t>& d, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);  // gzip framing
  std::vector<uint8_t> out(deflateBound(&z, uLong(d.size())) + 64);
  z.next_in = const_cast<Bytef*>(d.data());
  z.avail_in = uInt(d.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Output room is the input size plus 1% plus 600 bytes, which covers bzip2's growth on
// incompressible data. On return, size holds the bytes actually written.
std::vector<uint8_t> Bzip2(const std::vector<uint8_t>& d, int level) {
  std::vector<uint8_t> out(d.size() + d.size() / 100 + 600);
  unsigned int size = unsigned(out.size());
  BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                           const_cast<char*>(reinterpret_cast<const char*>(d.data())), unsigned(d.size()), level, 0, 0);
  out.resize(size);
  return out;
}

// Encodes xz in a single call into a buffer of lzma_stream_buffer_bound size. Any result other
// than LZMA_OK gives an empty vector.
std::vector<uint8_t> Xz(const std::vector<uint8_t>& d, uint32_t preset) {
  std::vector<uint8_t> out(lzma_stream_buffer_bound(d.size()));
  size_t pos = 0;
  lzma_ret r = lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC32, nullptr, d.data(), d.size(), out.data(), &pos, out.size());
  out.resize(r == LZMA_OK ? pos : 0);
  return out;
}

// Caches reference packings per codec name and corpus; the decode and size benchmarks share them.
// Any name other than "gzip9" or "bzip2" falls through to xz preset 6, which is how "xz6" is
// handled.
const std::vector<uint8_t>& Packed(const char* codec, int corpus) {
  static std::map<std::pair<std::string, int>, std::vector<uint8_t>> cache;
  auto key = std::make_pair(std::string(codec), corpus);
  auto it = cache.find(key);
  if (it == cache.end()) {
    const auto& d = GetCorpus(corpus).joined;
    std::vector<uint8_t> p = key.first == "gzip9" ? Gzip(d, 9) : key.first == "bzip2" ? Bzip2(d, 9) : Xz(d, 6);
    it = cache.emplace(key, std::move(p)).first;
  }
  return it->second;
}

// Sets the counters read by the comparison tables. The ratio is packed over raw, so 400000 packed
// from 1000000 bytes gives 0.4; an empty corpus reports 0 instead of dividing by zero.
void Report(benchmark::State& state, size_t raw, size_t packed) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
  state.counters["raw"] = double(raw);
  state.counters["packed"] = double(packed);
  state.counters["ratio"] = raw ? double(packed) / double(raw) : 0;
}

void BM_DecodeLz(benchmark::State& state) {
  int corpus = int(state.range(0));
  const auto& raw = GetCorpus(corpus).joined;
  // range(1) is the LZ level; only levels 3 and 5 are registered for decoding.
  const auto& packed = LzPacked(corpus, int(state.range(1)));
  zeltest::MemoryIo io;
  io.output.reserve(raw.size());  // no growth while timed
  LzDecoder decoder;
  // The decoder is created once and reused. Each iteration borrows the packed input again and
  // resets the expected size before decoding.
  decoder.create(&io);
  for (auto _ : state) {
    io.borrow(packed);
    decoder.expectedSize = raw.size();
    decoder.decode(29, false);
    benchmark::DoNotOptimize(io.output.data());
  }
  // Checked once, after timing, against whatever the last iteration left in the output.
  if (io.output != raw) state.SkipWithError("decoded data differ");
  Report(state, raw.size(), packed.size());
}

// A reference decoder's time on the corpus as `codec` packed it; decode(packed, out)
// fills out, which must then hold the corpus.
template <typename Decode>
void DecodeReference(benchmark::State& state, const char* codec, Decode decode) {
  int corpus = int(state.range(0));
  const auto& raw = GetCorpus(corpus).joined;
  const auto& packed = Packed(codec, corpus);
  // Sized to the corpus before timing, so each reference decoder writes into the same buffer and
  // nothing is allocated inside the loop.
  std::vector<uint8_t> out(raw.size());
  for (auto _ : state) {
    decode(packed, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != raw) state.SkipWithError("decoded data differ");
  Report(state, raw.size(), packed.size());
}

void BM_DecodeZlib(benchmark::State& state) {
  DecodeReference(state, "gzip9", [](const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
    z_stream z{};
    // Window bits of 31 make inflate expect the gzip wrapper that Gzip writes.
    inflateInit2(&z, 31);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
  });
}

void BM_DecodeBzip2(benchmark::State& state) {
  DecodeReference(state, "bzip2", [](const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
    // size starts as the buffer capacity, and the call replaces it with the decoded length.
    unsigned int size = unsigned(out.size());
    BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                               const_cast<char*>(reinterpret_cast<const char*>(packed.data())), unsigned(packed.size()), 0, 0);
  });
}

void BM_DecodeXz(benchmark::State& state) {
  DecodeReference(state, "xz6", [](const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
    // UINT64_MAX lifts the decoder's memory limit, so the dictionary size can never make decoding
    // fail.
    uint64_t memlimit = UINT64_MAX;
    size_t inPos = 0, outPos = 0;
    lzma_ret r = lzma_stream_buffer_decode(&memlimit, 0, nullptr, packed.data(), &inPos, packed.size(), out.data(), &outPos, out.size());
    benchmark::DoNotOptimize(r);
  });
}

// Gives an upper bound for decode speed by copying the corpus once per iteration. It reports
// packed equal to raw, so the ratio is 1.
void BM_Memcpy(benchmark::State& state) {
  const auto& raw = GetCorpus(int(state.range(0))).joined;
  std::vector<uint8_t> out(raw.size());
  for (auto _ : state) {
    std::memcpy(out.data(), raw.data(), raw.size());
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, raw.size(), raw.size());
}

void BM_CompressLz(benchmark::State& state) {
  int corpus = int(state.range(0));
  const auto& raw = GetCorpus(corpus).joined;
  std::vector<uint8_t> packed;
  // Only the last iteration's output is kept for the size counters.
  for (auto _ : state) packed = vekpack::lz::CompressBuffer(raw.data(), raw.size(), int(state.range(1)));
  Report(state, raw.size(), packed.size());
}

// Uses gzip level 6, while the size and decode references use level 9.
void BM_CompressZlib6(benchmark::State& state) {
  const auto& raw = GetCorpus(int(state.range(0))).joined;
  std::vector<uint8_t> packed;
  for (auto _ : state) packed = Gzip(raw, 6);
  Report(state, raw.size(), packed.size());
}

void BM_CompressXz6(benchmark::State& state) {
  const auto& raw = GetCorpus(int(state.range(0))).joined;
  std::vector<uint8_t> packed;
  for (auto _ : state) packed = Xz(raw, 6);
  Report(state, raw.size(), packed.size());
}

// Sizes only (one run each): gzip -9, bzip2 -9, xz -6.
void BM_SizeReference(benchmark::State& state) {
  // range(1) picks the codec: 0 is gzip -9, 1 is bzip2 -9, 2 is xz -6.
  static const char* codecs[] = {"gzip9", "bzip2", "xz6"};
  int corpus = int(state.range(0));
  const char* codec = codecs[state.range(1)];
  state.SetLabel(codec);
  // The single call compresses unless a decode benchmark for the same codec and corpus has already
  // filled the cache, so the reported time is not a compression time.
  for (auto _ : state) benchmark::DoNotOptimize(Packed(codec, corpus).size());
  Report(state, GetCorpus(corpus).joined.size(), Packed(codec, corpus).size());
}

// Registers one run per corpus: {0}, {1} and {2}.
void Corpora(benchmark::internal::Benchmark* b) {
  for (int c = 0; c < 3; c++) b->Args({c});
}
// Registers fifteen runs: each corpus paired with each level from 1 to 5.
void CorporaLevels(benchmark::internal::Benchmark* b) {
  for (int c = 0; c < 3; c++)
    for (int level = 1; level <= 5; level++) b->Args({c, level});
}

BENCHMARK(BM_DecodeLz)->Apply([](benchmark::internal::Benchmark* b) {
  for (int c = 0; c < 3; c++) b->Args({c, 3})->Args({c, 5});
})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeZlib)->Apply(Corpora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBzip2)->Apply(Corpora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeXz)->Apply(Corpora)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Apply(Corpora)->Unit(benchmark::kMillisecond);
// The compression benchmarks use a fixed, small iteration count because each pass packs a whole
// corpus.
BENCHMARK(BM_CompressLz)->Apply(CorporaLevels)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CompressZlib6)->Apply(Corpora)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CompressXz6)->Apply(Corpora)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SizeReference)->Apply([](benchmark::internal::Benchmark* b) {
  for (int c = 0; c < 3; c++)
    for (int k = 0; k < 3; k++) b->Args({c, k});
})->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The first GetCorpus call builds all three corpora. Their file lists and CRCs go to stderr
  // before any benchmark runs, so results from different machines can be matched to their inputs.
  for (int c = 0; c < 3; c++) std::fputs(lzbench::Describe(GetCorpus(c)).c_str(), stderr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
