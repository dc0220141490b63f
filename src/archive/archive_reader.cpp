// Finding the archive, reading and checking block headers. Every header is
// parsed from its own buffer through bounds-checked getters; a header whose
// fields reach past the bytes read is reported as corrupt and the walk ends,
// so nothing outside the bytes read is ever interpreted.
#include "archive/archive_reader.h"

#include <cstring>
#include <new>

#include "archive/header_buffer.h"
#include "archive/unicode_names.h"
#include "crypt/archive_cipher.h"
#include "platform/charsets.h"
#include "platform/crc32.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "ui/messages.h"
#include "ui/prompts.h"

namespace {

// CRC-32 of everything after the stored two-byte checksum, inverted and cut to 16 bits, which is
// the form HeaderCrc is stored in.
uint16_t headerCrc(const uint8_t* bytes, size_t count) {
  if (count <= 2) return uint16_t(~Crc32(0xFFFFFFFFu, bytes, 0));
  return uint16_t(~Crc32(0xFFFFFFFFu, bytes + 2, count - 2));
}

int daysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Carries upward: 23:59:59 on 31 December becomes 00:00:00 on 1 January of the next year, and 28
// February rolls to 1 March outside leap years.
void addOneSecond(TimeStamp& t) {
  if (++t.second < 60) return;
  t.second = 0;
  if (++t.minute < 60) return;
  t.minute = 0;
  if (++t.hour < 24) return;
  t.hour = 0;
  if (++t.day <= daysInMonth(t.year, t.month)) return;
  t.day = 1;
  if (++t.month <= 12) return;
  t.month = 1;
  t.year++;
}

// Extended times: a flag word, then per time kind an optional base, an
// optional extra second and up to three remainder bytes.
void readExtendedTimes(HeaderBuffer& h, FileRecord& r) {
  const unsigned flags = h.get16();
  TimeStamp* times[4] = {&r.ModificationTime, &r.CreationTime, &r.AccessTime, &r.ArchivingTime};
  for (int i = 0; i < 4; i++) {
    // The highest nibble belongs to the modification time; in each nibble the value 8 marks the
    // time present, 4 adds a second and the low two bits count the remainder bytes.
    const unsigned mode = (flags >> ((3 - i) * 4)) & 0xF;
    if ((mode & 8) == 0) continue;
    TimeStamp& t = *times[i];
    // The modification time keeps the value set from DosTime before this call.
    if (i != 0) FromDosTime(t, h.get32());
    if (mode & 4) addOneSecond(t);
    const unsigned count = mode & 3;
    uint32_t remainder = 0;
    // Bytes fill a 24-bit value from the top: two bytes are shifted by 8 and 16, three by 0, 8 and
    // 16.
    for (unsigned j = 0; j < count; j++) remainder |= uint32_t(h.get8()) << ((j + 3 - count) * 8);
    t.remainder = int32_t(remainder);
  }
}

// '/' and '\\' both become '\\'; trail bytes of double-byte characters stay.
void normalizeSeparators(char* name, wchar16* wide) {
  for (char* p = name; *p; p = NextChar(p))
    if (*p == '/') *p = '\\';
  for (wchar16* p = wide; *p; p++)
    if (*p == '/') *p = '\\';
}

}  // namespace

ArchiveReader::ArchiveReader(ExtractOptions* givenSettings) : settings(givenSettings) {
  if (settings == nullptr) {
    ownSettings = new (std::nothrow) ExtractOptions();
    if (ownSettings == nullptr) FailMemory();
    settings = ownSettings;
  }
  shareWrite = settings->shareWrite;
}

ArchiveReader::~ArchiveReader() {
  fileRecord.ServiceData.Release();
  serviceRecord.ServiceData.Release();
  delete headerCipher;
  delete ownSettings;
  Close();
}

bool ArchiveReader::openAndCheck(const char* fileName, const wchar16* wide) {
  if (!OpenReported(fileName, wide)) return false;
  if (!checkArchive(false)) {
    MessageSink(LoadText(TextBadArchive));
    Close();
    return false;
  }
  return true;
}

bool ArchiveReader::checkOrFail(bool allowBroken) {
  if (checkArchive(allowBroken)) return true;
  MessageSink(LoadText(TextBadArchive));
  EndRun(ExitFatal);
}

