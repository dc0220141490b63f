// Block starts and escape codes of PPM blocks (see ppm_stream_encoder.h).
#include "vekpack/ppm/ppm_stream_encoder.h"

namespace vekpack::ppm {

namespace {
// Flag byte of a block start: 0x80 marks a PPM block, 0x40 says a new escape byte follows, and
// 0x20 a restart whose order code fills the low five bits and whose memory byte follows.
constexpr uint8_t kFlagPpm = 0x80;
constexpr uint8_t kFlagEscape = 0x40;
constexpr uint8_t kFlagRestart = 0x20;
}  // namespace

int representableOrder(int order) {
  if (order < 2) return 2;
  if (order > kPpmMaxOrder) return kPpmMaxOrder;
  if (order <= 16) return order;
  // Above 16, orders round down to 16 + 3k: 17 and 18 give 16, and 20 gives 19.
  return order < 19 ? 16 : 16 + (order - 16) / 3 * 3;
}

int orderCode(int order) {
  order = representableOrder(order);
  // Codes run on without a gap: 16 gives 15, 19 gives 16 and 64 gives 31, the largest five-bit
  // value.
  return order <= 16 ? order - 1 : 15 + (order - 16) / 3;
}

bool PpmStreamEncoder::beginBlock(bool restart, const PpmParams& params, int escape) {
  uint8_t flags = kFlagPpm;
  if (restart) flags |= kFlagRestart | static_cast<uint8_t>(orderCode(params.order));
  bool newEscape = escape >= 0 && escape != escape_;
  if (newEscape) flags |= kFlagEscape;
  out_.push_back(flags);
  // Memory is clamped to 1..256 MB and sent as MB minus 1, so 256 still fits a byte.
  int megabytes = params.memoryMb < 1 ? 1 : params.memoryMb > 256 ? 256 : params.memoryMb;
  if (restart) out_.push_back(static_cast<uint8_t>(megabytes - 1));
  if (newEscape) {
    escape_ = escape;
    out_.push_back(static_cast<uint8_t>(escape));
  }
  model_.startRange();
  if (restart && !model_.start(representableOrder(params.order), static_cast<uint32_t>(megabytes) << 20))
    return false;
  return model_.hasModel();
}

void PpmStreamEncoder::literal(uint8_t b) {
  // A byte equal to the escape character goes out as escape plus Literal, so the decoder does not
  // read it as an escape code.
  if (b == escape_)
    control(PpmControl::Literal);
  else
    model_.encodeSymbol(b);
}

void PpmStreamEncoder::match(uint32_t length, uint32_t distance) {
  control(PpmControl::Match);
  // The distance minus 2 goes high byte first in three bytes, and the length minus 32 in one:
  // distance 258 and length 40 give 0, 1, 0, 8.
  uint32_t d = distance - kPpmMatchMinDistance;
  model_.encodeSymbol(static_cast<uint8_t>(d >> 16));
  model_.encodeSymbol(static_cast<uint8_t>(d >> 8));
  model_.encodeSymbol(static_cast<uint8_t>(d));
  model_.encodeSymbol(static_cast<uint8_t>(length - kPpmMatchMinLength));
}

void PpmStreamEncoder::repeatLast(uint32_t length) {
  control(PpmControl::RepeatLast);
  model_.encodeSymbol(static_cast<uint8_t>(length - kPpmRepeatMinLength));
}

void PpmStreamEncoder::filterRecord(const uint8_t* record, size_t size) {
  control(PpmControl::FilterRecord);
  for (size_t i = 0; i < size; ++i) model_.encodeSymbol(record[i]);
}

void PpmStreamEncoder::endBlock(PpmControl how) {
  control(how);
  model_.flush();
}

}  // namespace vekpack::ppm
