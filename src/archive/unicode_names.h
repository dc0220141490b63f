// Decoders of the two Unicode name forms of file blocks: plain UTF-8, and the
// packed form that stores the UTF-16 name as operations against the narrow
// name. Both are pure functions that never read past the bytes they are given
// and never write past the output capacity; malformed input ends a name early.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base.h"

// narrow/narrowLength: the narrow name bytes the run operation copies from
// (only positions below narrowLength are read; others count as 0).
// encoded/encodedLength: the packed bytes after the narrow name's zero.
// Writes at most capacity units including the terminating zero; returns the
// number of units written before it.
size_t decodePackedName(const uint8_t* narrow, size_t narrowLength, const uint8_t* encoded,
                        size_t encodedLength, wchar16* output, size_t capacity);

// Decodes length bytes (a zero byte ends earlier) into at most capacity - 1
// units plus the terminator. Returns output.
wchar16* decodeUtf8Name(const uint8_t* bytes, size_t length, wchar16* output, size_t capacity);