// Searches up to ScanWindow bytes from the current position, using memchr for the first marker
// byte and then comparing the whole marker. markerOffset is absolute: a read starting at 7 with a
// match at buffer index 3 gives 10. Rereading the marker leaves the file just after it.
bool ArchiveReader::scanForMarker() {
  uint8_t* scan = static_cast<uint8_t*>(AllocOrFail(vek::ScanLimit));
  const int64_t start = Tell();
  int32_t got = Read(scan, int32_t(vek::ScanWindow));
  bool found = false;
  uint8_t expected[vek::MarkerSize];
  vek::LoadMarker(expected);
  if (got >= int32_t(vek::MarkerSize)) {
    const uint8_t* p = scan;
    // With got = 100 the last start is index 93, and memchr is given last - p + 1 bytes so that
    // index is still searched.
    const uint8_t* last = scan + got - vek::MarkerSize;  // last position a whole marker fits
    while (p <= last) {
      p = static_cast<const uint8_t*>(std::memchr(p, expected[0], size_t(last - p) + 1));
      if (p == nullptr) break;
      if (std::memcmp(p, expected, vek::MarkerSize) == 0) {
        markerOffset = uint32_t(start + (p - scan));
        Seek(markerOffset, SeekBegin);
        Read(marker, int32_t(vek::MarkerSize));
        found = true;
        break;
      }
      p++;
    }
  }
  FreeMemory(scan);
  return found;
}

bool ArchiveReader::checkArchive(bool allowBroken) {
  headersEncrypted = false;
  // A marker at the very start of the file gives offset 0; otherwise the scan starts from where
  // this read left the file.
  if (Read(marker, int32_t(vek::MarkerSize)) < int32_t(vek::MarkerSize)) return false;
  markerOffset = 0;
  uint8_t expected[vek::MarkerSize];
  vek::LoadMarker(expected);
  if (std::memcmp(marker, expected, vek::MarkerSize) != 0 && !scanForMarker()) return false;

  const uint32_t size = readBlockHeader();
  // A marker not followed by a readable main block is no archive.
  if (size == 0) return false;
  if (lastHeaderType != MainBlock) {
    MessageSink(LoadText(TextArchiveHeaderCorrupt));
    return false;
  }
  skipToNextBlock();
  if (computedHeaderCrc != mainRecord.HeaderCrc) {
    MessageSink(LoadText(TextArchiveHeaderCorrupt));
    if (!allowBroken) return false;
  }
  const uint16_t flags = mainRecord.BlockFlags;
  isVolume = (flags & MainFlagVolume) != 0;
  isSolid = (flags & MainFlagSolid) != 0;
  hasComment = (flags & MainFlagOldComment) != 0;
  headersEncrypted = (flags & MainFlagEncryptedHeaders) != 0;
  // A crypt version above MaxCryptVersion sets only the warning code and fails without a message.
  if (mainRecord.CryptVersion > MaxCryptVersion) {
    RecordExitCode(ExitWarning);
    return false;
  }

  // First pass over the leading service blocks: is there a comment?
  const uint64_t savedStart = blockStart, savedNext = nextBlockStart;
  // The probe moves blockStart, nextBlockStart and the file; restoring them leaves the file on the
  // first block after the main block. readBlockHeader may close the file on a wrong password,
  // hence the IsOpen check.
  const int64_t savedPosition = Tell();
  while (readBlockHeader() != 0 && lastHeaderType == ServiceBlock) {
    if (std::strcmp(serviceRecord.Name, "CMT") == 0) hasComment = true;
    skipToNextBlock();
  }
  blockStart = savedStart;
  nextBlockStart = savedNext;
  if (IsOpen()) Seek(savedPosition, SeekBegin);
  return true;
}

void ArchiveReader::reportCorrupt(const char* shownName) {
  MessageSink(LoadText(TextFileHeaderCorrupt), shownName);
  brokenHeader = true;
  RecordExitCode(ExitCrc);
}

