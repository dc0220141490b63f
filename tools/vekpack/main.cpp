// vekpack: writes Vek archives and installers; lists, tests and extracts them through the
// module's own reader and extractor.
#include "vekpack/commands.h"
#include "vekpack/host_fs.h"

int main(int argc, char** argv) { return vekpack::runCommandLine(vekpack::utf8Arguments(argc, argv)); }
