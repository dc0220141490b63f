// Model start and restart, frequency updates, rescaling, successor creation and the
// update after each symbol. Contexts and states are addressed by 32-bit offsets into the
// allocator's memory; the steps and their order decide when memory runs out and must not
// change, or encoder and decoder drift apart.
#include "unpack/ppm_model.h"

#include <cstring>
#include <utility>


namespace {
constexpr int kBinaryMaxFreq = 128;

void swapStates(PpmState* a, PpmState* b) {
  PpmState t = *a;
  *a = *b;
  *b = t;
}

// The first state of `c` (at least two states) whose symbol is `symbol`, or null.
PpmState* findState(PpmState* states, int count, uint8_t symbol) {
  for (int i = 0; i < count; ++i)
    if (states[i].symbol == symbol) return &states[i];
  return nullptr;
}
}  // namespace

bool PpmModel::start(int order, uint32_t memoryBytes) {
  context_ = nullptr;
  if (!allocator_.reserve(memoryBytes)) return false;
  modelOrder_ = order;
  maskGeneration_ = 1;
  restart();
  restarts_ = 0;
  return true;
}

void PpmModel::clearMask() { std::memset(symbolMask_, 0, sizeof symbolMask_); }

void PpmModel::restart() {
  ++restarts_;
  clearMask();
  allocator_.reset();
  // Negative start of the binary run: order 6 gives -7 and order 64 gives -13; while the run stays
  // negative, the binary probability uses the upper 32 columns.
  binaryRunInit_ = -(modelOrder_ < 12 ? modelOrder_ : 12) - 1;

  PpmContext* root = contextAt(allocator_.allocContext());
  root->suffix = 0;
  orderDrop_ = modelOrder_;
  root->numStats = 256;
  // 256 states of frequency 1, plus 1 for the escape; 128 units of 12 bytes hold exactly 256
  // six-byte states.
  root->totalFreq = 257;
  root->stats = allocator_.allocUnits(kPpmMaxUnits);
  PpmState* states = statesAt(root->stats);
  for (int i = 0; i < 256; ++i) states[i] = PpmState{static_cast<uint8_t>(i), 1, 0};
  context_ = longestContext_ = root;
  matchedState_ = states;
  binaryRun_ = binaryRunInit_;
  lastHit_ = 0;

  for (int i = 0; i < 128; ++i)
    for (int k = 0; k < 8; ++k)
      for (int m = 0; m < 64; m += 8)
        binaryProbs_[i][k + m] = static_cast<uint16_t>(kPpmBinTotal - kPpmBinaryEscapeInit[k] / (i + 2));
  // Row i starts with a sum of (5i + 10) * 8 at shift 3, so its first mean is 5i + 10; row 0 gives
  // 80 >> 3 = 10.
  for (int i = 0; i < 25; ++i)
    for (PpmSee& see : see_[i]) see = PpmSee{static_cast<uint16_t>((5 * i + 10) * 8), 3, 4};
  // Shift 7 keeps update() from ever changing the dummy estimator used for 256-state contexts.
  seeDummy_.estimateShift = 7;
}

uint16_t& PpmModel::binaryProbability(PpmState* s) {
  highSymbolFlag_ = kPpmIndex.highSymbol[matchedState_->symbol];
  const PpmContext* suffix = contextAt(context_->suffix);
  // Column bits: lastHit_ gives 1, the suffix size gives 0 to 6, the previous symbol 8, this
  // symbol 16 and a negative run 32, so the largest column is 63 of the 64.
  int column = lastHit_ + kPpmIndex.statCountToBin[suffix->numStats - 1] + highSymbolFlag_ +
               2 * kPpmIndex.highSymbol[s->symbol] + (binaryRun_ < 0 ? 32 : 0);
  return binaryProbs_[s->freq - 1][column];
}