// Returns the count of plaintext header bytes read; 0 covers both a clean end and a rejected
// header.
uint32_t ArchiveReader::readBlockHeader() {
  const uint64_t previousNext = nextBlockStart;
  blockStart = uint64_t(Tell());
  // The 7 marker bytes plus the 13-byte main header give 20, so the main block itself is read in
  // plaintext.
  const bool decrypting = headersEncrypted && blockStart >= uint64_t(markerOffset) + vek::EncryptedHeadersFrom;
  if (decrypting) {
    uint8_t salt[8];
    if (Read(salt, 8) < 8) return 0;
    // The password is asked for only when none is set; declining closes the file and ends the run
    // with the user-break code.
    if (settings->password[0] == 0 && !AskPassword(name, settings->password, sizeof settings->password)) {
      Close();
      EndRun(ExitUserBreak);
    }
    if (headerCipher == nullptr) {
      headerCipher = new (std::nothrow) ArchiveCipher();
      if (headerCipher == nullptr) FailMemory();
    }
    headerCipher->SetupKey(settings->password, salt, mainRecord.CryptVersion >= 36, false);
  }
  // A decrypted header that does not even parse is what a wrong password gives: report it
  // as one, the same way as a checksum mismatch, instead of as a damaged header.
  auto rejectHeader = [this, decrypting]() -> uint32_t {
    if (!decrypting) {
      reportCorrupt("???");
      return 0;
    }
    MessageSink(LoadText(TextCrcFailedEncrypted), name);
    Close();
    brokenHeader = true;
    RecordExitCode(ExitCrc);
    return 0;
  };

  HeaderBuffer h(*this, decrypting ? headerCipher : nullptr);
  const size_t first = h.readMore(vek::PrefixSize);
  // No bytes means no further header; the unexpected-end warning comes only when this block or the
  // expected next one lies past the file length.
  if (first == 0) {
    const uint64_t length = uint64_t(Length());
    if (blockStart > length || previousNext > length) {
      MessageSink(LoadText(TextUnexpectedEnd));
      RecordExitCode(ExitWarning);
    }
    return 0;
  }
  shortBlock.HeaderCrc = h.get16();
  shortBlock.Type = h.get8();
  shortBlock.BlockFlags = h.get16();
  shortBlock.HeaderSize = h.get16();
  if (h.overrun() || shortBlock.HeaderSize < vek::PrefixSize) return rejectHeader();
  const uint8_t type = shortBlock.Type;
  const uint16_t flags = shortBlock.BlockFlags;
  const bool shortMain = type == MainBlock && (flags & MainFlagOldComment);
  // Old comment blocks, and main blocks flagged old-comment, read just 6 more bytes (13 in all for
  // a main block); other blocks read the rest of their declared size.
  h.readMore(type == OldCommentBlock || shortMain ? 6 : shortBlock.HeaderSize - vek::PrefixSize);
  nextBlockStart = blockStart + shortBlock.HeaderSize;

  bool good = true;
  switch (type) {
    case MainBlock:
      mainRecord.HeaderCrc = shortBlock.HeaderCrc;
      mainRecord.Type = type;
      mainRecord.BlockFlags = flags;
      mainRecord.HeaderSize = shortBlock.HeaderSize;
      mainRecord.Reserved1 = h.get16();
      mainRecord.Reserved2 = h.get32();
      if (flags & MainFlagCryptVersion) mainRecord.CryptVersion = h.get8();
      break;
    case EndBlock:
      endRecord.HeaderCrc = shortBlock.HeaderCrc;
      endRecord.Type = type;
      endRecord.BlockFlags = flags;
      endRecord.HeaderSize = shortBlock.HeaderSize;
      if (flags & EndFlagDataCrc) endRecord.ArchiveDataCrc = h.get32();
      if (flags & EndFlagVolumeNumber) endRecord.VolumeNumber = h.get16();
      break;
    case FileBlock:
    case ServiceBlock:
      good = parseFileBlock(h, type == FileBlock ? fileRecord : serviceRecord, type == ServiceBlock);
      break;
    default:
      if (flags & LongDataFlag) nextBlockStart += h.get32();
      break;
  }
  if (!good || h.overrun()) return rejectHeader();
  // Covers every plaintext byte read; checkArchive and readServiceData compare it with the stored
  // HeaderCrc.
  computedHeaderCrc = headerCrc(h.data(), h.valid());
  lastHeaderType = HeaderType(type);

  if (decrypting) {
    // Encrypted headers fill whole 16-byte blocks after their salt: a HeaderSize of 45 pads to 48,
    // so the next block starts 3 + 8 = 11 bytes further on.
    const uint32_t padded = (uint32_t(shortBlock.HeaderSize) + 15) & ~15u;
    nextBlockStart += (padded - shortBlock.HeaderSize) + 8;
    if (shortBlock.HeaderCrc != computedHeaderCrc) {
      bool recovered = false;
      // A checksum mismatch is let through only for an end block flagged as recovered whose
      // preceding 7 bytes in the file are all zero.
      if (type == EndBlock && (flags & EndFlagRecovered)) {
        const int64_t here = Tell();
        // The first byte starts nonzero so a buffer that was never filled cannot pass as zeros.
        uint8_t tail[7] = {1};
        if (here >= 7) {
          Seek(here - 7, SeekBegin);
          recovered = Read(tail, 7) == 7;
          Seek(here, SeekBegin);
          for (uint8_t b : tail) recovered = recovered && b == 0;
        }
      }
      if (!recovered) return rejectHeader();
    }
  }
  // HeaderSize is at least 7, so only a 64-bit sum of sizes that wrapped around lands here;
  // continuing would make the walk stand still or go back.
  if (nextBlockStart <= blockStart) {
    reportCorrupt("???");
    return 0;
  }
  return uint32_t(h.valid());
}

