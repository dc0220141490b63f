// `vekpack list`, `test` and `extract`. They go through the module's own reader and
// extractor (src/archive, src/extract) with the console form of the ui, so the host tool
// shows exactly what an installer would find in the same archive.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/archive_reader.h"
#include "extract/extract_options.h"
#include "extract/extractor.h"
#include "crypt/secure_wipe.h"
#include "platform/errors.h"
#include "vekpack/commands.h"
#include "vekpack/core_messages.h"
#include "vekpack/crypt/password_input.h"
#include "vekpack/host_fs.h"
#include "vekpack/name_encoding.h"
#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

// Options shared by list, test and extract; parseReadArgs accepts some of them only for one
// command, so each command fills just its own part.
struct ReadArgs {
  std::string archive;
  std::string folder;  // extract: destination
  int overwrite = OverwriteAsk;
  bool json = false;
  bool comment = false;
  bool quiet = false;
  std::string passwordFile;  // encrypted archives: first line of this file (else a prompt)
};

// The password file's first line (read as `create` reads it), into a fixed buffer; never
// shown anywhere.
void loadPassword(const std::string& file, char* out, size_t size) {
  // With no file given, the buffer is left as it is. The line is copied with its terminator only
  // when it fits (n < size), and the local copy is wiped before either error is thrown.
  if (file.empty()) return;
  std::string line = passwordFromFile(file);
  const size_t n = line.size();
  if (n != 0 && n < size) std::memcpy(out, line.c_str(), n + 1);
  SecureWipe(&line[0], n);
  if (n == 0) throw PackError("Empty password in " + file);
  if (n >= size) throw PackError("Password in " + file + " is too long");
}

// Walks the arguments once: options may come before or after the archive name, the first
// non-option is the archive, and a second one is an error.
ReadArgs parseReadArgs(const char* command, const std::vector<std::string>& args) {
  ReadArgs r;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the following argument as the option's value and moves past it, so it is not read
    // again as an argument; an option at the end without a value is an error.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw PackError(std::string(command) + ": option " + a + " needs a value");
      return args[++i];
    };
    // Command-specific options match only for their command; elsewhere they fall through to the
    // unknown-option error, such as --json given to test.
    if (a == "--json" && std::strcmp(command, "list") == 0) {
      r.json = true;
    } else if (a == "--comment" && std::strcmp(command, "list") == 0) {
      r.comment = true;
    } else if (a == "--password-file") {
      r.passwordFile = value();
    } else if (a == "-q") {
      r.quiet = true;
    } else if ((a == "-o" || a == "-C") && std::strcmp(command, "extract") == 0) {
      r.folder = value();
    } else if (a == "--overwrite" && std::strcmp(command, "extract") == 0) {
      std::string v = value();
      if (v == "ask") r.overwrite = OverwriteAsk;
      else if (v == "all") r.overwrite = OverwriteAll;
      else if (v == "skip") r.overwrite = OverwriteSkip;
      else throw PackError("extract: bad value '" + v + "' for --overwrite: expected ask, all or skip");
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is not treated as an option and becomes the archive name.
      throw PackError(std::string(command) + ": unknown option " + a + " (see vekpack " + command + " --help)");
    } else if (r.archive.empty()) {
      r.archive = a;
    } else {
      throw PackError(std::string(command) + ": unexpected argument " + a);
    }
  }
  if (r.archive.empty()) throw PackError(std::string(command) + ": no archive given (see vekpack " + command + " --help)");
  return r;
}

// The wide name is used only when the record has the Unicode flag and the wide name is not empty;
// each unit is widened to char16_t and converted to UTF-8. Otherwise the narrow name is read as
// code page 437.
std::string shownName(const FileRecord& r) {
  if (r.has(FileFlagUnicodeName) && r.WideName[0] != 0) {
    std::u16string w;
    for (const auto* p = r.WideName; *p; ++p) w.push_back(char16_t(*p));
    return utf16ToUtf8(w);
  }
  return cp437ToUtf8(r.Name);
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string timeText(const TimeStamp& t, bool full) {
  // Year 0 stands for no time: JSON gets an empty string and the table a dash.
  if (t.year == 0) return full ? "" : "-";
  char buf[48];
  // The full form adds the remainder as seven digits after the seconds; the table form stops at
  // the seconds and is 19 characters for four-digit years, which matches the Modified column.
  if (full)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.remainder);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
  return buf;
}

// Five fixed columns in the order D, R, H, S, A, with a dot where the bit is clear; attributes
// 0x21 give .R..A.
std::string attributeText(uint32_t a) {
  std::string s = ".....";
  if (a & 0x10) s[0] = 'D';
  if (a & 0x01) s[1] = 'R';
  if (a & 0x02) s[2] = 'H';
  if (a & 0x04) s[3] = 'S';
  if (a & 0x20) s[4] = 'A';
  return s;
}

