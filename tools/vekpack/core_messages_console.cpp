// Console form (host build): the core's lines go to stderr through the console ui.
#ifndef _WIN32

#include "ui/console/console_ui.h"
#include "vekpack/core_messages.h"

namespace vekpack {

void setCoreMessagesQuiet(bool quiet) { SetConsoleQuiet(quiet); }

}  // namespace vekpack

#endif  // !_WIN32
