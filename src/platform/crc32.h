// The standard reflected CRC-32 (polynomial 0xEDB88320), driven by a 256-entry table that
// is built at compile time, so it is ready before the first archive byte is read. There is
// no inversion inside: callers start from 0xFFFFFFFF and complement the final value.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t Crc32(uint32_t crc, const void* data, size_t length);

// The table itself, for code that wants to run the update inline.
extern const uint32_t kCrc32Table[256];