// Folders come first, then method '0' as store; any other method shows its character and the
// unpack version, so '3' with version 29 gives m3/v29.
std::string methodText(const FileRecord& r) {
  if (r.isDirectoryEntry()) return "folder";
  if (r.PackMethod == '0') return "store";
  return "m" + std::string(1, char(r.PackMethod)) + "/v" + std::to_string(r.UnpackVersion);
}

void openChecked(ArchiveReader& reader, const std::string& name) {
  // Clears the recorded code first, so a failure reported below comes from this open alone; a
  // recorded code no worse than a warning still ends as ExitFatal.
  ResetExitCode();
  if (!reader.openAndCheck(name.c_str(), nullptr)) {
    int code = RecordedExitCode();
    throw PackError("Cannot read " + name + " as an archive", code > ExitWarning ? code : ExitFatal);
  }
}

}  // namespace

int listCommand(const std::vector<std::string>& args) {
  if (wantsHelp(args)) {
    std::printf(
        "usage: vekpack list [--json] [--comment] [--password-file FILE] ARCHIVE\n\n"
        "Shows every entry: size, packed size, ratio, modification time, attributes\n"
        "(D folder, R read-only, H hidden, S system, A archive), method, CRC and name.\n"
        "Flags after the name: * encrypted, + continues the solid stream.\n"
        "  --json     one JSON document for tools\n"
        "  --comment  print the archive comment (the installation script) instead\n");
    return ExitSuccess;
  }
  ReadArgs a = parseReadArgs("list", args);
  setCoreMessagesQuiet(a.quiet);
  ExtractOptions settings;
  // The password goes into the fixed buffer of the settings before the reader is built on them.
  loadPassword(a.passwordFile, settings.password, sizeof settings.password);
  ArchiveReader reader(&settings);
  openChecked(reader, a.archive);

  // With --comment, only the raw comment bytes are written to stdout, with no table or JSON; the
  // exit code is whatever reading recorded.
  if (a.comment) {
    GrowArray<uint8_t> text;
    if (reader.readComment(text)) std::fwrite(text.Data(), 1, text.Count(), stdout);
    return RecordedExitCode();
  }

  // first decides whether a JSON entry needs a leading comma; the totals count files and folders
  // apart but add the sizes of both.
  bool first = true;
  uint64_t totalSize = 0, totalPacked = 0, files = 0, folders = 0;
  if (a.json) {
    std::printf("{\"archive\": %s, \"markerOffset\": %" PRIu32 ", \"solid\": %s, \"encryptedHeaders\": %s, "
                "\"comment\": %s, \"entries\": [",
                jsonString(a.archive).c_str(), reader.markerOffset, reader.isSolid ? "true" : "false",
                reader.headersEncrypted ? "true" : "false", reader.hasComment ? "true" : "false");
  } else {
    std::printf("Archive %s%s%s%s%s\n", a.archive.c_str(),
                reader.markerOffset ? (" (installer, archive at offset " + std::to_string(reader.markerOffset) + ")").c_str() : "",
                reader.isSolid ? ", solid" : "", reader.headersEncrypted ? ", encrypted headers" : "",
                reader.hasComment ? ", with comment" : "");
    std::printf("%14s %14s %6s  %-19s %-5s %-9s %-8s  %s\n", "Size", "Packed", "Ratio", "Modified", "Attr", "Method",
                "CRC", "Name");
  }
  // A zero from readBlockHeader or the end block stops the walk; blocks other than file blocks are
  // only skipped.
  while (reader.readBlockHeader() != 0) {
    if (reader.lastHeaderType == EndBlock) break;
    if (reader.lastHeaderType == FileBlock) {
      const FileRecord& r = reader.fileRecord;
      std::string name = shownName(r);
      bool folder = r.isDirectoryEntry();
      (folder ? folders : files)++;
      totalSize += r.TotalUnpackedSize;
      totalPacked += r.TotalPackedSize;
      if (a.json) {
        std::printf("%s\n  {\"name\": %s, \"folder\": %s, \"size\": %" PRIu64 ", \"packed\": %" PRIu64
                    ", \"modified\": %s, \"created\": %s, \"accessed\": %s, \"attributes\": %" PRIu32
                    ", \"hostSystem\": %u, \"method\": %u, \"unpackVersion\": %u, \"crc\": %" PRIu32
                    ", \"encrypted\": %s, \"solid\": %s, \"unicodeName\": %s, \"flags\": %u}",
                    first ? "" : ",", jsonString(name).c_str(), folder ? "true" : "false", r.TotalUnpackedSize,
                    r.TotalPackedSize, jsonString(timeText(r.ModificationTime, true)).c_str(),
                    jsonString(timeText(r.CreationTime, true)).c_str(),
                    jsonString(timeText(r.AccessTime, true)).c_str(), r.Attributes, unsigned(r.HostSystem),
                    unsigned(r.PackMethod), unsigned(r.UnpackVersion), r.DataCrc,
                    r.has(FileFlagEncrypted) ? "true" : "false", r.has(FileFlagSolid) ? "true" : "false",
                    r.has(FileFlagUnicodeName) ? "true" : "false", unsigned(r.BlockFlags));
      } else {
        // The ratio stays blank for folders and empty files, so there is no division by zero;
        // packed 250 of 1000 shows 25.0%.
        char ratio[16] = "";
        if (!folder && r.TotalUnpackedSize > 0)
          std::snprintf(ratio, sizeof ratio, "%5.1f%%", double(r.TotalPackedSize) * 100.0 / double(r.TotalUnpackedSize));
        std::printf("%14" PRIu64 " %14" PRIu64 " %6s  %-19s %-5s %-9s %08" PRIx32 "  %s%s%s\n", r.TotalUnpackedSize,
                    r.TotalPackedSize, ratio, timeText(r.ModificationTime, false).c_str(),
                    attributeText(r.Attributes).c_str(), methodText(r).c_str(), r.DataCrc, name.c_str(),
                    r.has(FileFlagEncrypted) ? " *" : "", r.has(FileFlagSolid) ? " +" : "");
      }
      first = false;
    }
    reader.skipToNextBlock();
  }
  if (a.json) {
    std::printf("\n]}\n");
  } else {
    std::printf("%14" PRIu64 " %14" PRIu64 "  %" PRIu64 " files, %" PRIu64 " folders\n", totalSize, totalPacked,
                files, folders);
  }
  // Returns the recorded code, so warnings raised while reading headers still reach the caller
  // after the listing is printed.
  return RecordedExitCode();
}

