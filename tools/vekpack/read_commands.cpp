// `vekpack list`, `test` and `extract`: the module's own reader and extractor.
#include "vekpack/commands.h"
#include "vekpack/pack_error.h"

namespace vekpack {

int listCommand(const std::vector<std::string>&) { throw PackError("list: not available yet"); }
int testCommand(const std::vector<std::string>&) { throw PackError("test: not available yet"); }
int extractCommand(const std::vector<std::string>&) { throw PackError("extract: not available yet"); }

}  // namespace vekpack
