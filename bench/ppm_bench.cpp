// PPM speed, size and memory on text: decoding speed (MB/s of output) of PPM blocks next
// to LZ and to the system's bzip2 and xz decoding the same text in the same run, and the
// packed sizes (PPM at several orders, LZ -m5, bzip2 -9, xz -6). The text is the
// licences and C headers the system ships (sorted, capped), or the files of the
// directory named by ZEL_TEXT_CORPUS.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../tests/unit/ppm_test_inputs.h"
#include "unpack/lz_decoder.h"
#include "vekpack/lz/lz_encoder.h"
#include "vekpack/ppm/ppm_file_coder.h"

namespace {

// The cap is checked before each new file, so the last file read may go past it; corpus() then
// cuts the text back to this size.
constexpr size_t kCorpusCap = 6u << 20;

void addFiles(const std::string& dir, const char* suffix, std::vector<uint8_t>& out) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    // Skips ".", ".." and hidden entries.
    if (n[0] == '.') continue;
    // The suffix test compares only the last two characters, so a suffix must be exactly two
    // characters long, as ".h" is.
    if (suffix && (n.size() < 2 || n.compare(n.size() - 2, 2, suffix) != 0)) continue;
    names.push_back(n);
  }
  closedir(d);
  // Sorting fixes the order, so the same directory always gives the same text and the same cut at
  // the cap.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (out.size() >= kCorpusCap) break;
    struct stat st;
    std::string path = dir + "/" + n;
    // Skips directories and other non-regular entries; subdirectories are not entered.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::ifstream f(path, std::ios::binary);
    out.insert(out.end(), std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
}

const std::vector<uint8_t>& corpus() {
  static std::vector<uint8_t> text = [] {
    std::vector<uint8_t> t;
    // ZEL_TEXT_CORPUS replaces both default directories entirely.
    if (const char* dir = std::getenv("ZEL_TEXT_CORPUS")) {
      addFiles(dir, nullptr, t);
    } else {
      addFiles("/usr/share/common-licenses", nullptr, t);
      addFiles("/usr/include", ".h", t);
    }
    if (t.size() > kCorpusCap) t.resize(kCorpusCap);
    // If nothing readable was found, falls back to 4 MiB of generated words so the benchmarks
    // still run.
    if (t.empty()) t = ppmtest::words(4u << 20);
    return t;
  }();
  return text;
}

std::vector<uint8_t> packPpm(const std::vector<uint8_t>& data, int order, int memoryMb,
                             uint32_t* restarts = nullptr) {
  // Packs the whole corpus as one file; restarts is read from the model after endFile.
  vekpack::ppm::PpmFileCoder coder(vekpack::ppm::PpmParams{order, memoryMb});
  coder.beginFile(false);
  coder.write(data.data(), data.size());
  coder.endFile();
  if (restarts) *restarts = coder.model().restartCount();
  return std::move(coder.packed());
}

// The LZ decoder also decodes PPM blocks, so LZ and PPM data go through the same call. A wrong
// output size aborts the whole process.
void decode(const std::vector<uint8_t>& packed, size_t size) {
  ppmtest::MemoryIo io(packed);
  LzDecoder decoder;
  decoder.create(&io);
  decoder.expectedSize = size;
  decoder.decode(29, false);
  if (io.output.size() != size) std::abort();
}

void setSizes(benchmark::State& state, size_t packed) {
  const size_t size = corpus().size();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  state.counters["text_bytes"] = double(size);
  state.counters["packed_bytes"] = double(packed);
  // For example, 1.5 MB packed from 6 MB of text gives 2.0 bits per byte.
  state.counters["bits_per_byte"] = 8.0 * double(packed) / double(size);
}

void BM_PpmDecode(benchmark::State& state) {
  const int order = int(state.range(0)), memoryMb = int(state.range(1));
  uint32_t restarts = 0;
  // Packing is done once, outside the timed loop.
  const std::vector<uint8_t> packed = packPpm(corpus(), order, memoryMb, &restarts);
  for (auto _ : state) decode(packed, corpus().size());
  setSizes(state, packed.size());
  state.counters["model_MiB"] = memoryMb;
  state.counters["restarts"] = restarts;
}
// The arguments are the order and the model size in MiB; the {6, 1} run gives the model only 1
// MiB.
BENCHMARK(BM_PpmDecode)->Args({4, 16})->Args({6, 16})->Args({6, 32})->Args({8, 32})->Args({16, 64})
    ->Args({6, 1})->Unit(benchmark::kMillisecond);

void BM_PpmEncode(benchmark::State& state) {
  size_t packed = 0;
  // Each iteration packs the whole corpus, and the size from the last one is reported.
  for (auto _ : state) packed = packPpm(corpus(), int(state.range(0)), int(state.range(1))).size();
  setSizes(state, packed);
}
BENCHMARK(BM_PpmEncode)->Args({6, 32})->Unit(benchmark::kMillisecond);

void BM_LzDecode(benchmark::State& state) {
  const std::vector<uint8_t> packed = vekpack::lz::CompressBuffer(corpus().data(), corpus().size(), 5);
  for (auto _ : state) decode(packed, corpus().size());
  setSizes(state, packed.size());
}
BENCHMARK(BM_LzDecode)->Unit(benchmark::kMillisecond);

// RUSAGE_CHILDREN sums the user and system time of all terminated, waited-for children. The
// difference across one std::system call is therefore that call's CPU time, including the shell's.
double childCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The system's tools decompressing the same text to /dev/null, timed by the processor
// time of the child processes (like the in-process figures, unaffected by other load).
void externalTool(benchmark::State& state, const std::string& pack, const std::string& unpack,
                  const char* suffix) {
  // The process id keeps parallel runs from sharing the same temporary files.
  const std::string base = "/tmp/zel_ppm_bench_" + std::to_string(getpid());
  const std::string raw = base + ".txt", packedName = base + suffix;
  {
    // The inner scope closes the stream, which flushes the text before the tool reads it.
    std::ofstream f(raw, std::ios::binary);
    f.write(reinterpret_cast<const char*>(corpus().data()), std::streamsize(corpus().size()));
  }
  // A missing tool makes the shell exit nonzero, which skips this benchmark.
  if (std::system((pack + " < " + raw + " > " + packedName).c_str()) != 0) {
    state.SkipWithError("packing tool missing");
    return;
  }
  struct stat st;
  stat(packedName.c_str(), &st);
  const std::string command = unpack + " < " + packedName + " > /dev/null";
  for (auto _ : state) {
    double t0 = childCpuSeconds();
    if (std::system(command.c_str()) != 0) state.SkipWithError("unpacking failed");
    // The manual time is the processor time of the child processes, not wall time.
    state.SetIterationTime(childCpuSeconds() - t0);
  }
  setSizes(state, size_t(st.st_size));
  // Both temporary files are removed after timing.
  std::remove(raw.c_str());
  std::remove(packedName.c_str());
}

void BM_Bzip2Decode(benchmark::State& state) { externalTool(state, "bzip2 -9", "bzip2 -d", ".bz2"); }
BENCHMARK(BM_Bzip2Decode)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_XzDecode(benchmark::State& state) { externalTool(state, "xz -6", "xz -d", ".xz"); }
BENCHMARK(BM_XzDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