void PpmModel::binaryHit(uint16_t& p, PpmState* s) {
  matchedState_ = s;
  if (s->freq < kBinaryMaxFreq) ++s->freq;
  rangeFrom = 0;
  rangeTo = p;
  rangeTotal = kPpmBinTotal;
  // Adaptive step: p = 8192 gives (8192 + 32) >> 7 = 64, so a hit raises p to 8256 and a miss
  // lowers it to 8128.
  p = static_cast<uint16_t>(p + kPpmInterval - ((p + 32) >> kPpmPeriodBits));
  lastHit_ = 1;
  ++binaryRun_;
}

void PpmModel::binaryMiss(uint16_t& p, PpmState* s) {
  rangeFrom = p;
  rangeTo = rangeTotal = kPpmBinTotal;
  p = static_cast<uint16_t>(p - ((p + 32) >> kPpmPeriodBits));
  // p is below 2^14, so p >> 10 picks one of the 16 escape-expansion entries, used later when a
  // binary context gains a second state.
  newEscapeCount_ = kPpmEscapeExpansion[p >> 10];
  maskedCount_ = 1;
  symbolMask_[s->symbol] = maskGeneration_;
  lastHit_ = 0;
  matchedState_ = nullptr;
}

// The first state of a many-state context was the symbol; rangeTotal holds the total.
void PpmModel::firstHit(PpmState* s) {
  uint32_t hi = s->freq;
  rangeFrom = 0;
  rangeTo = hi;
  // lastHit_ is 1 when the first state held over half the total, e.g. 10 of 18.
  lastHit_ = 2 * hi > rangeTotal ? 1 : 0;
  binaryRun_ += lastHit_;
  matchedState_ = s;
  s->freq = static_cast<uint8_t>(hi + 4);
  context_->totalFreq = static_cast<uint16_t>(rangeTotal + 4);
  if (hi + 4 > kPpmMaxFreq) rescale();
}

// A later state of a many-state context; rangeFrom/rangeTo are set by the caller.
void PpmModel::foundLater(PpmState* s) {
  lastHit_ = 0;
  s->freq = static_cast<uint8_t>(s->freq + 4);
  context_->totalFreq = static_cast<uint16_t>(context_->totalFreq + 4);
  matchedState_ = s;
  // Moving the grown state one place forward keeps the states roughly in falling order; the
  // frequency cap is checked only after such a swap.
  if (s[0].freq > s[-1].freq) {
    swapStates(&s[0], &s[-1]);
    matchedState_ = &s[-1];
    if (s[-1].freq > kPpmMaxFreq) rescale();
  }
}

// None of the states of a many-state context; rangeFrom is set by the caller.
void PpmModel::firstEscape() {
  lastHit_ = 0;
  highSymbolFlag_ = kPpmIndex.highSymbol[matchedState_->symbol];
  rangeTo = rangeTotal;
  int n = context_->numStats;
  maskedCount_ = n;
  const PpmState* states = statesAt(context_->stats);
  for (int k = 0; k < n; ++k) symbolMask_[states[k].symbol] = maskGeneration_;
  matchedState_ = nullptr;
}

PpmSee* PpmModel::escapeEstimator(int unmasked) {
  int n = context_->numStats;
  if (n == 256) return &seeDummy_;
  const PpmContext* suffix = contextAt(context_->suffix);
  // Column bits: 1 when fewer states are unmasked than the suffix has extra states, 2 when the
  // total is below 11 per state, 4 when more are masked than unmasked, and 8 when the previous
  // symbol is high. Unmasked counts 1 to 3 give rows 0 to 2, and longer runs follow.
  int column = (unmasked < suffix->numStats - n ? 1 : 0) + (context_->totalFreq < 11 * n ? 2 : 0) +
               (maskedCount_ > unmasked ? 4 : 0) + highSymbolFlag_;
  return &see_[kPpmIndex.statCountToSee[unmasked - 1]][column];
}

void PpmModel::foundAfterEscape(PpmState* s) {
  s->freq = static_cast<uint8_t>(s->freq + 4);
  context_->totalFreq = static_cast<uint16_t>(context_->totalFreq + 4);
  matchedState_ = s;
  if (s->freq > kPpmMaxFreq) rescale();
  // Bumping the generation unmasks every symbol at once; when it wraps to 0, finishSymbol clears
  // the array and starts again at 1.
  ++maskGeneration_;
  binaryRun_ = binaryRunInit_;
}

