// PPM block start and symbol decoding. The model's state changes are shared with the
// packer's encoder (ppm_model.cpp); here a state is chosen from the decoded count, with
// one check per reference or count that damaged data could push out of range.
#include "unpack/ppm_decoder.h"

#include "platform/errors.h"

namespace {
// Block-start flag bits: 0x20 starts a fresh model whose memory byte and order follow, 0x40 says
// an escape-character byte follows, and the low five bits are the order code for ppmOrderFromCode.
constexpr int kFlagRestart = 0x20;
constexpr int kFlagEscape = 0x40;
constexpr int kOrderMask = 0x1F;
}  // namespace

// Bytes are read in stream order: flags, the memory byte (restart only), the escape byte (if
// flagged), then four range-coder bytes. A block without the restart flag continues the existing
// model, and it is refused before anything else is read when no model memory exists.
bool PpmDecoder::startBlock(BitReader& input, LzIo* io, int32_t& escapeChar) {
  input_ = &input;
  io_ = io;
  int flags = nextByte();
  int megabytes = 0;
  if (flags & kFlagRestart)
    megabytes = nextByte();
  else if (memorySize() == 0)
    return false;
  if (flags & kFlagEscape) escapeChar = nextByte();
  startRange(input, io);
  if (flags & kFlagRestart) {
    int order = ppmOrderFromCode(flags & kOrderMask);
    // Order code 0 maps to order 1, which is not decoded: the model memory is freed and the block
    // is refused.
    if (order == 1) {
      release();
      return false;
    }
    // A memory byte m reserves (m + 1) MiB: 0 gives 1 << 20 bytes, and 255 gives 256 MiB.
    if (!start(order, static_cast<uint32_t>(megabytes + 1) << 20)) FailMemory();
  }
  return hasModel();
}

void PpmDecoder::startRange(BitReader& input, LzIo* io) {
  input_ = &input;
  io_ = io;
  rangeLow_ = 0;
  rangeSize_ = 0xFFFFFFFFu;
  rangeCode_ = 0;
  for (int i = 0; i < 4; ++i) rangeCode_ = (rangeCode_ << 8) | nextByte();
}

bool PpmDecoder::decodeBinary() {
  PpmState* s = context_->oneState();
  if (matchedState_ == nullptr) return false;
  uint16_t& p = binaryProbability(s);
  rangeSize_ >>= kPpmBinTotalBits;
  // The total is a power of two, so the range is shifted instead of divided; a count below p
  // selects the single state, and any other count is the escape.
  if ((rangeCode_ - rangeLow_) / rangeSize_ < p)
    binaryHit(p, s);
  else
    binaryMiss(p, s);
  return true;
}

bool PpmDecoder::decodeFirst() {
  int n = context_->numStats;
  if (!insideModel(context_->stats, static_cast<uint32_t>(n) * sizeof(PpmState))) return false;
  PpmState* st = statesAt(context_->stats);
  rangeTotal = context_->totalFreq;
  uint32_t value;
  if (!count(rangeTotal, value) || value >= rangeTotal) return false;
  uint32_t hi = st[0].freq;
  if (value < hi) {
    firstHit(st);
    return true;
  }
  if (matchedState_ == nullptr) return false;
  // Cumulative search: with frequencies 10, 5, 3 and total 20, count 12 stops at k = 1 with range
  // [10, 15), while count 18 runs off the end and escapes with range [18, 20).
  for (int k = 1; k < n; ++k) {
    hi += st[k].freq;
    if (hi > value) {
      rangeFrom = hi - st[k].freq;
      rangeTo = hi;
      foundLater(&st[k]);
      return true;
    }
  }
  rangeFrom = hi;
  firstEscape();
  return true;
}

bool PpmDecoder::decodeMasked() {
  int n = context_->numStats;
  if (!insideModel(context_->stats, static_cast<uint32_t>(n) * sizeof(PpmState))) return false;
  int unmasked = n - maskedCount_;
  if (unmasked <= 0) return false;
  PpmSee* see = escapeEstimator(unmasked);
  uint32_t esc = see == &seeDummy_ ? 1 : see->mean();

  PpmState* candidates[256];
  const PpmState* s = statesAt(context_->stats);
  const uint8_t* const mask = symbolMask_;
  const uint8_t generation = maskGeneration_;
  uint32_t hi = 0;
  int found = 0;
  // Branch-free: in a big context the masked states come in no pattern.
  for (int i = 0; i < n; ++i, ++s) {
    // Every state is written to the next free slot, but the slot only advances when its symbol is
    // unmasked, so the unmasked states end up packed at the front; 0u - open is all ones or zero,
    // so it keeps or drops the frequency.
    uint32_t open = mask[s->symbol] != generation;
    candidates[found] = const_cast<PpmState*>(s);
    found += static_cast<int>(open);
    hi += s->freq & (0u - open);
  }
  rangeTotal = esc + hi;
  uint32_t value;
  if (!count(rangeTotal, value) || value >= rangeTotal) return false;
  if (value < hi) {
    uint32_t sum = 0;
    int k = 0;
    while ((sum += candidates[k]->freq) <= value) ++k;
    rangeTo = sum;
    rangeFrom = sum - candidates[k]->freq;
    see->update();
    foundAfterEscape(candidates[k]);
    return true;
  }
  rangeFrom = hi;
  rangeTo = rangeTotal;
  for (int k = 0; k < found; ++k) symbolMask_[candidates[k]->symbol] = maskGeneration_;
  see->estimateSum = static_cast<uint16_t>(see->estimateSum + rangeTotal);
  maskedCount_ = n;
  return true;
}

int PpmDecoder::decodeChar() {
  if (context_ == nullptr || !insideModel(refOf(context_), kPpmUnitSize)) return -1;
  if (!(context_->numStats != 1 ? decodeFirst() : decodeBinary())) return -1;
  applySubrange();
  // Each escape renormalises, moves to a shorter suffix and decodes again with masking, until a
  // state is matched.
  while (matchedState_ == nullptr) {
    normalise();
    if (!escapeToSuffix() || !decodeMasked()) return -1;
    applySubrange();
  }
  int symbol = finishSymbol();
  normalise();
  return symbol;
}
