// PPM coding of whole files (see ppm_file_coder.h). Long repeats are found through a
// table keyed by a hash of the next 16 bytes; only copies far longer than the model
// would need many bits for are taken out of the model's hands.
#include "vekpack/ppm/ppm_file_coder.h"

#include <cstring>

#include "vekpack/filters/stream_filters.h"

namespace vekpack::ppm {

namespace {
constexpr uint32_t kHashBytes = 16;
constexpr int kHashBits = 18;
// The decoder's window; matches stay clear of its end by more than the longest step.
constexpr uint64_t kWindow = 4u << 20;
constexpr uint64_t kMaxDistance = kWindow - 1024;
// Keep this much history (plus whatever is not yet coded) for matches.
constexpr size_t kTrimAt = 2 * kWindow;

uint32_t hashAt(const uint8_t* p) {
  uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full);
  return static_cast<uint32_t>((h ^ (h >> 29)) >> (64 - kHashBits));
}
}  // namespace

PpmFileCoder::PpmFileCoder(const PpmParams& params, const PpmParseSettings& parse,
                           StreamFilters* filters, FilterUse use)
    : params_(params), filters_(filters), preparesFilters_(use == FilterUse::Prepare), settings_(parse),
      table_(size_t{1} << kHashBits, 0) {}

PpmFileCoder::~PpmFileCoder() = default;

bool PpmFileCoder::beginFile(bool solid, int escape) {
  startFile(solid);
  return beginBlock(false, escape);
}

void PpmFileCoder::startFile(bool solid) {
  if (!solid) {
    stream_.resetEscape();
    history_.clear();
    base_ += cursor_;
    cursor_ = hashed_ = 0;
    std::fill(table_.begin(), table_.end(), 0);
    restartDue_ = true;
  }
  fileStart_ = base_ + cursor_;
  if (filters_ && preparesFilters_) filters_->beginFile(solid);
}

bool PpmFileCoder::beginBlock(bool restart, int escape) {
  restart = restart || restartDue_ || !stream_.hasModel();
  restartDue_ = false;
  return stream_.beginBlock(restart, params_, escape);
}

void PpmFileCoder::write(const uint8_t* data, size_t size) {
  size_t at = history_.size();
  history_.insert(history_.end(), data, data + size);
  if (filters_ && preparesFilters_)
    filters_->prepare(&history_[at], size, base_ + at - fileStart_);
  parse(false);
}

void PpmFileCoder::appendHistory(const uint8_t* data, size_t size) {
  parse(true);
  history_.insert(history_.end(), data, data + size);
  cursor_ = history_.size();
  trimHistory();
}

void PpmFileCoder::filterRecord(const uint8_t* record, size_t size) {
  parse(true);
  stream_.filterRecord(record, size);
}

void PpmFileCoder::endBlock() {
  parse(true);
  stream_.endBlock(PpmControl::NewBlock);
}

void PpmFileCoder::endFile() {
  parse(true);
  stream_.endBlock(PpmControl::EndOfData);
  trimHistory();
}

void PpmFileCoder::insertHash(size_t pos) { table_[hashAt(&history_[pos])] = base_ + pos + 1; }

uint32_t PpmFileCoder::findMatch(size_t pos, size_t end, uint32_t& distance) {
  if (end - pos < kHashBytes) return 0;
  uint64_t entry = table_[hashAt(&history_[pos])];
  if (entry == 0 || entry - 1 < base_) return 0;
  size_t cand = static_cast<size_t>(entry - 1 - base_);
  uint64_t d = pos - cand;
  if (d < kPpmMatchMinDistance || d > kMaxDistance) return 0;
  size_t limit = end - pos < kPpmMatchMaxLength ? end - pos : kPpmMatchMaxLength;
  // Only copies of at least `need` bytes are used: most candidates fail at its last byte.
  const uint8_t* a = &history_[cand];
  const uint8_t* b = &history_[pos];
  size_t need = settings_.minMatch > kPpmMatchMinLength ? settings_.minMatch : kPpmMatchMinLength;
  if (need > limit || a[need - 1] != b[need - 1]) return 0;
  size_t n = 0;
  for (uint64_t x, y; n + 8 <= limit; n += 8) {
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) break;
  }
  while (n < limit && a[n] == b[n]) ++n;
  distance = static_cast<uint32_t>(d);
  return static_cast<uint32_t>(n);
}

// Codes bytes up to the end of what is known; without `final` it stops where a match or
// run could still grow with bytes not written yet.
void PpmFileCoder::parse(bool final) {
  size_t end = history_.size();
  size_t stop = final ? end : (end > kPpmMatchMaxLength ? end - kPpmMatchMaxLength : 0);
  while (cursor_ < stop) {
    size_t pos = cursor_;
    while (hashed_ < pos && hashed_ + kHashBytes <= end) insertHash(hashed_++);
    uint32_t taken = 0;
    bool run = false;
    if (pos > 0) {  // the decoder repeats the window byte before this one
      uint8_t last = history_[pos - 1];
      size_t limit = end - pos < kPpmRepeatMaxLength ? end - pos : kPpmRepeatMaxLength;
      size_t n = 0;
      while (n < limit && history_[pos + n] == last) ++n;
      if (n >= settings_.minRun) {
        taken = static_cast<uint32_t>(n);
        run = true;
      }
    }
    uint32_t distance = 0;
    if (taken == 0) {
      uint32_t length = findMatch(pos, end, distance);
      if (length >= settings_.minMatch && length >= kPpmMatchMinLength) taken = length;
    }
    if (taken == 0) taken = 1;
    if (filters_) {
      while (filters_->recordDue(base_ + pos - fileStart_, taken, record_))
        stream_.filterRecord(record_.data(), record_.size());
    }
    if (run) {
      stream_.repeatLast(taken);
      ++repeats;
    } else if (taken > 1) {
      stream_.match(taken, distance);
      ++matches;
    } else {
      stream_.literal(history_[pos]);
    }
    cursor_ += taken;
  }
  if (!final) trimHistory();
}

// Drops history the decoder's window no longer holds.
void PpmFileCoder::trimHistory() {
  if (history_.size() < kTrimAt || cursor_ < kWindow) return;
  size_t drop = cursor_ - kWindow;
  history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop));
  base_ += drop;
  cursor_ -= drop;
  hashed_ = hashed_ > drop ? hashed_ - drop : 0;
}

}  // namespace vekpack::ppm
