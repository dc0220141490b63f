// Huffman code lengths from symbol frequencies, limited to the format's 15 bits, and the
// canonical codes the module's decoder assigns to them (by length, then by symbol).
#pragma once

#include <cstdint>

namespace vekpack::lz {

// lengths[i] for each of the n symbols; unused symbols get 0, a lone symbol gets 1.
// Deterministic: ties are broken by symbol number.
void BuildCodeLengths(const uint32_t* freq, uint32_t n, uint32_t maxLength, uint8_t* lengths);

// Canonical codes for the lengths (codes[i] meaningful where lengths[i] != 0).
void BuildCanonicalCodes(const uint8_t* lengths, uint32_t n, uint16_t* codes);

}  // namespace vekpack::lz
