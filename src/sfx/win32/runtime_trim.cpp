// Keeps the C++ runtime's error-reporting baggage out of the module. The module is built
// without exceptions, so the runtime's terminate handler could only run on a library
// failure; the default one prints a demangled type name and drags a whole demangler
// (tens of kilobytes) into a small installer. Ending the process is all that is needed.
#include <windows.h>

namespace __gnu_cxx {
void __verbose_terminate_handler() { ExitProcess(2); }
}  // namespace __gnu_cxx
