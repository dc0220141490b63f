// The PPM side of the LZ decoder: reads a PPM block start (flags, model memory, escape
// character, order) and decodes byte values with the shared model and a carry-less range
// decoder fed byte by byte from the LZ decoder's bit input. Every reference the model
// follows is checked to lie inside its memory above the text area, and a decoded count is
// checked against its total, so damaged data end with -1 instead of wandering off.
#pragma once

#include <cstdint>

#include "unpack/bit_reader.h"
#include "unpack/ppm_model.h"

class LzIo;

class PpmDecoder : public PpmModel {
 public:
  // Reads a block start from `input` (its first byte is the flags byte). Sets
  // `escapeChar` when the block brings one. False when the block cannot be decoded
  // (no model to continue, or order 1, which also frees the model memory). A model
  // memory that cannot be allocated ends the run with the memory error.
  bool startBlock(BitReader& input, LzIo* io, int32_t& escapeChar);

  // Starts the range decoder on the next four bytes of `input`.
  void startRange(BitReader& input, LzIo* io);

  // The next byte value, or -1 when the data are damaged (or, after a stream that ends
  // with an escape from the root context, at its end).
  int decodeChar();

 private:
  uint8_t nextByte() { return input_->fetchByte(io_); }
  // Count of the next symbol against `total`; false if the range has collapsed.
  bool count(uint32_t total, uint32_t& value) {
    rangeSize_ /= total;
    if (rangeSize_ == 0) return false;
    value = (rangeCode_ - rangeLow_) / rangeSize_;
    return true;
  }
  void applySubrange() {
    rangeLow_ += rangeSize_ * rangeFrom;
    rangeSize_ *= rangeTo - rangeFrom;
  }
  void normalise() {
    for (;;) {
      if ((rangeLow_ ^ (rangeLow_ + rangeSize_)) >= (1u << 24)) {
        if (rangeSize_ >= (1u << 15)) return;
        rangeSize_ = (0u - rangeLow_) & 0x7FFF;
      }
      rangeCode_ = (rangeCode_ << 8) | nextByte();
      rangeSize_ <<= 8;
      rangeLow_ <<= 8;
    }
  }
  bool decodeBinary();
  bool decodeFirst();
  bool decodeMasked();

  BitReader* input_ = nullptr;
  LzIo* io_ = nullptr;
  uint32_t rangeLow_ = 0, rangeCode_ = 0, rangeSize_ = 0;
};