bool PpmModel::escapeToSuffix() {
  do {
    ++orderDrop_;
    uint32_t suffix = context_->suffix;
    // The root's suffix is 0, which is never above the text position, so an escape from the root
    // ends here with no context.
    if (!insideModel(suffix, kPpmUnitSize)) {
      context_ = nullptr;
      return false;
    }
    context_ = contextAt(suffix);
  } while (context_->numStats == maskedCount_);
  return true;
}

int PpmModel::finishSymbol() {
  int symbol = matchedState_->symbol;
  // At full order, with a successor that is already a context, the model only moves there;
  // otherwise updateModel adds the symbol.
  if (orderDrop_ == 0 && matchedState_->successor > allocator_.textPos) {
    context_ = longestContext_ = contextAt(matchedState_->successor);
  } else {
    updateModel();
    if (maskGeneration_ == 0) {
      maskGeneration_ = 1;
      clearMask();
    }
  }
  return symbol;
}

// Halves the frequencies of the current context (the found state first), drops states
// that reach zero and gives the context's memory back as it shrinks.
void PpmModel::rescale() {
  PpmContext* c = context_;
  int oldN = c->numStats;
  PpmState* st = statesAt(c->stats);
  // Bubbling the found state to the front keeps it first, and it gets the +4 before halving.
  for (PpmState* s = matchedState_; s != st; --s) swapStates(&s[0], &s[-1]);
  st[0].freq = static_cast<uint8_t>(st[0].freq + 4);
  c->totalFreq = static_cast<uint16_t>(c->totalFreq + 4);
  int esc = c->totalFreq - st[0].freq;
  // Below full order, halving rounds up, so frequency 1 survives; at full order 7 becomes 3 and 1
  // becomes 0, and the zeros are dropped below.
  int adder = orderDrop_ != 0 ? 1 : 0;
  st[0].freq = static_cast<uint8_t>((st[0].freq + adder) >> 1);
  c->totalFreq = st[0].freq;
  for (int k = 1; k < oldN; ++k) {
    esc -= st[k].freq;
    st[k].freq = static_cast<uint8_t>((st[k].freq + adder) >> 1);
    c->totalFreq = static_cast<uint16_t>(c->totalFreq + st[k].freq);
    if (st[k].freq > st[k - 1].freq) {
      PpmState t = st[k];
      int j = k;
      do {
        st[j] = st[j - 1];
        --j;
      } while (j != 0 && t.freq > st[j - 1].freq);
      st[j] = t;
    }
  }
  int n = oldN;
  if (st[n - 1].freq == 0) {
    int zeros = 0;
    while (zeros < n && st[n - 1 - zeros].freq == 0) ++zeros;
    esc += zeros;
    n -= zeros;
    c->numStats = static_cast<uint16_t>(n);
    if (n == 1) {
      PpmState t = st[0];
      // A last remaining state keeps halving along with the escape, rounding up: freq 20 with esc
      // 6 gives 10 and 3, then 5 and 1.
      do {
        t.freq = static_cast<uint8_t>(t.freq - (t.freq >> 1));
        esc >>= 1;
      } while (esc > 1);
      // Two six-byte states fit in one 12-byte unit, so n states use (n + 1) / 2 units.
      allocator_.freeUnits(c->stats, (oldN + 1) / 2);
      *c->oneState() = t;
      matchedState_ = c->oneState();
      return;
    }
  }
  esc -= esc >> 1;
  c->totalFreq = static_cast<uint16_t>(c->totalFreq + esc);
  // Memory is reallocated only when the unit count changes: going from 7 to 6 states stays at 4
  // units, while 7 to 4 goes to 2.
  if ((oldN + 1) / 2 != (n + 1) / 2)
    c->stats = allocator_.shrinkUnits(c->stats, (oldN + 1) / 2, (n + 1) / 2);
  matchedState_ = statesAt(c->stats);
}

