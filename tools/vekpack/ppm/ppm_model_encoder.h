// The encoding direction of the shared PPM model: codes known symbols with the model of
// src/unpack (so packer and module adapt identically) and a carry-less range encoder that
// mirrors the module's range decoder byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "unpack/ppm_model.h"

class PpmModelEncoder : public PpmModel {
 public:
  // Coded bytes are appended to `out`.
  explicit PpmModelEncoder(std::vector<uint8_t>& out) : out_(out) {}

  // Starts the range encoder afresh (every block start).
  void startRange() {
    rangeLow_ = 0;
    rangeSize_ = 0xFFFFFFFFu;
  }
  void encodeSymbol(uint8_t symbol) { code(symbol); }
  // Codes a pseudo-symbol that matches nothing (an escape out of every context, the end
  // marker of a bare model stream), then flushes.
  void encodeEndMarker() { code(kNoSymbol); }
  // Writes the four bytes that pin down the final range.
  void flush() {
    for (int i = 0; i < 4; ++i) {
      out_.push_back(static_cast<uint8_t>(rangeLow_ >> 24));
      rangeLow_ <<= 8;
    }
  }
  // False once a sub-range collapsed to nothing (then the output cannot be decoded).
  bool ok() const { return ok_; }

 private:
  static constexpr int kNoSymbol = 256;
  void code(int symbol);
  void encodeBinary(int symbol);
  void encodeFirst(int symbol);
  void encodeMasked(int symbol);
  void encode(uint32_t total) {
    rangeSize_ /= total;
    if (rangeSize_ == 0) ok_ = false;
    rangeLow_ += rangeFrom * rangeSize_;
    rangeSize_ *= rangeTo - rangeFrom;
  }
  void encodeBin() {
    rangeSize_ >>= kPpmBinTotalBits;
    rangeLow_ += rangeFrom * rangeSize_;
    rangeSize_ *= rangeTo - rangeFrom;
  }
  void normalise() {
    for (;;) {
      if ((rangeLow_ ^ (rangeLow_ + rangeSize_)) >= (1u << 24)) {
        if (rangeSize_ >= (1u << 15)) return;
        rangeSize_ = (0u - rangeLow_) & 0x7FFF;
      }
      out_.push_back(static_cast<uint8_t>(rangeLow_ >> 24));
      rangeSize_ <<= 8;
      rangeLow_ <<= 8;
    }
  }

  std::vector<uint8_t>& out_;
  uint32_t rangeLow_ = 0, rangeSize_ = 0xFFFFFFFFu;
  bool ok_ = true;
};
