// Overwrites secrets (passwords, derived keys, hash states) with zeros in a way the
// optimiser cannot drop, even when the buffer is about to go out of scope.
#pragma once

#include <cstddef>

void SecureWipe(void* data, std::size_t size);

