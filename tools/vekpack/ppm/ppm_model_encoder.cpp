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
  PpmState* found = nullptr;
  uint32_t hi = 0;
  for (int i = 0; i < n; ++i, ++s) {
    if (symbolMask_[s->symbol] == maskGeneration_) continue;
    hi += s->freq;
    if (found != nullptr) continue;
    if (s->symbol == symbol) {
      found = s;
      rangeTo = hi;
      rangeFrom = hi - s->freq;
    } else {
      symbolMask_[s->symbol] = maskGeneration_;
    }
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
