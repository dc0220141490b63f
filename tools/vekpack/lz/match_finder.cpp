// Hash chains for the LZ encoder (see match_finder.h).
#include "vekpack/lz/match_finder.h"

#include <cstring>

#include "unpack/lz_tables.h"

namespace vekpack::lz {

using namespace ::lz;

namespace {

// Number of equal bytes at a and b, at most limit.
inline uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
  uint32_t n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    // The lowest set bit of x ^ y marks the first differing byte. For example, 0x0000000000FF0000
    // has ctz 16, so 2 more bytes are equal.
    if (x != y) return n + uint32_t(__builtin_ctzll(x ^ y) >> 3);  // little-endian hosts
    n += 8;
  }
  while (n < limit && a[n] == b[n]) n++;
  return n;
}

}  // namespace

MatchFinder::MatchFinder(uint32_t chainDepth, uint32_t niceLength)
    : depth(chainDepth), nice(niceLength), head(1u << kHashBits), chain(kWindowSize), pairs(1u << 16) {
  reset();
}

void MatchFinder::reset() {
  std::fill(head.begin(), head.end(), -1);
  std::fill(pairs.begin(), pairs.end(), -1);
}

void MatchFinder::insert(const uint8_t* data, int32_t p) {
  uint32_t h = hash(data + p);
  // The previous head becomes p's link, so each chain runs from the newest position to the oldest.
  chain[uint32_t(p) & kWindowMask] = head[h];
  head[h] = p;
}

int32_t MatchFinder::lastPair(const uint8_t* data, int32_t p) {
  uint32_t v = uint32_t(data[p]) | uint32_t(data[p + 1]) << 8;
  int32_t q = pairs[v];
  pairs[v] = p;
  return q;
}

uint32_t MatchFinder::find(const uint8_t* data, int32_t p, int32_t lowest, uint32_t available,
                           uint32_t& distance) const {
  uint32_t best = 0;
  // Candidates must lie within one window of p and at or after `lowest`.
  int32_t limit = p - int32_t(kWindowSize);
  if (limit < lowest) limit = lowest;
  int32_t cand = head[hash(data + p)];
  const uint8_t* cur = data + p;
  for (uint32_t left = depth; left > 0 && cand >= limit && cand < p; left--) {
    const uint8_t* c = data + cand;
    uint32_t d = uint32_t(p - cand);
    // Distances at or above the bonus thresholds need 1 or 2 more bytes to count, and may also run
    // 1 or 2 bytes longer.
    uint32_t bonus = (d >= kBonusDistance1) + (d >= kBonusDistance2);
    uint32_t maxLength = 258 + bonus;
    if (maxLength > available) maxLength = available;
    // Only a candidate that beats the best so far is worth the full comparison.
    if (maxLength > best && c[best] == cur[best]) {
      uint32_t len = MatchLength(c, cur, maxLength);
      if (len > best && len >= 3 + bonus) {
        best = len;
        distance = d;
        // The search stops early at the nice length or at the cap, since no later candidate can do
        // better.
        if (len >= nice || len == maxLength) break;
      }
    }
    int32_t next = chain[uint32_t(cand) & kWindowMask];
    // Chain slots wrap every window. A link that is not older than its own position was
    // overwritten by a newer position, so following it would loop.
    if (next >= cand) break;  // the link was reused by a newer position
    cand = next;
  }
  return best;
}

void MatchFinder::shift(int32_t delta) {
  // Positions inside the dropped bytes become empty (-1); all others are rebased.
  auto move = [delta](int32_t& v) { v = v >= delta ? v - delta : -1; };
  for (int32_t& v : head) move(v);
  for (int32_t& v : chain) move(v);
  for (int32_t& v : pairs) move(v);
}

}  // namespace vekpack::lz
