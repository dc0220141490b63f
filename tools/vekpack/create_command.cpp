// `vekpack create`: options, the source walk, the writer, and the summary.
#include <cstdio>

#include "vekpack/archive_writer.h"
#include "vekpack/commands.h"
#include "vekpack/option_table.h"
#include "vekpack/pack_error.h"
#include "vekpack/source_tree.h"

namespace vekpack {

// Help is checked before option parsing, so --help works even alongside options that would not
// parse.
int createCommand(const std::vector<std::string>& args) {
  if (wantsHelp(args)) {
    std::printf(
        "usage: vekpack create [options] ARCHIVE PATH...\n"
        "\n"
        "Writes a Vek archive of the given files and folders. A folder contributes its\n"
        "contents (names relative to it, recursively); a file is stored under its own name.\n"
        "With --sfx the module comes first and the result is an installer.\n"
        "\n"
        "options:\n%s",
        createOptionsHelp().c_str());
    return ExitSuccess;
  }
  PackOptions options;
  size_t next = 0;
  // Afterwards next indexes the first word that is not an option, which is taken as the archive
  // name.
  parseCreateOptions(args, next, options);
  if (next >= args.size()) throw PackError("create: no archive name given (see vekpack create --help)");
  std::string archive = args[next++];
  // Every word after the archive name is a source path.
  std::vector<std::string> paths(args.begin() + long(next), args.end());
  if (paths.empty()) throw PackError("create: nothing to add (see vekpack create --help)");

  SourceList sources = collectSources(paths);
  WriteSummary summary = writeArchive(archive, sources.entries, options);
  // The walk's warnings are placed before the writer's, so they print in the order the work
  // happened.
  summary.warnings.insert(summary.warnings.begin(), sources.warnings.begin(), sources.warnings.end());
  for (const std::string& w : summary.warnings) std::fprintf(stderr, "vekpack: warning: %s\n", w.c_str());
  if (!options.quiet) {
    std::printf("%s: %llu files, %llu folders, %llu bytes packed to %llu (archive %llu bytes",
                archive.c_str(), (unsigned long long)summary.files, (unsigned long long)summary.folders,
                (unsigned long long)summary.unpackedBytes, (unsigned long long)summary.packedBytes,
                (unsigned long long)summary.archiveSize);
    // The marker offset is shown only when a module makes the result an installer.
    if (!options.moduleFile.empty())
      std::printf(", marker at offset %llu", (unsigned long long)summary.markerOffset);
    std::printf(")\n");
  }
  // Any warning gives ExitWarning, even though the archive was written.
  return summary.warnings.empty() ? ExitSuccess : ExitWarning;
}

}  // namespace vekpack
