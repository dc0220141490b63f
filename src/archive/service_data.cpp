// The archive comment and the data of service blocks, unpacked through the
// reader's own stream into memory or into a file. Failures here never show a
// message: a bad header or data CRC records the CRC-error code, anything
// unsupported just yields no data.
#include <cstring>

#include "archive/archive_reader.h"
#include "extract/data_decoder.h"
#include "platform/charsets.h"
#include "platform/crc32.h"
#include "platform/errors.h"

bool ArchiveReader::readComment(GrowArray<uint8_t>& text) {
  if (!hasComment || !IsOpen()) return false;
  FilePositionGuard keep(*this);
  if (mainRecord.BlockFlags & MainFlagOldComment) {
    // Old-style comments are not read; only the header behind them is.
    Seek(int64_t(markerOffset) + vek::EncryptedHeadersFrom, SeekBegin);
    readBlockHeader();
    return false;
  }
  Seek(int64_t(markerOffset) + vek::MarkerSize + mainRecord.HeaderSize, SeekBegin);
  if (findServiceBlock("CMT") == 0 || !readServiceData(&text, nullptr)) return false;
  if (serviceRecord.Attributes & 0x01) {
    // UTF-16 little-endian text: into the ANSI code page, cut at the first zero.
    const size_t units = text.Count() / 2;
    GrowArray<wchar16> wide(units + 1);
    BytesToWide(text.Data(), wide.Data(), units);
    wide[units] = 0;
    const size_t capacity = 4 * units + 1;
    GrowArray<char> ansi(capacity);
    if (!WideToAnsi(wide.Data(), ansi.Data(), capacity)) ansi[0] = 0;
    const size_t n = std::strlen(ansi.Data());
    text.Resize(n);
    if (n != 0) std::memcpy(text.Data(), ansi.Data(), n);
  }
  return text.Count() > 0;
}

bool ArchiveReader::readServiceData(GrowArray<uint8_t>* data, DiskFile* outFile) {
  FileRecord& r = serviceRecord;
  if (computedHeaderCrc != r.HeaderCrc) {
    RecordExitCode(ExitCrc);
    return false;
  }
  if (r.PackMethod < '0' || r.PackMethod > '5' || r.UnpackVersion > MaxUnpackVersion) return false;
  if (r.PackedSize == 0 && !(r.BlockFlags & FileFlagSplitAfter)) return true;
  if (r.PackMethod != MethodStore && !DataDecoder::supports(r.UnpackVersion)) return false;

  UnpackStream& s = serviceStream;
  s.reset();
  if (outFile == nullptr && data != nullptr) {
    data->Resize(r.UnpackedSize);
    s.setMemoryTarget(data->Data(), r.UnpackedSize);
  } else if (outFile == nullptr) {
    s.checkOnly = true;  // nowhere to put the data: only check it
  }
  if (r.BlockFlags & FileFlagEncrypted) {
    if (settings->password[0] == 0) return false;
    s.setDecryption(r.UnpackVersion, settings->password, (r.BlockFlags & FileFlagSalt) ? r.KeySalt : nullptr,
                    r.UnpackVersion >= 36);
  }
  s.packedLeft = int64_t(r.PackedSize);
  s.reportProgress = false;
  s.attachFiles(this, outFile);
  s.continuesInNextVolume = (r.BlockFlags & FileFlagSplitAfter) != 0;
  s.serviceHeader = &r;
  // The data follows the header, whatever part of the header was read.
  Seek(int64_t(nextBlockStart - r.TotalPackedSize), SeekBegin);
  if (r.PackMethod == MethodStore) {
    copyStoredData(s, r.UnpackedSize);
  } else {
    DataDecoder decoder(&s);
    decoder.decode(r.UnpackVersion, false, r.UnpackedSize);
  }
  if (~s.unpackedCrc != r.DataCrc) {
    RecordExitCode(ExitCrc);
    if (data != nullptr) data->Clear();
    return false;
  }
  return true;
}
