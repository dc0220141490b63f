// The LZ encoder's parse (see lz_encoder.h). At each position it weighs a literal against
// the best new match, the four recent distances, the last match again and a short match,
// by estimated bits; lazy evaluation may prefer a literal when the next position starts a
// better match. Input is buffered with up to one window of history; the buffer slides by
// whole windows so chain links stay valid.
#include "vekpack/lz/lz_encoder.h"

#include <algorithm>
#include <cstring>

#include "vekpack/filters/stream_filters.h"
#include "vekpack/lz/block_coder.h"
#include "vekpack/lz/match_finder.h"
#include "unpack/lz_tables.h"

namespace vekpack::lz {

using namespace ::lz;

namespace {

// Parsing during write() stops this many bytes short of the buffered end, because each position
// may look up to 260 bytes ahead (the longest match is 258 plus a bonus of 2); endFile() and
// handOver() parse the rest.
constexpr size_t kLookahead = 1024;          // bytes kept unparsed until the file ends
// write() appends at most this much per round and parses only once a full chunk plus the lookahead
// is unparsed, so parsing happens in large runs.
constexpr size_t kParseChunk = 1u << 20;     // parse once this much is buffered
// Sliding waits until the cursor is three windows in. slideWindow() then drops whole windows and
// keeps at least one window before the cursor. For example, cursor 3W+5 drops 2W and leaves the
// cursor at W+5.
constexpr size_t kSlideAt = 3 * size_t(kWindowSize);

// Bit prices of the codes, taken from the tables in force (so choices follow the data's
// own statistics) or from rough defaults before the first table set.
struct Prices {
  // Prices in bits, indexed by symbol exactly as the table lengths are laid out: main, distance,
  // low distance, repeat length.
  int main[kMainSymbols], distance[kDistanceSymbols], low[kLowDistanceSymbols], length[kRepeatLengthSymbols];

