// Extraction time of an encrypted archive next to the same archive unencrypted, through
// the module's extractor in test mode (decode and check, no output files), stored and
// LZ-packed. Each encrypted run starts with an empty key cache, as an installer does, so
// it includes one key derivation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "crypt/key_cache.h"
#include "extract/extract_options.h"
#include "extract/extractor.h"
#include "platform/errors.h"
#include "ui/console/console_ui.h"
#include "vekpack/archive_writer.h"
#include "vekpack/host_fs.h"
#include "vekpack/source_tree.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::temp_directory_path() / "zel_crypt_extract_bench";

// Eight files of 1 MiB of mildly compressible data.
void MakeSources() {
  static bool made = false;
  if (made) return;
  fs::remove_all(kRoot);
  fs::create_directories(kRoot / "src");
  uint32_t x = 12345;
  for (int f = 0; f < 8; ++f) {
    std::vector<uint8_t> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i) {
      x = x * 1103515245u + 12345u;
      data[i] = static_cast<uint8_t>("abcdefgh"[(x >> 16) & 7] + ((x >> 24) & 1));
    }
    vekpack::writeWholeFile((kRoot / "src" / ("file" + std::to_string(f) + ".bin")).string(), data);
  }
  made = true;
}

std::string Pack(int level, bool encrypt) {
  MakeSources();
  std::string name = (kRoot / ("m" + std::to_string(level) + (encrypt ? "-enc" : "-plain") + ".vek")).string();
  if (fs::exists(name)) return name;
  vekpack::PackOptions o;
  o.quiet = true;
  o.level = level;
  o.encrypt = encrypt;
  if (encrypt) o.password = "benchmark password";
  vekpack::writeArchive(name, vekpack::collectSources({(kRoot / "src").string()}).entries, o);
  return name;
}

// Arguments: level, encrypted.
void BM_ExtractTestMode(benchmark::State& state) {
  const bool encrypt = state.range(1) != 0;
  const std::string archive = Pack(int(state.range(0)), encrypt);
  SetConsoleQuiet(true);
  for (auto _ : state) {
    KeyCache::Shared().Wipe();
    ResetExitCode();
    ExtractOptions options;
    options.command = 'T';
    options.archiveNames.Add(archive.c_str());
    if (encrypt) std::snprintf(options.password, sizeof options.password, "%s", "benchmark password");
    Extractor extractor;
    extractor.extractAll(options);
    if (RecordedExitCode() != ExitSuccess) state.SkipWithError("extraction failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (8 << 20));
}
BENCHMARK(BM_ExtractTestMode)->ArgsProduct({{0, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
