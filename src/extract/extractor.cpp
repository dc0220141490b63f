// The extraction walk and the per-file step. An output file is created as a
// "new" file: it is removed when it goes away unclosed, which happens on a CRC
// error, a cancel or a fatal error, so no partial file survives any of them.
#include "extract/extractor.h"

#include <cstring>
#include <new>

#include "archive/archive_reader.h"
#include "crypt/secure_wipe.h"
#include "extract/data_decoder.h"
#include "extract/name_match.h"
#include "extract/output_file.h"
#include "extract/safe_name.h"
#include "extract/service_blocks.h"
#include "extract/volume_switch.h"
#include "platform/charsets.h"
#include "platform/disk_file.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "ui/messages.h"
#include "ui/prompts.h"

namespace {

// An empty wide buffer is passed on as nullptr, so callees get either a real wide name or none at
// all, never an empty one.
const wchar16* wideOrNull(const wchar16* s) { return s[0] != 0 ? s : nullptr; }

// NameList keeps its own read position, so the walk starts with Rewind. It returns true at the
// first mask that matches in wild-subpath mode, and false for an empty list.
bool anyMaskMatches(NameList& masks, const char* name) {
  masks.Rewind();
  const char* mask;
  while (masks.Next(&mask))
    if (compareWithMask(mask, name, MatchWildSubpath)) return true;
  return false;
}

}  // namespace

// Exclusions are checked before inclusions, and only then are the file masks tried. Example: with
// masks {"docs\\*", "readme.txt"} and the name "readme.txt", the first mask fails on the folder
// test, so the result is 2 and exact is true.
unsigned selectEntry(ExtractOptions& options, const FileRecord& record, bool& exact) {
  exact = false;
  // A name that fills or overflows the name buffer, in either its ANSI or its wide form, is never
  // selected.
  if (std::strlen(record.Name) >= vek::NameBufferSize || WideLength(record.WideName) >= vek::NameBufferSize)
    return 0;
  const char* name = record.Name;
  if (anyMaskMatches(options.excludeMasks, name)) return 0;
  if (options.includeMasks.Count() != 0 && !anyMaskMatches(options.includeMasks, name)) return 0;
  // With no file masks, "*" stands in, so exact is only true for an entry literally named "*".
  if (options.fileMasks.Count() == 0) {
    if (!compareWithMask("*", name, MatchWildSubpath)) return 0;
    exact = std::strcmp(name, "*") == 0;
    return 1;
  }
  options.fileMasks.Rewind();
  const char* mask;
  // Masks are counted from 1 so that 0 stays free to mean "no mask selected it".
  for (unsigned number = 1; options.fileMasks.Next(&mask); number++) {
    if (compareWithMask(mask, name, MatchWildSubpath)) {
      exact = CompareNoCase(mask, name) == 0;
      return number;
    }
  }
  return 0;
}

// The nothrow allocation sends a failed allocation to FailMemory instead of throwing.
Extractor::Extractor() {
  decoder = new (std::nothrow) DataDecoder(&stream);
  if (decoder == nullptr) FailMemory();
}

Extractor::~Extractor() {
  delete decoder;
  SecureWipe(password, sizeof password);
}

// extractedCount is not reset here, so it adds up over every archive of the options. The run
// reports a warning only when no archive extracted anything.
void Extractor::extractAll(ExtractOptions& options) {
  passwordCancelled = false;
  stream.commandLetter = options.command;
  options.archiveNames.Rewind();
  const char* name;
  const wchar16* wide;
  while (options.archiveNames.Next(&name, &wide)) {
    CopyString(archiveName, name, sizeof archiveName);
    CopyWide(archiveWideName, WideOrEmpty(wide), vek::NameBufferSize);
    extractArchive(options);
  }
  // A cancelled password prompt is the user breaking off the run, not a run that
  // found nothing to extract: report it as a user break.
  if (passwordCancelled)
    RecordExitCode(ExitUserBreak);
  else if (extractedCount == 0)
    RecordExitCode(ExitWarning);
}

