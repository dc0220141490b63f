// Filters: decode-side throughput of every standard filter and of the interpreter (MB/s of
// filtered block), and the x86 filter's effect on the PE DLLs Wine installs: packed size
// at -m3 and -m5 with and without filters, and decode speed (LZ alone vs LZ plus the x86
// restores of its filter records), all in one run. Corpus: the sorted DLLs of
// ZEL_PE_CORPUS or /usr/lib/x86_64-linux-gnu/wine/x86_64-windows, capped at 8 MiB.
//
// Packed sizes with filters are the packer's real LZ streams (--filter auto): the
// transformed data with the filter records coded in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/memory_io.h"
#include "unpack/filter_standard.h"
#include "unpack/filter_state.h"
#include "unpack/filter_vm.h"
#include "unpack/lz_decoder.h"
#include "vekpack/filters/filter_assembler.h"
#include "vekpack/filters/filter_planner.h"
#include "vekpack/filters/stream_filters.h"
#include "vekpack/lz/lz_encoder.h"

namespace {

constexpr size_t kCorpusCap = 8u << 20;

struct PeFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

const std::vector<PeFile>& corpus() {
  static std::vector<PeFile> files = [] {
    std::vector<PeFile> out;
    const char* env = std::getenv("ZEL_PE_CORPUS");
    std::string dir = env ? env : "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dll") == 0) names.push_back(n);
      }
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    size_t total = 0;
    for (const std::string& n : names) {
      if (total >= kCorpusCap) break;
      std::ifstream f(dir + "/" + n, std::ios::binary);
      PeFile p{n, std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>())};
      if (p.bytes.empty() || total + p.bytes.size() > kCorpusCap) continue;
      total += p.bytes.size();
      out.push_back(std::move(p));
    }
    uint32_t crc = 0;
    for (const PeFile& p : out)
      for (uint8_t b : p.bytes) crc = crc * 31 + b;
    std::fprintf(stderr, "PE corpus: %zu DLLs from %s, %zu bytes, checksum %08x\n", out.size(), dir.c_str(), total,
                 crc);
    return out;
  }();
  return files;
}

size_t corpusBytes() {
  size_t n = 0;
  for (const PeFile& p : corpus()) n += p.bytes.size();
  return n;
}

// One file packed at a level, with or without filters.
struct Packed {
  std::vector<uint8_t> stream;  // LZ stream, filter records included
  size_t blocks = 0;            // filter blocks planned over the whole file
  uint64_t size = 0;
};

const std::vector<Packed>& packed(int level, bool filters) {
  static std::vector<Packed> cache[6][2];
  std::vector<Packed>& out = cache[level][filters];
  if (!out.empty()) return out;
  for (const PeFile& p : corpus()) {
    Packed k;
    k.size = p.bytes.size();
    if (filters) {
      std::vector<uint8_t> copy = p.bytes;
      k.blocks = vekpack::planFilters(copy.data(), copy.size(), 0, vekpack::FilterSettings()).size();
    }
    vekpack::StreamFilters planner{vekpack::FilterSettings()};
    vekpack::lz::LzEncoder encoder(level, filters ? &planner : nullptr);
    encoder.beginFile(false);
    encoder.write(p.bytes.data(), p.bytes.size(), k.stream);
    encoder.endFile(k.stream);
    out.push_back(std::move(k));
  }
  return out;
}

void PeSize(benchmark::State& state) {
  const int level = int(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(packed(level, false).size());
    benchmark::DoNotOptimize(packed(level, true).size());
  }
  double plain = 0, filtered = 0;
  size_t blocks = 0;
  for (const Packed& k : packed(level, false)) plain += double(k.stream.size());
  for (const Packed& k : packed(level, true)) {
    filtered += double(k.stream.size());
    blocks += k.blocks;
  }
  state.counters["input_bytes"] = double(corpusBytes());
  state.counters["packed_plain"] = plain;
  state.counters["packed_filtered"] = filtered;
  state.counters["filtered_vs_plain"] = filtered / plain;
  state.counters["filter_blocks"] = double(blocks);
}
BENCHMARK(PeSize)->Arg(3)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

// Decoding the corpus at -m3: the LZ stream alone, and the filtered stream, whose blocks
// the decoder restores at its flushes.
void PeDecode(benchmark::State& state) {
  const bool filters = state.range(0) != 0;
  const std::vector<Packed>& files = packed(3, filters);
  LzDecoder decoder;
  zeltest::MemoryIo io;
  io.discardOutput();
  decoder.create(&io);
  for (auto _ : state) {
    for (const Packed& k : files) {
      io.borrow(k.stream);
      decoder.expectedSize = k.size;
      decoder.decode(29, false);
      if (io.written() != k.size) state.SkipWithError("decoded size differs");
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpusBytes()));
}
BENCHMARK(PeDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One standard filter over one block, as a decoder runs it.
void StandardFilter(benchmark::State& state) {
  const auto kind = zel::StandardFilter(state.range(0));
  const uint32_t n = kind == zel::StandardFilter::X86Call || kind == zel::StandardFilter::X86CallJump ||
                             kind == zel::StandardFilter::Ia64Branch
                         ? vekpack::kX86BlockSize
                         : vekpack::kDeltaBlockSize;
  std::vector<uint8_t> block(n);
  const std::vector<PeFile>& files = corpus();
  for (uint32_t i = 0; i < n; i++)
    block[i] = files.empty() ? uint8_t(i * 2654435761u >> 24) : files[0].bytes[i % files[0].bytes.size()];
  zel::FilterVm vm;
  for (auto _ : state) {
    vm.loadMemory(0, block.data(), n);
    vm.r[0] = 3 * 64 + 3;  // rows of 64 pixels / three channels
    vm.r[1] = 0;
    vm.r[4] = n;
    vm.r[6] = 0;
    vm.writeWord(zel::kVmGlobalAddress + zel::kGlobalBlockLength, n);
    zel::runStandardFilter(kind, vm);
    benchmark::DoNotOptimize(vm.memory()[n]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
  static const char* const kNames[] = {"", "x86", "x86jump", "ia64", "rgb", "audio", "delta", "case"};
  state.SetLabel(kNames[state.range(0)]);
}
BENCHMARK(StandardFilter)->DenseRange(1, 7);

// The interpreter: a byte-add program over a 64 KiB block.
void InterpretedByteAdd(benchmark::State& state) {
  vekpack::AssembledProgram p = vekpack::assembleFilterProgram(
      "mov r0, 0\nloop: cmp r0, r4\njae done\nadd.b [r0], 1\ninc r0\njmp loop\ndone: ret\n");
  zel::VmCode code;
  zel::FilterVm::prepareProgram(p.bytes.data(), uint32_t(p.bytes.size()), code);
  zel::FilterVm vm;
  const uint32_t n = 0x10000;
  for (auto _ : state) {
    vm.r[4] = n;
    vm.r[7] = zel::kVmMemorySize;
    benchmark::DoNotOptimize(vm.runProgram(code));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(InterpretedByteAdd);

}  // namespace
