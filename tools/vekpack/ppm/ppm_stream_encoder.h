// PPM blocks of a packed stream: the block start the module's PpmDecoder reads (flags,
// model memory, escape character, order), byte values coded with the shared model, and
// the escape codes of the stream (new block header, end of data, filter record, match,
// repeat of the last byte, literal escape character).
#pragma once

#include <cstdint>
#include <vector>

#include "vekpack/ppm/ppm_model_encoder.h"

namespace vekpack::ppm {

// Model parameters a block start can carry.
struct PpmParams {
  int order = 6;       // 2..64; above 16 only 19, 22, ..., 64 can be written
  int memoryMb = 16;   // 1..256
};

// The order a block start can express for `order` (rounded down to 16 + 3k above 16,
// clamped to 2..64), and its 5-bit code.
int representableOrder(int order);
int orderCode(int order);

// Escape codes after the escape character.
enum class PpmControl : uint8_t {
  NewBlock = 0,
  Literal = 1,
  EndOfData = 2,
  FilterRecord = 3,
  Match = 4,
  RepeatLast = 5,
};

constexpr uint32_t kPpmMatchMinLength = 32;
constexpr uint32_t kPpmMatchMaxLength = 255 + 32;
constexpr uint32_t kPpmMatchMinDistance = 2;
constexpr uint32_t kPpmMatchMaxDistance = 0xFFFFFF + 2;
constexpr uint32_t kPpmRepeatMinLength = 4;
constexpr uint32_t kPpmRepeatMaxLength = 255 + 4;

class PpmStreamEncoder {
 public:
  // Coded bytes are appended to `out` (which must outlive the encoder).
  explicit PpmStreamEncoder(std::vector<uint8_t>& out) : model_(out), out_(out) {}

  // Writes a block start. `restart` starts a fresh model with `params` (always needed
  // for the first block); otherwise the model continues. `escape` (0..255) is written
  // when it differs from the escape character in force. False when the model memory
  // could not be allocated.
  bool beginBlock(bool restart, const PpmParams& params, int escape);
  // Escape character in force; 2 at the start of a non-solid file.
  int escape() const { return escape_; }
  void resetEscape() { escape_ = 2; }
  bool hasModel() const { return model_.hasModel(); }

  void literal(uint8_t b);
  void match(uint32_t length, uint32_t distance);  // lengths 32..287, distances 2..
  void repeatLast(uint32_t length);                // lengths 4..259, distance 1
  // A filter record as its bytes would follow code 257 in an LZ block.
  void filterRecord(const uint8_t* record, size_t size);
  // Ends the block with "new block header follows" or "end of data", then flushes the
  // range coder so the next header starts on its own byte.
  void endBlock(PpmControl how);
  // False if the range coder failed somewhere (the caller must not use the output).
  bool ok() const { return model_.ok(); }
  const PpmModel& model() const { return model_; }

 private:
  void control(PpmControl code) {
    model_.encodeSymbol(static_cast<uint8_t>(escape_));
    model_.encodeSymbol(static_cast<uint8_t>(code));
  }

  PpmModelEncoder model_;
  std::vector<uint8_t>& out_;
  int escape_ = 2;
};

}  // namespace vekpack::ppm
