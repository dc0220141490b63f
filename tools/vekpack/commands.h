// The commands of vekpack. Each takes the words after the command name and returns the
// process exit code (the module's ExitCode values).
#pragma once

#include <string>
#include <vector>

namespace vekpack {

int runCommandLine(const std::vector<std::string>& args);  // args[0] is the program

int createCommand(const std::vector<std::string>& args);
int listCommand(const std::vector<std::string>& args);
int testCommand(const std::vector<std::string>& args);
int extractCommand(const std::vector<std::string>& args);

// True when args holds -h or --help.
bool wantsHelp(const std::vector<std::string>& args);

}  // namespace vekpack