  // `lengths` holds all four tables back to back. Null means no table has been sent yet, so
  // defaults apply. A zero length (a symbol absent from the table) gets a high "unseen" price
  // instead of zero, so it is never treated as free.
  void set(const uint8_t* lengths) {
    auto fill = [](int* out, const uint8_t* in, uint32_t n, int unseen, int fallback) {
      for (uint32_t i = 0; i < n; i++) out[i] = in == nullptr ? fallback : in[i] != 0 ? in[i] : unseen;
    };
    fill(main, lengths, kMainSymbols, 13, 9);
    // Defaults make match codes (symbols 256 and up) cheaper than literals, so early matches are
    // preferred before real statistics exist.
    if (lengths == nullptr)
      for (uint32_t i = 256; i < kMainSymbols; i++) main[i] = 7;
    fill(distance, lengths ? lengths + kMainSymbols : nullptr, kDistanceSymbols, 9, 5);
    fill(low, lengths ? lengths + kMainSymbols + kDistanceSymbols : nullptr, kLowDistanceSymbols, 6, 4);
    fill(length, lengths ? lengths + kMainSymbols + kDistanceSymbols + kLowDistanceSymbols : nullptr,
         kRepeatLengthSymbols, 7, 3);
  }
  int match(uint32_t len, uint32_t dist) const {
    // The length slot codes the length minus the minimum of 3 and minus the bonus that long
    // distances add. For example, length 10 below kBonusDistance1 codes v = 7.
    uint32_t v = len - (dist >= kBonusDistance1) - (dist >= kBonusDistance2) - 3;
    uint32_t ls = LengthSlotOf(v);
    uint32_t dv = dist - 1;
    uint32_t d = DistanceSlotOf(dv);
    uint32_t b = kDistanceSlots.bits[d];
    int cost = main[kCodeMatchFirst + ls] + kLengthBits[ls] + distance[d];
    // Slots up to 9 send their extra distance bits raw.
    if (d <= 9) return cost + int(b);
    // Higher slots send all but 4 extra bits raw; the low 4 bits of the offset within the slot go
    // through the low-distance table.
    return cost + (b > 4 ? int(b) - 4 : 0) + low[(dv - kDistanceSlots.base[d]) & 15];
  }
  int recent(uint32_t i, uint32_t len) const {
    // Recent-distance codes start at length 2, hence the -2.
    uint32_t ls = LengthSlotOf(len - 2);
    return main[kCodeRecentFirst + i] + length[ls] + kLengthBits[ls];
  }
  int shortMatch(uint32_t dist) const {
    uint32_t s = ShortSlotOf(dist - 1);
    return main[kCodeShortFirst + s] + kShortDistanceBits[s];
  }
  // Gains everywhere are measured against this price of sending the same bytes as literals.
  int literals(const uint8_t* p, uint32_t n) const {
    int sum = 0;
    for (uint32_t i = 0; i < n; i++) sum += main[p[i]];
    return sum;
  }
};

struct Choice {
  // The default choice is a literal with gain 0, so any other code must save at least one bit to
  // replace it.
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
  // Levels outside 1..5 are clamped, so 0 or 9 still yield settings.
  return table[std::clamp(level, 1, 5) - 1];
}

LzEncoder::LzEncoder(int level, StreamFilters* f, FilterUse use)
    : settings(SettingsForLevel(level)),
      finder(new MatchFinder(settings.chainDepth, settings.niceLength)),
      coder(new BlockCoder(settings.blockTokens)),
      filters(f && f->enabled() ? f : nullptr),
      preparesFilters(use == FilterUse::Prepare) {}

LzEncoder::~LzEncoder() = default;

void LzEncoder::beginFile(bool solid) {
  coder->beginFile(solid);
  if (filters && preparesFilters) filters->beginFile(solid);
  // The per-file counters restart even for solid files, because filter records are positioned by
  // offsets within the current file.
  filePrepared = fileParsed = 0;
  if (!solid) {
    data.clear();
    streamStart = cursor = 0;
    finder->reset();
    std::memset(recent, 0, sizeof recent);
    lastDistance = lastLength = 0;
  }
}

void LzEncoder::slideWindow() {
  // Rounding to whole windows keeps p & kWindowMask the same slot after subtracting delta, so
  // chain links stay valid across the shift. This needs cursor >= kWindowSize, which the callers'
  // kSlideAt check ensures.
  size_t delta = (cursor - kWindowSize) / kWindowSize * kWindowSize;
  if (delta == 0) return;
  data.erase(data.begin(), data.begin() + ptrdiff_t(delta));
  cursor -= delta;
  // Clamped at 0: matches may still reach the kept history, just not anything dropped.
  streamStart = streamStart > delta ? streamStart - delta : 0;
  finder->shift(int32_t(delta));
}

void LzEncoder::write(const uint8_t* bytes, size_t size, std::vector<uint8_t>& out) {
  while (size > 0) {
    size_t piece = std::min(size, kParseChunk);
    size_t at = data.size();
    data.insert(data.end(), bytes, bytes + piece);
    // Filtered bytes are what the stream codes (matches included); the decoder undoes
    // the filters on its output.
    if (filters && preparesFilters) filters->prepare(data.data() + at, piece, filePrepared);
    filePrepared += piece;
    bytes += piece;
    size -= piece;
    // For example, the first 1 MiB piece alone leaves data.size() below kParseChunk + kLookahead,
    // so nothing is parsed. The next piece crosses the threshold and parses up to 1024 bytes
    // before the end.
    if (data.size() - cursor >= kParseChunk + kLookahead) parse(data.size() - kLookahead, out);
    if (cursor >= kSlideAt) slideWindow();
  }
}

void LzEncoder::endFile(std::vector<uint8_t>& out) {
  parse(data.size(), out);
  coder->endFile(out);
}

void LzEncoder::handOver(std::vector<uint8_t>& out) {
  parse(data.size(), out);
  coder->handOver(out);
  if (cursor >= kSlideAt) slideWindow();
}

void LzEncoder::follow(const uint8_t* bytes, size_t size) {
  while (size > 0) {
    size_t piece = std::min(size, kParseChunk);
    // These bytes skip parsing entirely: every position goes into the finder, and the cursor jumps
    // past them.
    size_t at = data.size();  // == cursor: everything before was coded
    data.insert(data.end(), bytes, bytes + piece);
    addToFinder(at, data.size());
    cursor = data.size();
    filePrepared += piece;
    // fileParsed advances too, so filter-record offsets stay aligned with the file after another
    // coder's bytes.
    fileParsed += piece;
    bytes += piece;
    size -= piece;
    if (cursor >= kSlideAt) slideWindow();
  }
}

void LzEncoder::addToFinder(size_t from, size_t to) {
  const uint8_t* base = data.data();
  // Positions with fewer than 3 bytes left are skipped because the hash reads 3 bytes. Each
  // entered position also updates the 2-byte pair table.
  for (size_t p = from; p < to && p + 3 <= data.size(); p++) {
    finder->insert(base, int32_t(p));
    finder->lastPair(base, int32_t(p));
  }
}

// The recent distances are updated as the decoder updates them. Match and Short push their
// distance to the front and drop the fourth. Recent moves its entry to the front. Literal,
// RepeatLast and Filter leave them unchanged.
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
      // Only the entries ahead of index i shift down. For example, {a,b,c,d} with index 2 becomes
      // {c,a,b,d}.
      std::memmove(recent + 1, recent, t.value * sizeof recent[0]);
      recent[0] = d;
      lastDistance = d;
      lastLength = t.length;
      break;
    }
    case TokenKind::RepeatLast:
    case TokenKind::Filter:
      break;
  }
  coder->add(t, out);
}

void LzEncoder::emitAt(const Token& t, uint32_t length, std::vector<uint8_t>& out) {
  // Several records may be due at once, so they are drained in a loop before the token that covers
  // their start. `record` is reused as scratch.
  if (filters)
    while (filters->recordDue(fileParsed, length, record))
      coder->addFilterRecord(record.data(), record.size(), out);
  emit(t, out);
  fileParsed += length;
}

