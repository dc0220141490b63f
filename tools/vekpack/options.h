// Everything `vekpack create` can be told. One plain record filled by the option table
// (option_table.cpp) and read by the writer and the encoders. Each encoder area keeps its
// settings in its own section so owners can extend theirs without touching the others.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vekpack {

enum class UnicodeNameForm { Packed, Utf8 };

struct PackOptions {
  // General.
  std::string moduleFile;     // --sfx: put this module in front (makes an installer)
  std::string commentFile;    // --comment/--script: stored as the "CMT" service block
  UnicodeNameForm nameForm = UnicodeNameForm::Packed;
  bool storeCreationTime = false;  // --ctime
  bool storeAccessTime = false;    // --atime
  bool quiet = false;              // -q: no progress, no summary

  // Compression (lz area). 0 = store; 1 fastest .. 5 best.
  int level = 3;               // -m3 unless told otherwise
  bool solid = false;          // one stream over all files
  uint8_t unpackVersion = 29;  // 29, or 36 (new key derivation for encrypted data)

  // PPM area.
  bool ppm = false;            // -mppm given
  int ppmOrder = 0;            // 0: encoder's choice
  int ppmMemoryMb = 0;         // 0: encoder's choice

  // Filters area.
  std::string filterMode = "auto";  // auto | off | x86 | delta | ...
  std::string filterProgramFile;    // --filter-program

  // Crypt area.
  bool encrypt = false;
  bool encryptHeaders = false;
  bool saltPerFile = false;
  std::string passwordFile;
  std::string passwordEnv;
  std::string password;  // filled at run time from prompt/file/env, never from argv

  // Settings an area needs that have no field yet: "area.key" -> value.
  std::map<std::string, std::string> extra;
};

}  // namespace vekpack
