// printf-style formatting into a fixed buffer, for every text the module builds. It knows
// only what the module's texts use (%s %c %d %i %u %x %X %%, '-' and '0' flags, width,
// precision, the l/ll/z sizes); any other directive is copied as it stands. Small on
// purpose: the C library's formatter would add tens of kilobytes to the module.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats into buf (size bytes, always NUL-terminated when size > 0; a longer result is
// cut to size - 1). Returns the length written.
size_t FormatString(char* buf, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
size_t FormatStringV(char* buf, size_t size, const char* format, va_list args);