void LzEncoder::parse(size_t end, std::vector<uint8_t>& out) {
  const uint8_t* base = data.data();
  size_t size = data.size();
  // Positions from `inserted` up to the parse point are still missing from the chains. Match
  // bodies are entered lazily, either on the next search or at the end of parse().
  size_t inserted = cursor;  // next position to add to the chains

  // Inserts every position before q that can be hashed.
  auto insertUpTo = [&](size_t q) {
    if (inserted >= q) return;
    addToFinder(inserted, q);
    inserted = q;
  };

  // What the chains hold for position p: searched once, since the search adds p.
  struct Found {
    size_t at = SIZE_MAX;
    uint32_t length = 0, distance = 0;
    int32_t pairAt = -1;
  };
  // Three slots cover the cursor plus up to two lazy look-ahead positions (lazySteps is at most
  // 2). When the loop later reaches those positions, it reuses their results from these slots.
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
    // A position already entered into the tables (inserted > p) is not searched again and keeps
    // length 0 and no pair.
    if (p + 3 <= size && p >= inserted) {
      uint32_t available = uint32_t(std::min<size_t>(size - p, 260));
      // The search runs before p is inserted, so p is never its own candidate. streamStart bars
      // matches into bytes that belong to no file of this stream.
      slot->length = finder->find(base, int32_t(p), int32_t(streamStart), available, slot->distance);
      slot->pairAt = finder->lastPair(base, int32_t(p));
      finder->insert(base, int32_t(p));
      inserted = p + 1;
    }
    return *slot;
  };

  // The best code for the bytes at p, given the current distances.
  Prices prices;
  // UINT32_MAX forces the first set(). After that, prices reload whenever the block coder switches
  // tables.
  uint32_t pricedGeneration = UINT32_MAX;
  auto evaluate = [&](size_t p) {
    if (coder->tableGeneration() != pricedGeneration) {
      pricedGeneration = coder->tableGeneration();
      prices.set(coder->tablesInForce());
    }
    Choice best;
    best.token = Token::literal(base[p]);
    uint32_t available = uint32_t(std::min<size_t>(size - p, 260));
    // With fewer than 2 bytes left, only a literal fits.
    if (available < 2) return best;
    const Found& f = search(p);
    if (f.length >= 3) {
      int gain = prices.literals(base + p, f.length) - prices.match(f.length, f.distance);
      if (gain > best.gain) best = Choice{Token::match(f.length, f.distance), f.length, gain};
    }
    // Recent distances, and the last match again.
    for (uint32_t i = 0; i < 4; i++) {
      uint32_t d = recent[i];
      // A zero entry has never been set. A distance beyond p - streamStart would reach before the
      // stream.
      if (d == 0 || d > p - streamStart) continue;
      const uint8_t* src = base + p - d;
      uint32_t limit = std::min<uint32_t>(available, 257);
      uint32_t length = 0;
      while (length < limit && src[length] == base[p + length]) length++;
      // RepeatLast carries no length, so it qualifies only when the whole last length matches at
      // the last distance. The comparison may therefore run past the 257 cap.
      if (i == 0 && lastLength != 0 && d == lastDistance && lastLength <= available) {
        uint32_t l2 = length;
        while (l2 < lastLength && src[l2] == base[p + l2]) l2++;
        if (l2 >= lastLength) {
          int gain = prices.literals(base + p, lastLength) - prices.main[kCodeRepeatLast];
          if (gain > best.gain) best = Choice{Token::repeatLast(), lastLength, gain};
        }
      }
      if (length < 2) continue;
      int gain = prices.literals(base + p, length) - prices.recent(i, length);
      if (gain > best.gain) best = Choice{Token::recent(i, length), length, gain};
    }
    // A short match for two bytes.
    if (best.length < 3 && f.pairAt >= int32_t(streamStart) && p - size_t(f.pairAt) <= 256) {
      uint32_t d = uint32_t(p - size_t(f.pairAt));
      int gain = prices.literals(base + p, 2) - prices.shortMatch(d);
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
        // A later position must beat the current gain by 4 bits per step of delay. For example,
        // gain 20 now against gain 25 one byte later (25 > 24) sends a literal now.
        if (later.gain > c.gain + int(step) * 4) {
          literal = true;
          break;
        }
      }
    }
    if (literal) {
      emitAt(Token::literal(base[cursor]), 1, out);
      cursor++;
      continue;
    }
    emitAt(c.token, c.length, out);
    cursor += c.length;
  }
  // Positions skipped inside the last matches are entered. Matches may run into the lookahead, but
  // never past the buffer.
  insertUpTo(std::min(cursor, size));
}

void LzEncoder::encodeTokens(const std::vector<Token>& tokens, bool solid, std::vector<uint8_t>& out,
                             size_t maxBlockTokens) {
  beginFile(solid);
  // The block size applies only to these tokens; the level's size is restored afterwards.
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
