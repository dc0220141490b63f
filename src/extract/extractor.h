// One extraction run: opens each archive of the options, walks its blocks in
// file order, selects file entries by mask and extracts them (stored data
// directly, compressed data through the run's one decoder, which carries its
// state from file to file in solid archives). Every output path is built from
// sanitised archive names so it stays under the destination whatever the
// archive holds, and an output file is only kept once its data CRC matched.
#pragma once

#include <cstdint>

#include "archive/block_format.h"
#include "platform/base.h"
#include "extract/extract_options.h"
#include "extract/unpack_stream.h"

class ArchiveReader;
class DataDecoder;
class DiskFile;
struct FileRecord;

class Extractor {
 public:
  Extractor();
  ~Extractor();  // deletes the decoder and wipes the password
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  void extractAll(ExtractOptions& options);
  void extractArchive(ExtractOptions& options);
  // Processes the block readBlockHeader just read; false ends this archive's walk.
  bool extractBlock(ExtractOptions& options, ArchiveReader& reader, uint32_t headerSize);

  UnpackStream stream;
  DataDecoder* decoder = nullptr;
  int extractedCount = 0;
  unsigned matchedMasks = 0;
  bool allMatchesExact = true;
  char archiveName[vek::NameBufferSize] = {};
  wchar16 archiveWideName[vek::NameBufferSize] = {};
  char password[vek::PasswordSize] = {};
  bool previousExtracted = false;
  bool authenticityFound = false;
  char destName[vek::NameBufferSize] = {};
  wchar16 destWideName[vek::NameBufferSize] = {};
  bool passwordCancelled = false;

  // Outcome counters for tools (not used by the installer's flow).
  int crcErrors = 0;
  int testedCount = 0;

 private:
  bool extractFile(ExtractOptions& options, ArchiveReader& reader);
  bool extractFolder(ExtractOptions& options, ArchiveReader& reader);
};

// Selection of entries by the option masks. Returns the 1-based number of the
// first mask that selects the entry, 0 when none does; exact is set when that
// mask equals the name (ignoring case).
unsigned selectEntry(ExtractOptions& options, const FileRecord& record, bool& exact);
