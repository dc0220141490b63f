// Records of the blocks the archive reader parses: the common 7-byte prefix,
// the main block, file and service blocks (one layout, FileRecord) and the end
// block. Plain data; the reader fills them, extraction reads them.
#pragma once

#include <cstdint>

#include "archive/block_format.h"
#include "platform/base.h"
#include "platform/grow_array.h"
#include "platform/time_stamp.h"

struct BlockPrefix {
  uint16_t HeaderCrc = 0;
  uint8_t Type = 0;
  uint16_t BlockFlags = 0;
  uint16_t HeaderSize = 0;
};

struct MainRecord {
  uint16_t HeaderCrc = 0;
  uint8_t Type = MainBlock;
  uint16_t BlockFlags = 0;
  uint16_t HeaderSize = vek::MainHeaderSize;
  uint16_t Reserved1 = 0;
  uint32_t Reserved2 = 0;
  uint8_t CryptVersion = 0;  // kept from the previous main block when absent
};

struct EndRecord {
  uint16_t HeaderCrc = 0;
  uint8_t Type = EndBlock;
  uint16_t BlockFlags = 0;
  uint16_t HeaderSize = 0;
  uint32_t ArchiveDataCrc = 0;
  uint16_t VolumeNumber = 0;
};

// A file block (type 0x74) or a service block (0x7A).
struct FileRecord {
  uint16_t HeaderCrc = 0;
  uint8_t Type = 0;
  uint16_t BlockFlags = 0;
  uint16_t HeaderSize = 0;
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
  uint8_t HostSystem = 0;
  uint32_t DataCrc = 0;
  uint32_t DosTime = 0;
  uint8_t UnpackVersion = 0;
  uint8_t PackMethod = 0;
  uint16_t NameLength = 0;
  uint32_t Attributes = 0;
  uint32_t PackedSizeHigh = 0;
  uint32_t UnpackedSizeHigh = 0;
  char Name[vek::NameBufferSize] = {};          // OEM code page, zero-terminated
  wchar16 WideName[vek::NameBufferSize] = {};  // empty without a Unicode name
  GrowArray<uint8_t> ServiceData;               // service blocks only
  uint8_t KeySalt[8] = {};
  TimeStamp ModificationTime = {};
  TimeStamp CreationTime = {};
  TimeStamp AccessTime = {};
  TimeStamp ArchivingTime = {};
  uint64_t TotalPackedSize = 0;
  uint64_t TotalUnpackedSize = 0;

  bool has(uint16_t flag) const { return (BlockFlags & flag) == flag; }
  // All three directory bits set.
  bool isDirectoryEntry() const { return (BlockFlags & FileFlagDirectory) == FileFlagDirectory; }
  // DOS-family host with the volume-label attribute.
  bool isVolumeLabel() const { return HostSystem <= 2 && (Attributes & 0x08) != 0; }
  // Entries made on other systems get plain directory/file attributes.
  void normalizeAttributes() {
    if (HostSystem >= 3) Attributes = isDirectoryEntry() ? 0x10 : 0x20;
  }
};
