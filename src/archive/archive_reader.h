// The archive object: a DiskFile that finds a Vek archive inside the file (it
// usually sits behind the installer's own code), reads its blocks one header
// at a time and checks every header's CRC. Each header is parsed from one
// buffer holding exactly the bytes read for it; a header whose fields reach
// beyond those bytes is treated as corrupt, so hostile input never makes the
// parser read outside what it read from the file.
#pragma once

#include <cstdint>

#include "archive/block_format.h"
#include "archive/file_record.h"
#include "extract/extract_options.h"
#include "extract/unpack_stream.h"
#include "platform/disk_file.h"
#include "platform/grow_array.h"

class HeaderBuffer;

class ArchiveReader : public DiskFile {
 public:
  // settings: where the password and the shared-open flag come from; null uses
  // default settings of the reader's own.
  explicit ArchiveReader(ExtractOptions* settings = nullptr);
  ~ArchiveReader() override;
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Opens the file for reading and checks it; on failure reports "The archive
  // is either in unknown format or damaged" and closes the file.
  bool openAndCheck(const char* name, const wchar16* wideName);
  // checkArchive, and on failure report and end the run with the fatal code.
  bool checkOrFail(bool allowBroken);
  // Finds the marker, reads the main block and the leading service blocks and
  // leaves the file on the first block after the main block.
  bool checkArchive(bool allowBroken);

  // Reads the header at the current position: its plaintext size, or 0 when
  // there is no further header or it could not be read.
  uint32_t readBlockHeader();
  void skipToNextBlock();
  // Reads headers until one of this type (0 when not found).
  uint32_t findBlock(HeaderType type);
  // Reads headers until a service block with exactly this name (0 when not found).
  uint32_t findServiceBlock(const char* name);

  bool isDirectoryEntry() const { return fileRecord.isDirectoryEntry(); }
  bool isVolumeLabel() const { return fileRecord.isVolumeLabel(); }
  void normalizeAttributes() { fileRecord.normalizeAttributes(); }

  // The archive comment ("CMT" service block) in the ANSI code page, without a
  // terminating zero. True when at least one byte was read. Keeps the position.
  bool readComment(GrowArray<uint8_t>& text);
  // Unpacks the service block just read into data (resized to its unpacked
  // size) or, when outFile is given, into that file.
  bool readServiceData(GrowArray<uint8_t>* data, DiskFile* outFile);

  ExtractOptions* settings;
  uint8_t marker[vek::MarkerSize] = {};
  uint32_t markerOffset = 0;
  uint64_t blockStart = 0;
  uint64_t nextBlockStart = 0;
  HeaderType lastHeaderType = MainBlock;
  uint16_t computedHeaderCrc = 0;
  BlockPrefix shortBlock;
  MainRecord mainRecord;
  FileRecord fileRecord;
  FileRecord serviceRecord;
  EndRecord endRecord;
  bool isVolume = false;
  bool isSolid = false;
  bool hasComment = false;
  bool headersEncrypted = false;
  bool brokenHeader = false;
  ArchiveCipher* headerCipher = nullptr;  // created for the first encrypted header; owned
  UnpackStream serviceStream;             // unpacks service data and comments

 private:
  bool parseFileBlock(HeaderBuffer& header, FileRecord& record, bool isService);
  void reportCorrupt(const char* name);
  bool scanForMarker();
  ExtractOptions* ownSettings = nullptr;
};