// Returns false only on overrun; a plaintext checksum mismatch is reported but still returns true.
bool ArchiveReader::parseFileBlock(HeaderBuffer& h, FileRecord& r, bool isService) {
  r.HeaderCrc = shortBlock.HeaderCrc;
  r.Type = shortBlock.Type;
  r.BlockFlags = shortBlock.BlockFlags;
  r.HeaderSize = shortBlock.HeaderSize;
  r.PackedSize = h.get32();
  r.UnpackedSize = h.get32();
  r.HostSystem = h.get8();
  r.DataCrc = h.get32();
  r.DosTime = h.get32();
  r.UnpackVersion = h.get8();
  r.PackMethod = h.get8();
  r.NameLength = h.get16();
  r.Attributes = h.get32();
  if (r.BlockFlags & FileFlagLargeSizes) {
    r.PackedSizeHigh = h.get32();
    r.UnpackedSizeHigh = h.get32();
  } else {
    r.PackedSizeHigh = 0;
    r.UnpackedSizeHigh = 0;
    if (r.UnpackedSize == 0xFFFFFFFFu) {  // size unknown
      r.UnpackedSize = 0;
      r.UnpackedSizeHigh = 0x7FFFFFFF;
    }
  }
  r.TotalPackedSize = (uint64_t(r.PackedSizeHigh) << 32) | r.PackedSize;
  r.TotalUnpackedSize = (uint64_t(r.UnpackedSizeHigh) << 32) | r.UnpackedSize;

  // The stored name: at most 4,095 bytes are used; the rest is passed over so
  // the fields behind the name are read from where they are.
  uint8_t stored[vek::MaxStoredName + 1];
  const size_t taken = r.NameLength < vek::MaxStoredName ? r.NameLength : vek::MaxStoredName;
  h.getBytes(stored, taken);
  stored[taken] = 0;
  if (r.NameLength > taken) h.skip(r.NameLength - taken);
  // A zero inside the stored name separates the narrow name from the packed Unicode data behind
  // it; Name keeps at most 1,023 bytes.
  const size_t narrowLength = std::strlen(reinterpret_cast<const char*>(stored));
  const size_t kept = narrowLength < vek::NameBufferSize - 1 ? narrowLength : vek::NameBufferSize - 1;
  std::memcpy(r.Name, stored, kept);
  r.Name[kept] = 0;
  r.WideName[0] = 0;

  if (isService) {
    // This is what follows the name in a service header: HeaderSize 50 with a 3-byte name and no
    // salt leaves 50 - 32 - 3 = 15 bytes.
    const int64_t length = int64_t(r.HeaderSize) - vek::FileHeaderFixedSize - r.NameLength -
                           ((r.BlockFlags & FileFlagSalt) ? 8 : 0);
    if (length > 0) {
      // Never more than the header holds after the name.
      const size_t n = size_t(length) < h.remaining() ? size_t(length) : h.remaining();
      r.ServiceData.Resize(n);
      h.getBytes(r.ServiceData.Data(), n);
    } else {
      r.ServiceData.Clear();
    }
  } else {
    if (r.BlockFlags & FileFlagUnicodeName) {
      // With no zero in the stored name, all of it goes to decodeUtf8Name, and Name is rebuilt
      // from the wide result in ANSI and then OEM; it is left empty when conversion fails.
      if (narrowLength == r.NameLength) {
        decodeUtf8Name(stored, taken, r.WideName, vek::NameBufferSize - 1);
        if (!WideToAnsi(r.WideName, r.Name, vek::NameBufferSize)) r.Name[0] = 0;
        AnsiToOem(r.Name, r.Name, vek::NameBufferSize);
      } else if (narrowLength < taken) {
        decodePackedName(stored, taken, stored + narrowLength + 1, taken - narrowLength - 1, r.WideName,
                         vek::NameBufferSize);
      }
      if (r.WideName[0] == 0) r.BlockFlags &= uint16_t(~FileFlagUnicodeName);
    }
    // Unpack versions below 20 turn the DOS directory attribute 0x10 into all three directory
    // bits.
    if (r.UnpackVersion < 20 && (r.Attributes & 0x10)) r.BlockFlags |= FileFlagDirectory;
    if (r.HostSystem >= 6) r.Attributes = r.isDirectoryEntry() ? 0x10 : 0x20;
    normalizeSeparators(r.Name, r.WideName);
  }

  if (r.BlockFlags & FileFlagSalt) h.getBytes(r.KeySalt, sizeof r.KeySalt);
  FromDosTime(r.ModificationTime, r.DosTime);
  r.ModificationTime.remainder = 0;
  r.CreationTime = TimeStamp{};
  r.AccessTime = TimeStamp{};
  r.ArchivingTime = TimeStamp{};
  if (r.BlockFlags & FileFlagExtTime) readExtendedTimes(h, r);
  if (h.overrun()) return false;

  nextBlockStart += r.TotalPackedSize;
  // With the old-comment flag the checksum covers only the bytes parsed so far; otherwise it
  // covers every byte read.
  const size_t covered = (r.BlockFlags & FileFlagOldComment) ? h.position() : h.valid();
  // Encrypted headers are judged as a whole after decryption (wrong password).
  const bool decrypted = headersEncrypted && blockStart >= uint64_t(markerOffset) + vek::EncryptedHeadersFrom;
  // A plaintext mismatch is only a warning and the record is kept; the suffix on a service name
  // also stops findServiceBlock from matching it by that name.
  if (!decrypted && headerCrc(h.data(), covered) != r.HeaderCrc) {
    if (isService) {
      const size_t n = std::strlen(r.Name);
      CopyString(r.Name + n, "- ???", vek::NameBufferSize - n);
    }
    brokenHeader = true;
    RecordExitCode(ExitWarning);
    MessageSink(LoadText(TextFileHeaderCorrupt), OemToAnsiShown(r.Name));
  }
  return true;
}

void ArchiveReader::skipToNextBlock() { Seek(int64_t(nextBlockStart), SeekBegin); }

// Leaves the file just after the found header so its data can be read next; an end block stops any
// search except one for the end block.
uint32_t ArchiveReader::findBlock(HeaderType type) {
  for (unsigned counter = 0;;) {
    const uint32_t size = readBlockHeader();
    if (size == 0) return 0;
    if (lastHeaderType == EndBlock && type != EndBlock) return 0;
    if (++counter % 128 == 0) UnpackStream::keepResponsive();
    if (lastHeaderType == type) return size;
    skipToNextBlock();
  }
}

// The name must match exactly, case included; the end block or an unreadable header ends the
// search.
uint32_t ArchiveReader::findServiceBlock(const char* wanted) {
  for (;;) {
    const uint32_t size = readBlockHeader();
    if (size == 0 || lastHeaderType == EndBlock) return 0;
    if (lastHeaderType == ServiceBlock && std::strcmp(serviceRecord.Name, wanted) == 0) return size;
    skipToNextBlock();
  }
}
