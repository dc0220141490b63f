// The fixed corpus of the LZ benchmarks: real machine code (PE DLLs that wine64 installs),
// English text (licences and man pages, uncompressed) and synthetic tables. Files that are
// missing on a machine are left out; describe() lists what was used, with sizes and CRCs,
// so runs can be compared.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lzbench {

// One input: name is the path that was read or a synthetic label, and data holds the uncompressed
// bytes.
struct CorpusFile {
  std::string name;
  std::vector<uint8_t> data;
};

// kind is the name passed to MakeCorpus; joined is the buffer the benchmarks pack.
struct Corpus {
  std::string kind;
  std::vector<CorpusFile> files;
  std::vector<uint8_t> joined;  // all files one after the other
};

// A missing or unreadable file gives an empty vector, and MakeCorpus then leaves that file out.
inline std::vector<uint8_t> ReadPlain(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// gzread returns decompressed bytes, 0 at the end and a negative value on error. Either of the
// last two ends the loop and keeps what was read so far.
inline std::vector<uint8_t> ReadGzip(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile g = gzopen(path.c_str(), "rb");
  if (g == nullptr) return out;
  uint8_t buffer[65536];
  int n;
  while ((n = gzread(g, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
  gzclose(g);
  return out;
}

// A sorted table of 32-bit keys with payloads, and a CSV listing of measurements.
inline std::vector<uint8_t> BinaryTable() {
  std::vector<uint8_t> v;
  uint32_t key = 1000, s = 12345;
  for (int i = 0; i < 200000; i++) {
    s = s * 1103515245u + 12345u;
    key += 1 + (s >> 16) % 40;
    uint32_t row[2] = {key, (s >> 8) % 5000};
    v.insert(v.end(), reinterpret_cast<uint8_t*>(row), reinterpret_cast<uint8_t*>(row) + 8);
  }
  return v;
}

// Writes 30000 lines after the header, with month and day taken from the row index. Row 5200 gets
// month 1 + 2 % 12 = 3 and day 1 + 57 % 28 = 2. Temperature runs 0.0 to 34.9, pressure 980 to 1029
// and humidity 20 to 99.
inline std::vector<uint8_t> CsvTable() {
  std::string t = "id,station,date,temperature,pressure,humidity\n";
  uint32_t s = 777;
  static const char* stations[] = {"north", "harbour", "airport", "hill", "valley", "centre"};
  for (int i = 0; i < 30000; i++) {
    s = s * 1103515245u + 12345u;
    char line[128];
    std::snprintf(line, sizeof line, "%d,%s,2026-%02d-%02d,%d.%d,%d,%d\n", i, stations[(s >> 16) % 6],
                  1 + i / 2600 % 12, 1 + i / 90 % 28, int((s >> 8) % 35), int(s % 10),
                  980 + int((s >> 4) % 50), 20 + int((s >> 12) % 80));
    t += line;
  }
  return std::vector<uint8_t>(t.begin(), t.end());
}

inline Corpus MakeCorpus(const std::string& kind) {
  Corpus c;
  c.kind = kind;
  // Empty data is dropped, so a missing file leaves no entry in files or in joined.
  auto add = [&](const std::string& name, std::vector<uint8_t> data) {
    if (!data.empty()) c.files.push_back(CorpusFile{name, std::move(data)});
  };
  // Any kind other than "pe" or "text" yields the synthetic tables.
  if (kind == "pe") {
    const std::string dir = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/";
    for (const char* n : {"advapi32.dll", "atl.dll", "bcrypt.dll", "browseui.dll", "cabinet.dll", "comsvcs.dll"})
      add(dir + n, ReadPlain(dir + n));
  } else if (kind == "text") {
    for (const char* n : {"Apache-2.0", "Artistic", "GFDL-1.3", "GPL-2", "GPL-3", "LGPL-2.1", "MPL-2.0"})
      add(std::string("/usr/share/common-licenses/") + n, ReadPlain(std::string("/usr/share/common-licenses/") + n));
    for (const char* n : {"bash.1.gz", "cmake.1.gz", "find.1.gz", "git.1.gz", "grep.1.gz", "tar.1.gz"})
      add(std::string("/usr/share/man/man1/") + n, ReadGzip(std::string("/usr/share/man/man1/") + n));
  } else {
    add("synthetic: sorted binary table", BinaryTable());
    add("synthetic: csv measurements", CsvTable());
  }
  // Files are joined in the order they are listed.
  for (const CorpusFile& f : c.files) c.joined.insert(c.joined.end(), f.data.begin(), f.data.end());
  return c;
}

inline const Corpus& GetCorpus(int index) {
  // Built once, on first use; index must be 0, 1 or 2.
  static const Corpus corpora[] = {MakeCorpus("pe"), MakeCorpus("text"), MakeCorpus("tables")};
  return corpora[index];
}

inline std::string Describe(const Corpus& c) {
  std::string s = "corpus " + c.kind + ":\n";
  char line[512];
  for (const CorpusFile& f : c.files) {
    // crc32 returns an unsigned long, hence the %08lx format.
    std::snprintf(line, sizeof line, "  %9zu  crc %08lx  %s\n", f.data.size(),
                  crc32(0, f.data.data(), uInt(f.data.size())), f.name.c_str());
    s += line;
  }
  std::snprintf(line, sizeof line, "  %9zu  crc %08lx  (all)\n", c.joined.size(),
                crc32(0, c.joined.data(), uInt(c.joined.size())));
  return s + line;
}

}  // namespace lzbench
