// The packer's PPM encoders behind the compression seam: -mppm[:order[:megabytes]]
// codes every file with PPM; from LZ level 4 text-like stretches of every file are coded
// with PPM and the rest with LZ, in one stream for solid archives.
#pragma once

#include <memory>

#include "vekpack/compress.h"
#include "vekpack/ppm/ppm_stream_encoder.h"

namespace vekpack::ppm {

// Model settings for the options (-mppm values, else the defaults).
PpmParams paramsFor(const PackOptions& options);

// True for data that looks like text (scripts, documents, sources): almost only
// printable characters, white space and UTF-8 sequences, no zero bytes.
bool looksLikeText(const uint8_t* data, size_t size);

// The PPM choice of the compression seam: an encoder for -mppm, the choice between LZ
// and PPM for LZ levels that allow it, or null (plain LZ is used).
std::unique_ptr<Encoder> makePpmEncoder(const PackOptions& options);

}  // namespace vekpack::ppm
