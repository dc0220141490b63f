// The LZ encoder's parse (see lz_encoder.h). At each position it weighs a literal against
// the best new match, the four recent distances, the last match again and a short match,
// by estimated bits; lazy evaluation may prefer a literal when the next position starts a
// better match. Input is buffered with up to one window of history; the buffer slides by
// whole windows so chain links stay valid.
#include "vekpack/lz/lz_encoder.h"

#include <algorithm>
#include <cstring>

#include "vekpack/lz/block_coder.h"
#include "vekpack/lz/match_finder.h"
#include "unpack/lz_tables.h"

namespace vekpack::lz {

using namespace ::lz;

namespace {

constexpr size_t kLookahead = 1024;          // bytes kept unparsed until the file ends
constexpr size_t kParseChunk = 1u << 20;     // parse once this much is buffered
constexpr size_t kSlideAt = 3 * size_t(kWindowSize);

// Rough bit costs of the codes, for choosing between them.
constexpr int kLiteralBits = 9;

int LengthExtraBits(uint32_t v) {
  for (uint32_t k = 27;; k--)
    if (v >= kLengthBase[k]) return kLengthBits[k];
}

int DistanceBits(uint32_t distance) {
  uint32_t v = distance - 1;
  int bits = 0;
  while ((v >> bits) > 3) bits++;
  return bits;  // about the extra bits of the slot that holds v
}

struct Choice {
  Token token = Token::literal(0);
  uint32_t length = 1;
  int gain = 0;  // bits saved against literals
};

}  // namespace

LevelSettings SettingsForLevel(int level) {
  static const LevelSettings table[] = {
      {4, 24, 0, 1u << 16},       // 1 fastest
      {16, 48, 1, 1u << 16},      // 2
      {48, 96, 1, 1u << 17},      // 3 default
      {192, 192, 1, 1u << 17},    // 4
      {1024, 260, 2, 1u << 17},   // 5 best
  };
  return table[std::clamp(level, 1, 5) - 1];
}

LzEncoder::LzEncoder(int level)
    : settings(SettingsForLevel(level)),
      finder(new MatchFinder(settings.chainDepth, settings.niceLength)),
      coder(new BlockCoder(settings.blockTokens)) {}

LzEncoder::~LzEncoder() = default;

void LzEncoder::beginFile(bool solid) {
  coder->beginFile(solid);
  if (!solid) {
    data.clear();
    streamStart = cursor = 0;
    finder->reset();
    std::memset(recent, 0, sizeof recent);
    lastDistance = lastLength = 0;
  }
}

void LzEncoder::slideWindow() {
  size_t delta = (cursor - kWindowSize) / kWindowSize * kWindowSize;
  if (delta == 0) return;
  data.erase(data.begin(), data.begin() + ptrdiff_t(delta));
  cursor -= delta;
  streamStart = streamStart > delta ? streamStart - delta : 0;
  finder->shift(int32_t(delta));
}

void LzEncoder::write(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out) {
  while (size > 0) {
    size_t piece = std::min(size, kParseChunk);
    data.insert(data.end(), bytes, bytes + piece);
    bytes += piece;
    size -= piece;
    if (data.size() - cursor >= kParseChunk + kLookahead) parse(data.size() - kLookahead, out);
    if (cursor >= kSlideAt) slideWindow();
  }
}

void LzEncoder::endFile(std::vector<uint8_t>& out) {
  parse(data.size(), out);
  coder->endFile(out);
}

void LzEncoder::emit(const Token& t, std::vector<uint8_t>& out) {
  switch (t.kind) {
    case TokenKind::Literal:
      break;
    case TokenKind::Match:
    case TokenKind::Short:
      std::memmove(recent + 1, recent, 3 * sizeof recent[0]);
      recent[0] = t.distance;
      lastDistance = t.distance;
      lastLength = t.length;
      break;
    case TokenKind::Recent: {
      uint32_t d = recent[t.value];
      std::memmove(recent + 1, recent, t.value * sizeof recent[0]);
      recent[0] = d;
      lastDistance = d;
      lastLength = t.length;
      break;
    }
    case TokenKind::RepeatLast:
      break;
  }
  coder->add(t, out);
}

void LzEncoder::parse(size_t end, std::vector<uint8_t>& out) {
  const uint8_t* base = data.data();
  size_t size = data.size();
  size_t inserted = cursor;  // next position to add to the chains

  // Inserts every position before q that can be hashed.
  auto insertUpTo = [&](size_t q) {
    for (; inserted < q; inserted++) {
      if (inserted + 3 > size) break;
      finder->insert(base, int32_t(inserted));
      finder->lastPair(base, int32_t(inserted));
    }
    if (inserted < q) inserted = q;
  };

  // What the chains hold for position p: searched once, since the search adds p.
  struct Found {
    size_t at = SIZE_MAX;
    uint32_t length = 0, distance = 0;
    int32_t pairAt = -1;
  };
  Found found[3];
  auto search = [&](size_t p) -> const Found& {
    for (Found& f : found)
      if (f.at == p) return f;
    Found* slot = &found[0];
    for (Found& f : found)
      if (f.at == SIZE_MAX || f.at < cursor) slot = &f;
    *slot = Found{};
    slot->at = p;
    insertUpTo(p);
    if (p + 3 <= size && p >= inserted) {
      uint32_t available = uint32_t(std::min<size_t>(size - p, 260));
      slot->length = finder->find(base, int32_t(p), int32_t(streamStart), available, slot->distance);
      slot->pairAt = finder->lastPair(base, int32_t(p));
      finder->insert(base, int32_t(p));
      inserted = p + 1;
    }
    return *slot;
  };

  // The best code for the bytes at p, given the current distances.
  auto evaluate = [&](size_t p) {
    Choice best;
    best.token = Token::literal(base[p]);
    uint32_t available = uint32_t(std::min<size_t>(size - p, 260));
    if (available < 2) return best;
    const Found& f = search(p);
    if (f.length >= 3) {
      int cost = 12 + LengthExtraBits(f.length - 3) + DistanceBits(f.distance);
      int gain = int(f.length) * kLiteralBits - cost;
      if (gain > best.gain) best = Choice{Token::match(f.length, f.distance), f.length, gain};
    }
    // Recent distances, and the last match again.
    for (uint32_t i = 0; i < 4; i++) {
      uint32_t d = recent[i];
      if (d == 0 || d > p - streamStart) continue;
      const uint8_t* src = base + p - d;
      uint32_t limit = std::min<uint32_t>(available, 257);
      uint32_t length = 0;
      while (length < limit && src[length] == base[p + length]) length++;
      if (i == 0 && lastLength != 0 && d == lastDistance && lastLength <= available) {
        uint32_t l2 = length;
        while (l2 < lastLength && src[l2] == base[p + l2]) l2++;
        if (l2 >= lastLength) {
          int gain = int(lastLength) * kLiteralBits - 6;
          if (gain > best.gain) best = Choice{Token::repeatLast(), lastLength, gain};
        }
      }
      if (length < 2) continue;
      int gain = int(length) * kLiteralBits - (8 + (i > 0) + LengthExtraBits(length - 2));
      if (gain > best.gain) best = Choice{Token::recent(i, length), length, gain};
    }
    // A short match for two bytes.
    if (best.length < 3 && f.pairAt >= int32_t(streamStart) && p - size_t(f.pairAt) <= 256) {
      uint32_t d = uint32_t(p - size_t(f.pairAt));
      int gain = 2 * kLiteralBits - (8 + kShortDistanceBits[d <= 4 ? 0 : d <= 8 ? 1 : 7]);
      if (gain > best.gain) best = Choice{Token::shortMatch(d), 2, gain};
    }
    return best;
  };

  while (cursor < end) {
    Choice c = evaluate(cursor);
    bool literal = c.gain <= 0;
    if (!literal && c.length < settings.niceLength) {
      for (uint32_t step = 1; step <= settings.lazySteps && cursor + step < end; step++) {
        Choice later = evaluate(cursor + step);
        if (later.gain > c.gain + int(step) * 4) {
          literal = true;
          break;
        }
      }
    }
    if (literal) {
      emit(Token::literal(base[cursor]), out);
      cursor++;
      continue;
    }
    emit(c.token, out);
    cursor += c.length;
  }
  insertUpTo(std::min(cursor, size));
}

void LzEncoder::encodeTokens(const std::vector<Token>& tokens, bool solid, std::vector<uint8_t>& out,
                             size_t maxBlockTokens) {
  beginFile(solid);
  if (maxBlockTokens != 0) coder->setMaxBlockTokens(maxBlockTokens);
  for (const Token& t : tokens) emit(t, out);
  coder->endFile(out);
  coder->setMaxBlockTokens(settings.blockTokens);
}

const BlockStats& LzEncoder::stats() const { return coder->stats(); }

std::vector<uint8_t> CompressBuffer(const uint8_t* bytes, size_t size, int level) {
  LzEncoder encoder(level);
  std::vector<uint8_t> out;
  encoder.beginFile(false);
  encoder.write(bytes, size, out);
  encoder.endFile(out);
  return out;
}

}  // namespace vekpack::lz