// A failed open records ExitOpen. A failed archive check only records a warning for names with the
// "vek" extension; other names pass over silently. The per-archive state is reset before the block
// walk starts.
void Extractor::extractArchive(ExtractOptions& options) {
  ArchiveReader reader(&options);
  if (!reader.OpenReported(archiveName, wideOrNull(archiveWideName))) {
    RecordExitCode(ExitOpen);
    return;
  }
  if (!reader.checkArchive(true)) {
    if (ExtensionIs(archiveName, "vek")) RecordExitCode(ExitWarning);
    return;
  }
  if (!reader.IsOpen()) return;
  // volumeLength is the total that readPacked reports progress against.
  stream.volumeLength = reader.Length();
  matchedMasks = 0;
  // A password in the options replaces the run's password. An empty one keeps whatever an earlier
  // prompt stored.
  if (options.password[0] != 0) CopyString(password, options.password, sizeof password);
  stream.continuesInNextVolume = false;
  previousExtracted = false;
  authenticityFound = false;
  allMatchesExact = true;
  // The loop has an empty body: each call reads the next header, and extractBlock's result decides
  // whether the walk goes on.
  while (extractBlock(options, reader, reader.readBlockHeader())) {
  }
}

// A header size of 0 ends the walk unless the last file piece continues in the next volume. After
// a successful switch, the type switch below handles whatever header the reader now holds. A new
// volume clears authenticityFound.
bool Extractor::extractBlock(ExtractOptions& options, ArchiveReader& reader, uint32_t headerSize) {
  if (headerSize == 0) {
    if (!stream.continuesInNextVolume) return false;
    if (!switchVolume(reader, nullptr, options.command, false)) {
      RecordExitCode(ExitWarning);
      return false;
    }
    authenticityFound = false;
  }
  // Authenticity blocks, sign blocks and "AV" service blocks set authenticityFound, which makes
  // extractFile end the walk at the next file entry.
  switch (reader.lastHeaderType) {
    case FileBlock:
      return extractFile(options, reader);
    case AuthBlock:
    case SignBlock:
      authenticityFound = true;
      break;
    case ServiceBlock:
      if (std::strcmp(reader.serviceRecord.Name, "AV") == 0) authenticityFound = true;
      // A service block is applied only to the entry just extracted, using the destination names
      // that entry was written under.
      if (previousExtracted) applyServiceBlock(options, reader, destName, wideOrNull(destWideName));
      break;
    case EndBlock:
      // An end block without the next-volume flag ends the walk. Otherwise the volume is switched
      // and the reader seeks back to blockStart. Returning true here avoids the skipToNextBlock
      // below.
      if (!(reader.endRecord.BlockFlags & EndFlagNextVolume)) return false;
      if (!switchVolume(reader, nullptr, options.command, false)) {
        RecordExitCode(ExitWarning);
        return false;
      }
      authenticityFound = false;
      reader.Seek(int64_t(reader.blockStart), SeekBegin);
      return true;
    default:
      break;
  }
  // Every other block type is passed over by its size.
  reader.skipToNextBlock();
  return true;
}

