// The PPM model shared by the module's decoder and the packer's encoder: contexts and
// symbol states in the allocator's memory, binary contexts, escape estimators, rescaling,
// successor creation and the model update. The two directions differ only in how a state
// is picked (from a decoded count or from the known symbol); everything that changes the
// model lives here once, so both sides restart and adapt at exactly the same symbols.
#pragma once

#include <cstdint>

#include "unpack/ppm_allocator.h"
#include "unpack/ppm_tables.h"


// Records inside the model memory. Packed (12-byte contexts, 6-byte states on every
// build) and allowed to alias the raw bytes they are carved from.
struct __attribute__((packed, may_alias)) PpmState {
  uint8_t symbol;
  uint8_t freq;
  uint32_t successor;
};

struct __attribute__((packed, may_alias)) PpmContext {
  uint16_t numStats;
  uint16_t totalFreq;  // with numStats == 1 these six bytes are the single state
  uint32_t stats;
  uint32_t suffix;

  PpmState* oneState() { return reinterpret_cast<PpmState*>(reinterpret_cast<uint8_t*>(this) + 2); }
};

static_assert(sizeof(PpmState) == 6 && sizeof(PpmContext) == kPpmUnitSize, "record sizes");

// Secondary escape estimator.
struct PpmSee {
  uint16_t estimateSum;
  uint8_t estimateShift;
  uint8_t estimateCount;

  uint32_t mean() {
    uint32_t r = estimateSum >> estimateShift;
    estimateSum = static_cast<uint16_t>(estimateSum - r);
    return r != 0 ? r : 1;
  }
  void update() {
    if (estimateShift < 7 && --estimateCount == 0) {
      estimateSum = static_cast<uint16_t>(estimateSum * 2);
      estimateCount = static_cast<uint8_t>(3 << estimateShift);
      ++estimateShift;
    }
  }
};

class PpmModel {
 public:
  // Starts a fresh model of `order` (2..64) in `memoryBytes` of model memory. False when
  // the memory could not be allocated.
  bool start(int order, uint32_t memoryBytes);
  void release() { allocator_.release(); context_ = nullptr; }
  bool hasModel() const { return context_ != nullptr; }
  int order() const { return modelOrder_; }
  uint32_t memorySize() const { return allocator_.allocatedSize(); }
  uint32_t restartCount() const { return restarts_; }
  const PpmAllocator& allocator() const { return allocator_; }

  // The sub-range chosen for the last symbol or escape.
  uint32_t rangeFrom = 0, rangeTo = 0, rangeTotal = 0;

 protected:
  uint8_t* mem() const { return allocator_.base(); }
  PpmContext* contextAt(uint32_t ref) const { return reinterpret_cast<PpmContext*>(mem() + ref); }
  PpmState* statesAt(uint32_t ref) const { return reinterpret_cast<PpmState*>(mem() + ref); }
  uint32_t refOf(const void* p) const {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - mem());
  }
  // A real context or state array: above the text area, fully inside the memory.
  bool insideModel(uint32_t ref, uint32_t bytes) const {
    return ref > allocator_.textPos && ref <= allocator_.memoryEnd() &&
           bytes <= allocator_.memoryEnd() + kPpmUnitSize - ref;
  }

  void restart();
  uint16_t& binaryProbability(PpmState* s);
  void binaryHit(uint16_t& p, PpmState* s);
  void binaryMiss(uint16_t& p, PpmState* s);
  void firstHit(PpmState* s);
  void firstEscape();
  PpmSee* escapeEstimator(int unmasked);
  void foundLater(PpmState* s);
  void foundAfterEscape(PpmState* s);
  // Moves to the next suffix able to code something unmasked; false when none is left.
  bool escapeToSuffix();
  // Adds the coded symbol to the model; returns the symbol.
  int finishSymbol();

  PpmContext* context_ = nullptr;
  PpmContext* longestContext_ = nullptr;
  PpmState* matchedState_ = nullptr;
  int modelOrder_ = 0;
  int orderDrop_ = 0;
  int32_t binaryRun_ = 0;
  int32_t binaryRunInit_ = 0;
  int32_t maskedCount_ = 0;
  int32_t newEscapeCount_ = 0;
  uint8_t maskGeneration_ = 0;
  uint8_t lastHit_ = 0;
  uint8_t highSymbolFlag_ = 0;
  uint8_t symbolMask_[256] = {};
  uint16_t binaryProbs_[128][64] = {};
  PpmSee see_[25][16] = {};
  PpmSee seeDummy_ = {};

 private:
  void rescale();
  void updateModel();
  PpmContext* createSuccessors(bool skip, PpmState* p1);
  void clearMask();

  PpmAllocator allocator_;
  uint32_t restarts_ = 0;
};

