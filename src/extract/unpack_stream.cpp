// The data stream between archive, decoder and output. Reads are cut at the
// piece's packed size and decrypted over whole 16-byte blocks that never reach
// past the caller's buffer; writes into memory never pass the caller's room.
#include "extract/unpack_stream.h"

#include <cstring>
#include <new>

#include "archive/archive_reader.h"
#include "crypt/archive_cipher.h"
#include "extract/volume_switch.h"
#include "platform/crc32.h"
#include "platform/disk_file.h"
#include "platform/errors.h"
#include "platform/time_stamp.h"
#include "ui/messages.h"
#include "ui/run_state.h"

UnpackStream::UnpackStream() { reset(); }

UnpackStream::~UnpackStream() { delete decryptKeys; }

// reset leaves decryptKeys and the memory-target fields as they are.
void UnpackStream::reset() {
  memoryOutput = false;
  packedLeft = 0;
  reportProgress = true;
  checkOnly = false;
  skipCrc = false;
  source = nullptr;
  destination = nullptr;
  serviceHeader = nullptr;
  commandLetter = 0;
  continuesInNextVolume = false;
  volumeMissing = false;
  packedReadInVolume = 0;
  unpackedCrc = 0xFFFFFFFFu;
  pieceCrc = 0xFFFFFFFFu;
  decryptMethod = 0;
}

// A null argument keeps the current file, so a caller can replace just one side.
void UnpackStream::attachFiles(ArchiveReader* newSource, DiskFile* newDestination) {
  if (newSource != nullptr) source = newSource;
  if (newDestination != nullptr) destination = newDestination;
}

void UnpackStream::setMemoryTarget(uint8_t* buffer, uint32_t size) {
  memoryOutput = true;
  memoryTarget = buffer;
  memoryRoom = size;
}

// With no password, decryptMethod stays 0 and readPacked decrypts nothing. The cipher object is
// allocated once and then re-keyed for each entry.
void UnpackStream::setDecryption(int version, const char* password, const uint8_t* salt, bool newKeyFlag) {
  const bool hasPassword = password != nullptr && password[0] != 0;
  decryptMethod = hasPassword ? version : 0;
  if (decryptMethod == 0) return;
  if (decryptKeys == nullptr) {
    decryptKeys = new (std::nothrow) ArchiveCipher();
    if (decryptKeys == nullptr) FailMemory();
  }
  decryptKeys->SetupKey(password, salt, newKeyFlag, version < 29);
}

bool UnpackStream::switchToNextVolume() {
  return source != nullptr && switchVolume(*source, this, commandLetter, true);
}

// Each read is capped at packedLeft. When the piece is used up and continues in the next volume,
// the volume is switched and the loop keeps filling while the buffer has room. The result is -1 on
// a read error, a missing volume or a closed source; otherwise it is the number of bytes read.
int32_t UnpackStream::readPacked(uint8_t* buffer, int32_t count) {
  const int32_t asked = count;
  uint8_t* at = buffer;
  int32_t total = 0;
  int32_t last = 0;
  if (count > 0) {
    for (;;) {
      // A negative packedLeft counts as 0, so no read is made.
      const int64_t left = packedLeft > 0 ? packedLeft : 0;
      const int32_t size = left < count ? int32_t(left) : count;
      if (source == nullptr || !source->IsOpen()) return -1;
      last = size > 0 ? source->Read(at, size) : 0;
      if (last < 0) break;
      // The piece CRC follows the service header while one is set, and the file header otherwise.
      const FileRecord& governing = serviceHeader != nullptr ? *serviceHeader : source->fileRecord;
      if (governing.BlockFlags & FileFlagSplitAfter) pieceCrc = Crc32(pieceCrc, at, size_t(last));
      packedReadInVolume += last;
      at += last;
      total += last;
      count -= last;
      packedLeft -= last;
      if (packedLeft == 0 && continuesInNextVolume) {
        if (!switchToNextVolume()) {
          volumeMissing = true;
          return -1;
        }
        if (count > 0) continue;
      }
      break;
    }
  }
  if (source != nullptr && reportProgress)
    SetProgress(uint64_t(volumeLength), source->blockStart + uint64_t(packedReadInVolume));
  int32_t result = -1;
  if (last != -1) {
    if (decryptMethod != 0 && decryptKeys != nullptr && total > 0) {
      // Whole blocks only, and never beyond what the caller gave us room for.
      int32_t blocks = (total + 15) & ~15;
      if (blocks > asked) blocks = asked & ~15;
      decryptKeys->DecryptInPlace(buffer, blocks);
    }
    result = total;
  }
  keepResponsive();
  return result;
}

void UnpackStream::writeUnpacked(const uint8_t* buffer, uint32_t count) {
  if (memoryOutput) {
    // A write larger than the room left is dropped whole, yet it still enters the CRC.
    if (count <= memoryRoom) {
      if (count != 0) std::memcpy(memoryTarget, buffer, count);
      memoryTarget += count;
      memoryRoom -= count;
    }
  } else if (!checkOnly && destination != nullptr) {
    destination->Write(buffer, count);
  }
  // Solid skip passes leave the CRC untouched.
  if (!skipCrc) unpackedCrc = Crc32(unpackedCrc, buffer, count);
  keepResponsive();
}

// The statics are shared by every stream for the life of the process. Unsigned subtraction keeps
// the 100 ms test correct across a wrap of the tick counter.
void UnpackStream::keepResponsive() {
  // Quiet for the first 100 ms of the run's data; from then on every step pumps.
  static bool started = false, pumping = false;
  static uint32_t start = 0;
  if (!pumping) {
    const uint32_t now = MillisecondTicks();
    if (!started) start = now, started = true;
    if (now - start <= 100) return;
    pumping = true;
  }
  if (StopRequested()) {
    RecordExitCode(ExitUserBreak);
    EndRun(ExitUserBreak);
  }
  PumpOneMessage();
}

// Data is copied until readPacked returns 0 or -1. Writes are capped at size, so packed bytes
// beyond the expected size are read but not written. Example: with a size of 100,000, reads of
// 65,536 and 40,000 bytes write 65,536 and then 34,464.
uint64_t copyStoredData(UnpackStream& stream, uint64_t size) {
  constexpr int32_t kCopyBuffer = 65536;
  uint8_t* buffer = static_cast<uint8_t*>(AllocOrFail(kCopyBuffer));
  uint64_t written = 0;
  for (;;) {
    const int32_t got = stream.readPacked(buffer, kCopyBuffer);
    if (got <= 0) break;
    const uint64_t left = size - written;
    const uint32_t n = uint32_t(uint64_t(got) < left ? uint64_t(got) : left);
    stream.writeUnpacked(buffer, n);
    written += n;
  }
  FreeMemory(buffer);
  return written;
}