namespace {

int runExtractor(const ReadArgs& a, char command) {
  setCoreMessagesQuiet(a.quiet);
  ResetExitCode();
  ExtractOptions options;
  // command is 'T' to test or 'X' to extract; the destination is used only for 'X'.
  options.command = command;
  options.archiveNames.Add(a.archive.c_str());
  options.overwriteMode = a.overwrite;
  loadPassword(a.passwordFile, options.password, sizeof options.password);
  // The destination folder is created first; its path joined with an empty name must fit
  // extractPath together with the terminator, so a size equal to the buffer is already too long.
  if (command == 'X' && !a.folder.empty()) {
    makeFolders(a.folder);
    std::string prefix = joinPath(a.folder, "");
    if (prefix.size() >= sizeof options.extractPath) throw PackError("extract: destination path too long");
    std::memcpy(options.extractPath, prefix.c_str(), prefix.size() + 1);
  }
  Extractor extractor;
  extractor.extractAll(options);
  // CRC errors take priority in the summary; the OK line appears only for ExitSuccess, and -q
  // suppresses both.
  int code = RecordedExitCode();
  if (!a.quiet) {
    if (extractor.crcErrors > 0)
      std::printf("%s: %d entries with errors\n", a.archive.c_str(), extractor.crcErrors);
    else if (code == ExitSuccess)
      std::printf("%s: %d entries %s, all OK\n", a.archive.c_str(), extractor.extractedCount,
                  command == 'T' ? "tested" : "extracted");
  }
  return code;
}

}  // namespace

int testCommand(const std::vector<std::string>& args) {
  if (wantsHelp(args)) {
    std::printf("usage: vekpack test [-q] [--password-file FILE] ARCHIVE\n\nDecodes every entry and checks its CRC; writes nothing.\n"
                "Encrypted archives: the password comes from the first line of FILE, else a prompt.\n");
    return ExitSuccess;
  }
  // -o and --overwrite are rejected here, because parseReadArgs accepts them only for extract.
  return runExtractor(parseReadArgs("test", args), 'T');
}

int extractCommand(const std::vector<std::string>& args) {
  if (wantsHelp(args)) {
    std::printf(
        "usage: vekpack extract [-q] ARCHIVE [-o DIR] [--overwrite ask|all|skip] [--password-file FILE]\n\n"
        "Extracts every entry below DIR (default: the current folder), exactly as the\n"
        "installer would. Names that try to leave DIR are kept inside it.\n");
    return ExitSuccess;
  }
  return runExtractor(parseReadArgs("extract", args), 'X');
}

}  // namespace vekpack
