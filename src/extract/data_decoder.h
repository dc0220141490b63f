// The seam between extraction and the compressed-data decoder: one object per
// run (or per service block) that decodes entries of unpack versions 29 and 36
// from an UnpackStream. Extraction only ever talks to this class, so the
// decoder behind it can change without touching the extraction code.
#pragma once

#include <cstdint>

class UnpackStream;
class LzDecoder;

class DataDecoder {
 public:
  explicit DataDecoder(UnpackStream* stream);  // allocates the window
  ~DataDecoder();
  DataDecoder(const DataDecoder&) = delete;
  DataDecoder& operator=(const DataDecoder&) = delete;

  // True for the versions a decoder exists for in this build.
  static bool supports(int version);
  // Decodes one entry of expectedSize bytes; solid continues the previous state.
  // Damaged data never ends the run: decoding stops and the CRC check reports it.
  void decode(int version, bool solid, uint64_t expectedSize);

 private:
  LzDecoder* lz = nullptr;
  UnpackStream* stream;
};
