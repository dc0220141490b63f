// The options of `vekpack create`: one table, one line per option, with a marked place
// for each encoder area (lz, filters, ppm, crypt) to add its own.
#pragma once

#include <string>
#include <vector>

#include "vekpack/options.h"

namespace vekpack {

struct OptionSpec {
  const char* name;       // "--solid"; for attached values the prefix, e.g. "-m" in "-m3"
  const char* valueName;  // placeholder shown in help; nullptr for a plain switch
  const char* help;
  bool attached;          // value follows the name directly (-m3) instead of as the next word
  // Applies the option; throws PackError with a clear message for a bad value.
  void (*apply)(PackOptions& options, const std::string& value);
};

const std::vector<OptionSpec>& createOptions();

// Parses create's options from args (starting at `next`, which moves past them; a word not
// starting with '-' or "--" ends them). Throws PackError for unknown options.
void parseCreateOptions(const std::vector<std::string>& args, size_t& next, PackOptions& options);

std::string createOptionsHelp();

}  // namespace vekpack