bool Extractor::extractFile(ExtractOptions& options, ArchiveReader& reader) {
  FileRecord& r = reader.fileRecord;
  previousExtracted = false;
  // Returning false from here on ends the walk of this archive. A file entry after an authenticity
  // block stops the walk.
  if (authenticityFound) return false;
  // Once every mask has selected an entry and every selection matched the name exactly, no later
  // entry can be wanted. Example: with masks {"a.txt", "b.txt"} both matched exactly, matchedMasks
  // is 2 and 2 <= 2, so the walk stops. With no masks, the count is 1.
  const unsigned maskCount = options.fileMasks.Count() != 0 ? unsigned(options.fileMasks.Count()) : 1;
  if (maskCount <= matchedMasks && allMatchesExact) return false;

  // Names: the archive's OEM name in ANSI, or the Unicode name when it gives
  // a usable ANSI name; both made safe below the destination.
  OemToAnsi(r.Name, r.Name, sizeof r.Name);
  char archived[kMaxPath];
  CopyString(archived, r.Name, sizeof archived);
  wchar16 archivedWide[kMaxPath];
  archivedWide[0] = 0;
  bool exact = false;
  // Selection uses the stored name after OEM conversion, not the sanitised copy in archived.
  bool selected = selectEntry(options, r, exact) != 0;
  // A single inexact match turns off the early stop above for the rest of this archive.
  if (selected && !exact) allMatchesExact = false;
  const bool useWide = r.has(FileFlagUnicodeName);
  // The Unicode name is sanitised and converted to ANSI. It replaces archived only when the
  // conversion succeeds and yields a valid name; otherwise the OEM-derived name stays.
  // makeSafeName below then sanitises whichever name won.
  if (useWide) {
    CopyWide(archivedWide, r.WideName, kMaxPath);
    makeSafeNameW(archivedWide);
    char converted[kMaxPath];
    if (WideToAnsi(archivedWide, converted, sizeof converted) && IsValidName(converted))
      CopyString(archived, converted, sizeof archived);
  }
  makeSafeName(archived);

  // Volume labels return before the mask count at the end, so they never count as selected.
  if (r.isVolumeLabel()) {
    reader.skipToNextBlock();
    return true;
  }
  // An entry with the version flag is only taken on an exact mask match.
  if (r.has(FileFlagVersion) && !exact) selected = false;
  r.normalizeAttributes();
  // continuesInNextVolume drives volume switching in readPacked and extractBlock. volumeMissing is
  // cleared so that a miss from an earlier entry does not end this walk.
  stream.continuesInNextVolume = r.has(FileFlagSplitAfter);
  stream.volumeMissing = false;
  // The packed data ends where the next block starts. Example: nextBlockStart 5000 with 1200
  // packed bytes seeks to 3800.
  reader.Seek(int64_t(reader.nextBlockStart - r.TotalPackedSize), SeekBegin);

  const bool testMode = options.command == 'T';
  // In a solid archive, an unselected entry must still be decoded so that the decoder state stays
  // right for the entries after it. Such an entry is neither written nor CRC-checked.
  bool skipSolid = !selected && reader.isSolid;
  bool testOnly = testMode;
  bool extract = false;
  if (selected || skipSolid) {
    // A false answer from FileNotice ends the walk.
    if (!FileNotice(archived, skipSolid)) return false;
    // The password is asked for only when none is stored yet. Cancelling the prompt marks
    // passwordCancelled, which extractAll reports as a user break.
    if (r.has(FileFlagEncrypted) && password[0] == 0 && !AskPassword(archived, password, sizeof password)) {
      MessageSink(LoadText(TextWrongPassword), archived);
      passwordCancelled = true;
      return false;
    }
    // The destination is extractPath followed by the sanitised name, cut to the buffer. Example:
    // "out\\" + "docs\\a.txt".
    CopyString(destName, options.extractPath, sizeof destName);
    const size_t pathLength = std::strlen(destName);
    CopyString(destName + pathLength, archived, sizeof destName - pathLength);
    destWideName[0] = 0;
    // The wide destination uses the wide extract path when it is set, and otherwise the ANSI path
    // converted to wide, followed by the sanitised wide name.
    if (useWide) {
      if (options.extractPathW[0] != 0)
        CopyWide(destWideName, options.extractPathW, kMaxPath);
      else if (!AnsiToWide(options.extractPath, destWideName, kMaxPath))
        destWideName[0] = 0;
      const size_t wideLength = WideLength(destWideName);
      CopyWide(destWideName + wideLength, archivedWide, kMaxPath - wideLength);
    }
    const wchar16* destWide = wideOrNull(destWideName);

    // A piece that continues from an earlier volume is never extracted as a file of its own, and
    // neither is a solid skip.
    extract = !skipSolid && !r.has(FileFlagSplitBefore);
    // Only unpack versions 29 and 36 or stored data can be extracted. Any other method gives a
    // warning.
    if (r.UnpackVersion != 29 && r.UnpackVersion != 36 && r.PackMethod != MethodStore) {
      MessageSink(LoadText(TextUnknownMethod), archived);
      extract = false;
      RecordExitCode(ExitWarning);
    }

    // Directory entries are counted, and created outside test mode, only when they are extracted.
    // They carry no data, so the reader moves straight to the next block.
    if (r.isDirectoryEntry()) {
      if (extract && !skipSolid) {
        extractedCount++;
        if (!testMode) extractFolder(options, reader);
      }
      reader.skipToNextBlock();
      return true;
    }

    DiskFile out;
    // When creating the file fails for a reason other than the user's answer, the failure is
    // reported. If the name is invalid, bad characters are replaced, folders are created, and
    // creation is retried once with the ANSI name only.
    if (extract && !testOnly) {
      bool userRejected = false;
      if (!createOutputFile(options, &out, destName, destWideName, options.overwriteMode, userRejected,
                            r.TotalUnpackedSize, r.DosTime)) {
        extract = false;
        if (!userRejected) {
          MessageSink(LoadText(TextCannotCreate), destName);
          RecordExitCode(ExitCreate);
          if (!IsValidName(destName)) {
            ReplaceBadChars(destName, true);
            CreateFolders(destName, nullptr, true);
            if (createOutputFile(options, &out, destName, nullptr, options.overwriteMode, userRejected,
                                 r.TotalUnpackedSize, r.DosTime))
              extract = true;
            else
              MessageSink(LoadText(TextCannotCreate), destName);
          }
        }
      }
    }
    // In a solid archive, an entry that will not be written is still decoded as a test-only pass
    // with no CRC check, which keeps the decoder state in step.
    if (!extract && reader.isSolid) skipSolid = testOnly = extract = true;

    if (extract) {
      if (!skipSolid) {
        if (!testOnly && out.IsDevice()) FailWrite(destName);
        extractedCount++;
      }
      // The CRC seeds are 0xFFFFFFFF; the result is complemented before it is compared with the
      // stored CRC. Decryption is keyed from the stored password and salt, and the new-key flag is
      // set from version 36 on.
      stream.packedReadInVolume = 0;
      stream.unpackedCrc = 0xFFFFFFFFu;
      stream.pieceCrc = 0xFFFFFFFFu;
      stream.setDecryption(r.has(FileFlagEncrypted) ? r.UnpackVersion : 0, password,
                           r.has(FileFlagSalt) ? r.KeySalt : nullptr, r.UnpackVersion >= 36);
      // Sizes above INT64_MAX are clamped so the signed packedLeft counter stays positive.
      stream.packedLeft = r.TotalPackedSize > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(r.TotalPackedSize);
      stream.attachFiles(&reader, &out);
      stream.checkOnly = testOnly;
      stream.skipCrc = skipSolid;
      const uint64_t packed = r.TotalPackedSize, unpacked = r.TotalUnpackedSize;
      // Space is reserved only when the file is being written, the header is sound, and the packed
      // size exceeds 1/2048 of the unpacked size. In addition, the output must be under
      // 100,000,000 bytes or the archive must be longer than the packed data. Example: unpacked
      // 1,048,576 bytes sets the bound at 512, so a packed size of 100 reserves nothing.
      if (!testOnly && !reader.brokenHeader && packed > unpacked / 2048 &&
          (unpacked < 100000000 || uint64_t(reader.Length()) > packed))
        out.Preallocate(int64_t(unpacked));
      out.deleteAllowed = true;
      // A piece that continues from an earlier volume is not decoded here.
      if (!r.has(FileFlagSplitBefore)) {
        if (r.PackMethod == MethodStore)
          copyStoredData(stream, unpacked);
        else
          decoder->decode(r.UnpackVersion, r.has(FileFlagSolid), unpacked);
      }
      if (reader.IsOpen()) reader.skipToNextBlock();
      bool broken = false;
      if (!skipSolid) {
        // The running CRC is complemented to give the final value.
        if (~stream.unpackedCrc != r.DataCrc) {
          MessageSink(LoadText(r.has(FileFlagEncrypted) ? TextCrcFailedEncrypted : TextCrcFailed), archived);
          broken = true;
          crcErrors++;
          RecordExitCode(ExitCrc);
        } else {
          testedCount++;
        }
      }
      // Only written outputs whose CRC matched are closed with their times and attributes. They
      // are marked previousExtracted so that the service blocks after them are applied.
      if (!testOnly && !broken) {
        out.SetCloseTimes(options.restoreModTime ? &r.ModificationTime : nullptr,
                          options.restoreCreationTime ? &r.CreationTime : nullptr,
                          options.restoreAccessTime ? &r.AccessTime : nullptr);
        out.Close();
        WriteAttributes(destName, destWide, r.Attributes);
        previousExtracted = true;
      }
    }
    // A broken or unfinished output is removed here, when `out` goes away unclosed.
  }

  // Every selected entry counts toward the mask total, whether or not it was extracted.
  if (selected) matchedMasks++;
  // A missing volume or a closed reader ends the walk.
  if (stream.volumeMissing || !reader.IsOpen()) return false;
  if (!extract) {
    // A non-solid entry that was not extracted is passed over by its packed size.
    if (!reader.isSolid)
      reader.skipToNextBlock();
    else if (!skipSolid)
      return false;
  }
  return true;
}

