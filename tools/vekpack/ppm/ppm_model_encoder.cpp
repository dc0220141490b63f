// Symbol coding for the packer: the same model steps as the module's decoder, with the
// state picked by its symbol instead of by a decoded count.
#include "vekpack/ppm/ppm_model_encoder.h"

void PpmModelEncoder::encodeBinary(int symbol) {
  PpmState* s = context_->oneState();
  uint16_t& p = binaryProbability(s);
  if (s->symbol == symbol)
    binaryHit(p, s);
  else
    binaryMiss(p, s);
}

void PpmModelEncoder::encodeFirst(int symbol) {
  PpmState* st = statesAt(context_->stats);
  int n = context_->numStats;
  rangeTotal = context_->totalFreq;
  if (st[0].symbol == symbol) {
    firstHit(st);
    return;
  }
  uint32_t lo = st[0].freq;
  for (int k = 1; k < n; ++k) {
    if (st[k].symbol == symbol) {
      rangeFrom = lo;
      rangeTo = lo + st[k].freq;
      foundLater(&st[k]);
      return;
    }
    lo += st[k].freq;
  }
  rangeFrom = lo;
  firstEscape();
}

void PpmModelEncoder::encodeMasked(int symbol) {
  int n = context_->numStats;
  PpmSee* see = escapeEstimator(n - maskedCount_);
  uint32_t esc = see == &seeDummy_ ? 1 : see->mean();
  PpmState* s = statesAt(context_->stats);
  PpmState* const end = s + n;
  PpmState* found = nullptr;
  uint8_t* const mask = symbolMask_;
  const uint8_t generation = maskGeneration_;
  uint32_t hi = 0;
  // Passed-over states are masked at once; the ones after the symbol only count. The
  // sums are branch-free: in a big context the masked states come in no pattern.
  for (; s != end; ++s) {
    uint32_t open = mask[s->symbol] != generation;
    hi += s->freq & (0u - open);
    if (s->symbol == symbol && open) {
      found = s;
      break;
    }
    mask[s->symbol] = generation;
  }
  if (found != nullptr) {
    rangeTo = hi;
    rangeFrom = hi - found->freq;
    for (++s; s != end; ++s) hi += s->freq & (0u - uint32_t{mask[s->symbol] != generation});
  }
  rangeTotal = esc + hi;
  if (found != nullptr) {
    see->update();
    foundAfterEscape(found);
    return;
  }
  rangeFrom = hi;
  rangeTo = rangeTotal;
  see->estimateSum = static_cast<uint16_t>(see->estimateSum + rangeTotal);
  maskedCount_ = n;
}

void PpmModelEncoder::code(int symbol) {
  if (context_->numStats != 1) {
    encodeFirst(symbol);
    encode(rangeTotal);
  } else {
    encodeBinary(symbol);
    encodeBin();
  }
  while (matchedState_ == nullptr) {
    normalise();
    if (!escapeToSuffix()) {
      flush();
      return;
    }
    encodeMasked(symbol);
    encode(rangeTotal);
  }
  finishSymbol();
  normalise();
}
