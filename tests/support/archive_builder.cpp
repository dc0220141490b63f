// Hand-made archives for tests.
#include "support/archive_builder.h"

#include <cstdio>

#include "platform/crc32.h"

namespace testarc {

// Writes the low 16 bits of v in little-endian order: 0x1234 becomes 34 12.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// CRC32 starting from all ones, with the result inverted.
uint32_t DataCrc(const std::string& data) { return ~Crc32(0xFFFFFFFFu, data.data(), data.size()); }

Builder& Builder::raw(const Bytes& b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}

Builder& Builder::fill(size_t count, uint8_t value) {
  bytes_.insert(bytes_.end(), count, value);
  return *this;
}

Builder& Builder::marker() { return raw(Bytes(vek::Marker, vek::Marker + vek::MarkerSize)); }

// The header is laid out as a 2-byte CRC, then the type, the flags and a 16-bit header size (by
// default 7 plus the body size), then the body. The CRC covers everything after its own field and
// keeps the low 16 bits. With badCrc set, XOR with 0x5A5A makes it wrong, and headerSize can force
// a wrong size.
Builder& Builder::block(uint8_t type, uint16_t flags, const Bytes& body, const Bytes& data, bool badCrc,
                        int32_t headerSize) {
  Bytes h;
  Put16(h, 0);
  h.push_back(type);
  Put16(h, flags);
  Put16(h, headerSize >= 0 ? uint32_t(headerSize) : uint32_t(7 + body.size()));
  h.insert(h.end(), body.begin(), body.end());
  uint16_t crc = uint16_t(~Crc32(0xFFFFFFFFu, h.data() + 2, h.size() - 2));
  if (badCrc) crc ^= 0x5A5A;
  h[0] = uint8_t(crc);
  h[1] = uint8_t(crc >> 8);
  raw(h);
  return raw(data);
}

Builder& Builder::main(uint16_t flags, bool badCrc, uint8_t cryptVersion) {
  // A body of six zero bytes makes a 13-byte block, and the crypt version byte is added only when
  // its flag is set.
  Bytes body(6, 0);
  if (flags & MainFlagCryptVersion) body.push_back(cryptVersion);
  return block(MainBlock, flags, body, Bytes(), badCrc);
}

// kDataSize means the data's own size is used. Only the low 32 bits go into the size fields; the
// high halves follow only with FileFlagLargeSizes. afterName goes inside the header after the
// name, and the data follows the header.
Builder& Builder::entry(const Entry& e) {
  Bytes body;
  const uint64_t packed = e.packedSize != kDataSize ? e.packedSize : e.data.size();
  const uint64_t unpacked = e.unpackedSize != kDataSize ? e.unpackedSize : e.data.size();
  Put32(body, uint32_t(packed));
  Put32(body, uint32_t(unpacked));
  body.push_back(e.host);
  // The CRC is taken of crcOf when it is set, and badDataCrc XORs it with 0x1234.
  Put32(body, DataCrc(e.crcOf != nullptr ? std::string(e.crcOf) : e.data) ^ (e.badDataCrc ? 0x1234u : 0u));
  Put32(body, e.dosTime);
  body.push_back(e.version);
  body.push_back(e.method);
  Put16(body, uint32_t(e.name.size()));
  Put32(body, e.attributes);
  if (e.flags & FileFlagLargeSizes) {
    Put32(body, uint32_t(packed >> 32));
    Put32(body, uint32_t(unpacked >> 32));
  }
  body.insert(body.end(), e.name.begin(), e.name.end());
  body.insert(body.end(), e.afterName.begin(), e.afterName.end());
  return block(e.type, e.flags, body, Bytes(e.data.begin(), e.data.end()), e.badHeaderCrc, e.headerSize);
}

Builder& Builder::file(const std::string& name, const std::string& data) {
  Entry e;
  e.name = name;
  e.data = data;
  return entry(e);
}

// A folder has no data, the directory flag and attribute 0x10.
Builder& Builder::folder(const std::string& name) {
  Entry e;
  e.name = name;
  e.flags = LongDataFlag | FileFlagDirectory;
  e.attributes = 0x10;
  return entry(e);
}

Builder& Builder::end(uint16_t flags) { return block(EndBlock, flags, Bytes()); }

// Returns false when opening, writing or closing fails. Once the file is open, it is always
// closed.
bool Builder::save(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace testarc