// If the folder cannot be made, the path is examined. A file in the way goes through the overwrite
// rules with no file object, which deletes it when allowed. Parent folders are then created and
// the folder is made again. A folder that already existed still gets its attributes.
bool Extractor::extractFolder(ExtractOptions& options, ArchiveReader& reader) {
  const FileRecord& r = reader.fileRecord;
  const wchar16* wide = wideOrNull(destWideName);
  FolderResult made = MakeDirectory(destName, wide, r.Attributes);
  bool existedAsFolder = false;
  if (made != FolderCreated) {
    uint32_t attributes = ReadAttributes(destName, wide);
    if (attributes != kInvalidAttributes && !IsFolderAttr(attributes)) {
      // A file stands where the folder goes: the overwrite rules decide.
      bool rejected = false;
      createOutputFile(options, nullptr, destName, destWideName, options.overwriteMode, rejected,
                       r.TotalUnpackedSize, r.DosTime);
      // A rename answer clears destWideName, so the wide name is read again here.
      wide = wideOrNull(destWideName);
      attributes = kInvalidAttributes;
    }
    // existedAsFolder is only true when a folder was already there. A file in the way forces it
    // false through the invalid attributes above.
    existedAsFolder = IsFolderAttr(attributes);
    CreateFolders(destName, wide, true);
    made = MakeDirectory(destName, wide, r.Attributes);
  }
  if (made == FolderCreated) {
    previousExtracted = true;
  } else if (existedAsFolder) {
    WriteAttributes(destName, wide, r.Attributes);
    previousExtracted = true;
  } else {
    MessageSink(LoadText(TextCannotCreateFolder), destName);
    RecordExitCode(ExitCreate);
  }
  // Times are set on folders that were just created and on folders that already existed.
  if (previousExtracted)
    SetFolderTimes(destName, options.restoreModTime ? &r.ModificationTime : nullptr,
                   options.restoreCreationTime ? &r.CreationTime : nullptr,
                   options.restoreAccessTime ? &r.AccessTime : nullptr);
  return previousExtracted;
}
