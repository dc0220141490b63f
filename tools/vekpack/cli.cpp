// Command dispatch, help texts, and the one place where a PackError becomes a one-line
// message on stderr and an exit code.
#include <cstdio>

#include "vekpack/commands.h"
#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

// Printed to stderr with ExitFatal when no command is given, and to stdout with ExitSuccess when
// help is asked for.
const char kUsage[] =
    "usage: vekpack COMMAND [options] ...\n"
    "\n"
    "  create [options] ARCHIVE PATH...   write an archive (or an installer with --sfx)\n"
    "  list [--json] ARCHIVE              show the entries\n"
    "  test ARCHIVE                       decode and check every entry, write nothing\n"
    "  extract ARCHIVE [-o DIR] [--overwrite ask|all|skip]\n"
    "                                     extract into DIR (default: current folder)\n"
    "\n"
    "vekpack COMMAND --help shows the options of a command.\n";

}  // namespace

// Scans every word, so "-h" counts even where it stands as the value of another option.
bool wantsHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "-h" || a == "--help") return true;
  return false;
}

int runCommandLine(const std::vector<std::string>& args) {
  // args[0] is the program, so fewer than two words means no command.
  if (args.size() < 2 || args[1] == "-h" || args[1] == "--help" || args[1] == "help") {
    std::fputs(kUsage, args.size() < 2 ? stderr : stdout);
    return args.size() < 2 ? ExitFatal : ExitSuccess;
  }
  const std::string& command = args[1];
  // The command sees only the words after its own name.
  std::vector<std::string> rest(args.begin() + 2, args.end());
  try {
    // Each command also accepts a one-letter alias.
    if (command == "create" || command == "c") return createCommand(rest);
    if (command == "list" || command == "l") return listCommand(rest);
    if (command == "test" || command == "t") return testCommand(rest);
    if (command == "extract" || command == "x") return extractCommand(rest);
    throw PackError("Unknown command '" + command + "' (see vekpack --help)", ExitFatal);
  } catch (const PackError& e) {
    std::fprintf(stderr, "vekpack: %s\n", e.what());
    return e.exitCode();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vekpack: Not enough memory\n");
    return ExitMemory;
  }
}

}  // namespace vekpack
