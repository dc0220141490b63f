// Windows form: the win32 ui form decides how messages are shown; nothing to adjust.
#ifdef _WIN32

#include "vekpack/core_messages.h"

namespace vekpack {

void setCoreMessagesQuiet(bool) {}

}  // namespace vekpack

#endif  // _WIN32
