// Keeps the C++ runtime's error-reporting baggage out of the module. The module is built
// without exceptions, so the runtime's terminate handler could only run on a library
// failure; the default one prints a demangled type name and drags a whole demangler
// (tens of kilobytes) into a small installer. Ending the process is all that is needed.
//
// The allocation operators and the containers' size checks go the same way: the runtime's
// throw, and so bring in the whole exception machinery (unwinder, type info, threads
// library). Here they use the platform's allocator: a failed plain new or an impossible
// container size ends the run with the memory error like every other failed allocation,
// and the nothrow forms keep returning null for their callers to report.
#include <windows.h>

#include <cstdlib>
#include <new>

#include "platform/errors.h"

namespace __gnu_cxx {
void __verbose_terminate_handler() { ExitProcess(2); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc() { FailMemory(); }
void __throw_bad_array_new_length() { FailMemory(); }
void __throw_length_error(const char*) { FailMemory(); }
}  // namespace std

void* operator new(size_t size) { return AllocOrFail(size != 0 ? size : 1); }
void* operator new[](size_t size) { return AllocOrFail(size != 0 ? size : 1); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size != 0 ? size : 1); }
void operator delete(void* block) noexcept { FreeMemory(block); }
void operator delete[](void* block) noexcept { FreeMemory(block); }
void operator delete(void* block, size_t) noexcept { FreeMemory(block); }
void operator delete[](void* block, size_t) noexcept { FreeMemory(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { FreeMemory(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { FreeMemory(block); }
