// How the module core's messages reach the packer's user: on the host through the console
// form of the ui (lines on stderr); the Windows build uses the ui form it links.
#pragma once

namespace vekpack {

// Quiet: only errors are shown (no per-file lines).
void setCoreMessagesQuiet(bool quiet);

}  // namespace vekpack
