// Zeroing through a volatile pointer: every store is an observable side effect, so a
// wipe right before a buffer dies is kept by the compiler.
#include "crypt/secure_wipe.h"

void SecureWipe(void* data, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size-- > 0) *p++ = 0;
}