// Builds the chain of binary contexts for the symbol just coded, from the deepest context
// that already predicts it up to the current order. Null when memory ran out (or the
// model would have to extend a context that is only a text position).
PpmContext* PpmModel::createSuccessors(bool skip, PpmState* p1) {
  PpmContext* c = context_;
  // up is the text position after the symbol; states that still point there have no context of
  // their own yet.
  const uint32_t up = matchedState_->successor;
  PpmState* chain[kPpmMaxOrder];
  int depth = 0;
  PpmState* s = nullptr;
  bool walk = true;

  if (!skip) {
    chain[depth++] = matchedState_;
    if (c->suffix == 0) walk = false;
  }
  if (walk) {
    bool fromP1 = p1 != nullptr;
    for (;;) {
      if (fromP1) {
        s = p1;
        c = contextAt(c->suffix);
        fromP1 = false;
      } else {
        c = contextAt(c->suffix);
        if (c->numStats != 1) {
          s = findState(statesAt(c->stats), c->numStats, matchedState_->symbol);
          if (s == nullptr) return nullptr;
        } else {
          s = c->oneState();
        }
      }
      if (s->successor != up) {
        if (s->successor <= allocator_.textPos) return nullptr;
        c = contextAt(s->successor);
        break;
      }
      if (depth == kPpmMaxOrder) return nullptr;
      chain[depth++] = s;
      if (c->suffix == 0) break;
    }
  }
  if (depth == 0) return c;

  uint8_t newSym = mem()[up];
  uint32_t newSucc = up + 1;
  uint8_t newFreq;
  if (c->numStats != 1) {
    PpmState* found = findState(statesAt(c->stats), c->numStats, newSym);
    if (found == nullptr) return nullptr;
    uint32_t cf = found->freq - 1u;
    uint32_t s0 = c->totalFreq - c->numStats - cf;
    // The new frequency comes from the found state against the rest: cf 4 with s0 20 gives 1, and
    // cf 10 with s0 6 gives 1 + 37 / 12 = 4.
    if (2 * cf <= s0) {
      newFreq = static_cast<uint8_t>(1 + (5 * cf > s0 ? 1 : 0));
    } else {
      if (s0 == 0) return nullptr;  // never in a consistent model; avoids dividing by zero
      newFreq = static_cast<uint8_t>(1 + (2 * cf + 3 * s0 - 1) / (2 * s0));
    }
  } else {
    newFreq = c->oneState()->freq;
  }
  // Contexts are built from the shortest order outward, each with the previous one as suffix and
  // linked from its chain state.
  while (depth != 0) {
    PpmState* link = chain[--depth];
    uint32_t ref = allocator_.allocContext();
    if (ref == 0) return nullptr;
    PpmContext* n = contextAt(ref);
    n->numStats = 1;
    *n->oneState() = PpmState{newSym, newFreq, newSucc};
    n->suffix = refOf(c);
    link->successor = ref;
    c = n;
  }
  return c;
}

