// The compression seam of the packer. The archive writer drives one Encoder per archive
// (so a solid stream keeps its state from file to file) and, when a password is set, one
// DataEncryptor behind it and one HeaderEncryptor for the headers. Store lives here; LZ,
// filters, PPM and encryption live in lz/, filters/, ppm/ and crypt/ and are chosen in
// compress.cpp, at one marked place per area.
//
// Data flow for one file:  file bytes -> Encoder -> [DataEncryptor] -> archive
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vekpack/options.h"

namespace vekpack {

// Receives bytes in order.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void put(const uint8_t* data, size_t size) = 0;
};

// Collects bytes in memory (tests, headers, small encoders).
class VectorSink : public ByteSink {
 public:
  void put(const uint8_t* data, size_t size) override { bytes.insert(bytes.end(), data, data + size); }
  std::vector<uint8_t> bytes;
};

// Hands bytes an encoder gathered to `out` and empties the gathering vector.
inline void drainInto(std::vector<uint8_t>& bytes, ByteSink& out) {
  if (!bytes.empty()) out.put(bytes.data(), bytes.size());
  bytes.clear();
}

// What an encoder is told about the file it is about to pack.
struct FileInfo {
  std::string name;       // archived name, '\' separated, UTF-8
  uint64_t size = 0;      // unpacked size as found when the walk saw it
  bool continuesSolid = false;  // decoder state of the previous packed file carries over
};

// How the packed data of one file is read back: written into its header.
struct FileCoding {
  uint8_t packMethod = '0';    // '0' store, '1'..'5' packed
  uint8_t unpackVersion = 20;  // 20 store, 29 or 36 packed
};

// A compression method. One object per archive. The writer calls, per file with data:
// beginFile, write (any number of chunks, in order), endFile. Empty files and folders
// are stored by the writer and never reach the encoder.
class Encoder {
 public:
  virtual ~Encoder() = default;
  virtual void beginFile(const FileInfo& file, ByteSink& out) = 0;
  virtual void write(const uint8_t* data, size_t size, ByteSink& out) = 0;
  // Everything of the file has reached `out` afterwards.
  virtual FileCoding endFile(ByteSink& out) = 0;
  // True when state carries from file to file (solid). Only encoders without such state
  // let the writer store a file instead whose packed form came out larger than itself.
  virtual bool keepsState() const = 0;
};

// Encrypts the packed data of each entry. One object per archive (salt policy and key
// derivation are its own business).
class DataEncryptor {
 public:
  virtual ~DataEncryptor() = default;
  // Starts one entry whose ciphertext goes to `out`. Returns true and fills `salt` when
  // the entry's header must carry a salt. `unpackVersion` selects the key derivation.
  virtual bool beginEntry(uint8_t unpackVersion, uint8_t salt[8], ByteSink& out) = 0;
  virtual void write(const uint8_t* data, size_t size) = 0;
  // Pads and flushes the last unit.
  virtual void endEntry() = 0;
};

// Encrypts headers after the main block when headers are to be hidden.
class HeaderEncryptor {
 public:
  virtual ~HeaderEncryptor() = default;
  // The bytes stored in place of a plaintext header: an 8-byte salt, then the header
  // encrypted in 16-byte units (sealedSize(header.size()) bytes in all).
  virtual std::vector<uint8_t> seal(const std::vector<uint8_t>& header) = 0;
  // Extra main-block flags this encryption needs besides MainFlagEncryptedHeaders.
  virtual uint16_t mainFlags() const { return 0; }
  static size_t sealedSize(size_t headerSize) { return 8 + (headerSize + 15) / 16 * 16; }
};

// The compression entry: picks the encoder for the options (store for -m0).
std::unique_ptr<Encoder> makeEncoder(const PackOptions& options);
// A plain store encoder (also the writer's fallback for files that do not shrink).
std::unique_ptr<Encoder> makeStoreEncoder(const PackOptions& options);
// Null when the archive is not encrypted.
std::unique_ptr<DataEncryptor> makeDataEncryptor(const PackOptions& options);
// Null unless headers are to be encrypted.
std::unique_ptr<HeaderEncryptor> makeHeaderEncryptor(const PackOptions& options);

}  // namespace vekpack
