// The one channel a file's data moves through during extraction. Input side:
// packed bytes of the current entry, cut at its packed size, decrypted when the
// entry is encrypted, continued into the next volume. Output side: decoded
// bytes to a file, to a caller's memory buffer or nowhere (test mode), with the
// running CRC-32. Every read and write lets the user interface breathe and is
// where a cancel ends the run. The stream owns none of the objects it points to.
//
// Using a stream without an archive (decoder tests, tools):
//   ArchiveReader raw;                       // any file works as the packed source
//   raw.Open("packed.bin", nullptr, false, false);
//   UnpackStream s;                          // constructed in the reset state
//   s.attachFiles(&raw, nullptr);
//   s.packedLeft = raw.Length();             // bytes the consumer may read
//   s.reportProgress = false;
//   s.setMemoryTarget(out, outSize);         // decoded bytes land in out[]
//   ... run the consumer; then ~s.unpackedCrc is the CRC-32 of what was written.
// The raw file's own file record is all zero, so no volume continuation applies.
#pragma once

#include <cstdint>

class ArchiveReader;
class ArchiveCipher;
class DiskFile;
struct FileRecord;

class UnpackStream {
 public:
  UnpackStream();
  ~UnpackStream();
  UnpackStream(const UnpackStream&) = delete;
  UnpackStream& operator=(const UnpackStream&) = delete;

  // Every field back to its start state (see the member comments).
  void reset();
  // Each non-null argument replaces the current one; null leaves it alone.
  void attachFiles(ArchiveReader* newSource, DiskFile* newDestination);
  // Output goes to buffer[0..size) instead of a file.
  void setMemoryTarget(uint8_t* buffer, uint32_t size);
  // version: the entry's version when it is encrypted, else 0. salt may be null.
  void setDecryption(int version, const char* password, const uint8_t* salt, bool newKeyFlag);

  // Up to count packed bytes into buffer: the count, 0 at the end, -1 on failure.
  int32_t readPacked(uint8_t* buffer, int32_t count);
  // Consumes count decoded bytes.
  void writeUnpacked(const uint8_t* buffer, uint32_t count);

  // Lets the window breathe once 100 ms of transfer have passed; ends the run
  // with the user-break code once a stop was requested. One clock per process.
  static void keepResponsive();

  // Fields (values after reset in brackets). Callers set the per-file ones.
  bool memoryOutput = false;          // [false] output to the memory buffer
  uint32_t memoryRoom = 0;            // [kept] free bytes in the memory buffer
  uint8_t* memoryTarget = nullptr;    // [kept] next output byte in the memory buffer
  int64_t packedLeft = 0;             // [0] packed bytes of this piece not yet read
  bool reportProgress = true;         // [true] move the progress bar on reads
  bool checkOnly = false;             // [false] decode and check, write nothing
  bool skipCrc = false;               // [false] do not compute unpackedCrc
  ArchiveReader* source = nullptr;    // [null] archive supplying packed data
  DiskFile* destination = nullptr;    // [null] output file
  FileRecord* serviceHeader = nullptr;  // [null] governing header; null: the archive's file record
  ArchiveCipher* decryptKeys = nullptr;  // created on first use; owned
  char commandLetter = 0;             // [0] passed to the volume switch
  bool continuesInNextVolume = false;  // [false] this piece continues in the next volume
  bool volumeMissing = false;         // [false] a volume switch failed during a read
  int64_t volumeLength = 0;           // [kept] length of the open archive file
  int64_t packedReadInVolume = 0;     // [0] packed bytes read of the current piece
  uint32_t unpackedCrc = 0xFFFFFFFFu;  // [all ones] running CRC of unpacked bytes
  uint32_t pieceCrc = 0xFFFFFFFFu;    // [all ones] running CRC of this piece's packed bytes
  int decryptMethod = 0;              // [0] 0: not encrypted; else the version (29 or 36)

 private:
  // Opens the next volume of the source for a continued piece; false when it is absent.
  bool switchToNextVolume();
};

// Stored data: copies the packed bytes through a 64 KiB buffer, writing at
// most size bytes. Returns the number of bytes written.
uint64_t copyStoredData(UnpackStream& stream, uint64_t size);
