// A tiny writer of hand-made archives for tests that need malformed or unusual
// blocks the real packer would never write. Each call appends one piece; the
// header CRC is filled in unless a test asks for a wrong one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/block_format.h"

namespace testarc {

typedef std::vector<uint8_t> Bytes;

constexpr uint64_t kDataSize = ~0ull;  // a size field that takes the data's size

// One file or service block.
struct Entry {
  std::string name;          // stored name bytes (OEM / packed Unicode / UTF-8 as the test writes them)
  std::string data;          // stored (method '0') data
  uint8_t type = FileBlock;
  uint16_t flags = LongDataFlag;
  uint8_t method = MethodStore;
  uint8_t version = 29;
  uint8_t host = 2;
  uint32_t attributes = 0x20;
  uint32_t dosTime = 0x5A8F6000;  // 2025-04-15 12:00:00
  Bytes afterName;                // service data, salt, extended times...
  bool badHeaderCrc = false;
  bool badDataCrc = false;
  const char* crcOf = nullptr;    // the data CRC is of this text instead of `data`
  uint64_t packedSize = kDataSize;
  uint64_t unpackedSize = kDataSize;
  int32_t headerSize = -1;        // -1: the size of what is written
};

class Builder {
 public:
  Builder& raw(const Bytes& bytes);
  Builder& fill(size_t count, uint8_t value = 0);
  Builder& marker();
  // Main block of 13 bytes (+1 with MainFlagCryptVersion).
  Builder& main(uint16_t flags = 0, bool badCrc = false, uint8_t cryptVersion = 0);
  Builder& entry(const Entry& e);
  Builder& file(const std::string& name, const std::string& data);
  Builder& folder(const std::string& name);
  // Any block from its fields; the header holds `body` after the prefix, then `data` follows.
  Builder& block(uint8_t type, uint16_t flags, const Bytes& body, const Bytes& data = Bytes(),
                 bool badCrc = false, int32_t headerSize = -1);
  Builder& end(uint16_t flags = 0);

  const Bytes& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }
  // Writes the archive to a file (host path); true on success.
  bool save(const std::string& path) const;

 private:
  Bytes bytes_;
};

uint32_t DataCrc(const std::string& data);
void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);

}  // namespace testarc