void PpmModel::updateModel() {
  const PpmState fs = *matchedState_;
  uint32_t fsSuccessor = fs.successor;
  PpmState* p = nullptr;

  // A rare symbol also gains in the next shorter context: +2 there (with its total), or +1 up to
  // 32 in a binary context, and it moves one place forward on a tie.
  if (fs.freq < kPpmMaxFreq / 4 && context_->suffix != 0) {
    PpmContext* c = contextAt(context_->suffix);
    if (c->numStats != 1) {
      PpmState* st = statesAt(c->stats);
      p = findState(st, c->numStats, fs.symbol);
      if (p == nullptr) goto restartModel;
      if (p != st && p[0].freq >= p[-1].freq) {
        swapStates(&p[0], &p[-1]);
        --p;
      }
      if (p->freq < kPpmMaxFreq - 9) {
        p->freq = static_cast<uint8_t>(p->freq + 2);
        c->totalFreq = static_cast<uint16_t>(c->totalFreq + 2);
      }
    } else {
      p = c->oneState();
      if (p->freq < 32) ++p->freq;
    }
  }

  if (orderDrop_ == 0) {
    PpmContext* r = createSuccessors(true, p);
    matchedState_->successor = r != nullptr ? refOf(r) : 0;
    context_ = longestContext_ = r;
    if (r == nullptr) goto restartModel;
    return;
  }

  {
    PpmAllocator& a = allocator_;
    // The symbol is appended to the text area; when the text reaches its limit, the whole model
    // restarts.
    mem()[a.textPos] = fs.symbol;
    ++a.textPos;
    uint32_t successor = a.textPos;
    if (a.textPos >= a.textLimit) goto restartModel;

    if (fsSuccessor != 0) {
      if (fsSuccessor <= a.textPos) {
        PpmContext* r = createSuccessors(false, p);
        if (r == nullptr) goto restartModel;
        fsSuccessor = refOf(r);
      }
      if (--orderDrop_ == 0) {
        successor = fsSuccessor;
        if (longestContext_ != context_) --a.textPos;
      }
    } else {
      matchedState_->successor = successor;
      fsSuccessor = refOf(context_);
    }

    const uint32_t ns = context_->numStats;
    const uint32_t s0 = context_->totalFreq - ns - (fs.freq - 1u);
    // Every context from the longest down to, but not including, the one that coded the symbol
    // gains a state for it.
    for (PpmContext* c = longestContext_; c != context_; c = contextAt(c->suffix)) {
      uint32_t ns1 = c->numStats;
      if (ns1 != 1) {
        // An even count fills its units, so one more unit is added: 4 states in 2 units grow to 3
        // units.
        if ((ns1 & 1) == 0) {
          uint32_t grown = a.expandUnits(c->stats, static_cast<int>(ns1 / 2));
          if (grown == 0) goto restartModel;
          c->stats = grown;
        }
        uint32_t inc = (2 * ns1 < ns ? 1 : 0) + 2 * ((4 * ns1 <= ns && c->totalFreq <= 8 * ns1) ? 1 : 0);
        c->totalFreq = static_cast<uint16_t>(c->totalFreq + inc);
      } else {
        // A binary context moves its inline state into a new unit, doubling its frequency below 30
        // or setting it to 120.
        uint32_t q = a.allocUnits(1);
        if (q == 0) goto restartModel;
        PpmState* first = statesAt(q);
        *first = *c->oneState();
        c->stats = q;
        if (first->freq < kPpmMaxFreq / 4 - 1)
          first->freq = static_cast<uint8_t>(first->freq * 2);
        else
          first->freq = kPpmMaxFreq - 4;
        c->totalFreq = static_cast<uint16_t>(first->freq + newEscapeCount_ + (ns > 3 ? 1 : 0));
      }
      // Worked: fs.freq 4, total 10 and s0 20 give cf = 128 and sf = 30; 128 < 180, so the new
      // state gets 1 + 1 + 1 = 3 and the total grows by 3.
      uint32_t cf = 2 * uint32_t{fs.freq} * (c->totalFreq + 6u);
      uint32_t sf = s0 + c->totalFreq;
      if (cf < 6 * sf) {
        cf = 1 + (cf > sf ? 1 : 0) + (cf >= 4 * sf ? 1 : 0);
        c->totalFreq = static_cast<uint16_t>(c->totalFreq + 3);
      } else {
        cf = 4 + (cf >= 9 * sf ? 1 : 0) + (cf >= 12 * sf ? 1 : 0) + (cf >= 15 * sf ? 1 : 0);
        c->totalFreq = static_cast<uint16_t>(c->totalFreq + cf);
      }
      statesAt(c->stats)[ns1] = PpmState{fs.symbol, static_cast<uint8_t>(cf), successor};
      c->numStats = static_cast<uint16_t>(ns1 + 1);
    }
    context_ = longestContext_ = contextAt(fsSuccessor);
    return;
  }

// Every failure path above rebuilds the model from scratch; generation 0 makes finishSymbol clear
// the mask.
restartModel:
  restart();
  maskGeneration_ = 0;
}

