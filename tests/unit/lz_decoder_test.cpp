// The LZ decoder against streams whose content is known code by code: token streams the
// encoder is forced to write (every code kind, several blocks, table deltas), hand-made
// block headers for the corner cases of the length lists, and the Huffman tables alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_io.h"
#include "unpack/huffman.h"
#include "unpack/lz_decoder.h"
#include "vekpack/lz/bit_writer.h"
#include "vekpack/lz/huffman_code.h"
#include "vekpack/lz/lz_encoder.h"

namespace {

using vekpack::lz::BitWriter;
using vekpack::lz::LzEncoder;
using vekpack::lz::Token;
using vekpack::lz::TokenKind;

using zeltest::MemoryIo;

std::vector<uint8_t> Decode(const std::vector<uint8_t>& packed, uint64_t expected, int version = 29) {
  MemoryIo io(packed);
  LzDecoder decoder;
  decoder.create(&io);
  decoder.expectedSize = expected;
  decoder.decode(version, false);
  return io.output;
}

// What a token sequence means, worked out independently of both coders.
struct Reference {
  std::vector<uint8_t> out;
  uint32_t recent[4] = {};
  uint32_t lastDistance = 0, lastLength = 0;

  void copy(uint32_t length, uint32_t distance) {
    ASSERT_LE(distance, out.size());
    for (uint32_t i = 0; i < length; i++) out.push_back(out[out.size() - distance]);
  }
  void push(uint32_t distance) {
    recent[3] = recent[2], recent[2] = recent[1], recent[1] = recent[0], recent[0] = distance;
  }
  void apply(const Token& t) {
    switch (t.kind) {
      case TokenKind::Literal:
        out.push_back(uint8_t(t.value));
        break;
      case TokenKind::Match:
      case TokenKind::Short:
        push(t.distance);
        lastDistance = t.distance, lastLength = t.length;
        copy(t.length, t.distance);
        break;
      case TokenKind::Recent: {
        uint32_t d = recent[t.value];
        for (uint32_t i = t.value; i > 0; i--) recent[i] = recent[i - 1];
        recent[0] = d;
        lastDistance = d, lastLength = t.length;
        copy(t.length, d);
        break;
      }
      case TokenKind::RepeatLast:
        if (lastLength != 0) copy(lastLength, lastDistance);
        break;
      case TokenKind::Filter:  // writes nothing itself (lz_filter_test covers records)
        break;
    }
  }
};

uint32_t Lcg(uint32_t& s) { return s = s * 1103515245u + 12345u, s >> 16; }

// Every code kind: the last match before any match, literals, all short distances,
// near and far new matches across both length bonuses, the four recent distances, the
// last match again, and the low-distance repeat symbol.
std::vector<Token> EveryCodeKind() {
  std::vector<Token> t;
  uint32_t s = 1;
  t.push_back(Token::repeatLast());  // nothing to repeat yet: no output
  for (int i = 0; i < 300; i++) t.push_back(Token::literal(uint8_t(Lcg(s))));
  for (uint32_t d : {1u, 4u, 5u, 8u, 9u, 16u, 17u, 32u, 33u, 64u, 65u, 128u, 129u, 192u, 193u, 256u})
    t.push_back(Token::shortMatch(d));
  t.push_back(Token::match(10, 1));  // distance 1 repeats the last byte
  t.push_back(Token::match(3, 2));
  t.push_back(Token::match(3, 7));   // slot with extra bits, below the low-bits slots
  t.push_back(Token::match(40, 300));
  t.push_back(Token::match(258, 99));
  // Grow the data past 0x40000 with long matches and some literals in between.
  Reference r;
  for (auto& k : t) r.apply(k);
  while (r.out.size() < 0x50000) {
    Token k = r.out.size() % 7 == 0 ? Token::literal(uint8_t(Lcg(s)))
                                     : Token::match(258, 1 + Lcg(s) % std::min<size_t>(3000, r.out.size()));
    t.push_back(k);
    r.apply(k);
  }
  t.push_back(Token::match(3, 0x1FFF));   // no bonus yet
  t.push_back(Token::match(4, 0x2000));   // one extra byte: coded as length 3
  t.push_back(Token::match(259, 0x2000)); // longest with one bonus
  t.push_back(Token::match(5, 0x40000));  // two extra bytes
  t.push_back(Token::match(260, 0x40001));
  t.push_back(Token::recent(0, 2));
  t.push_back(Token::recent(2, 7));  // (a, b, c, d) -> (c, a, b, d)
  t.push_back(Token::recent(3, 257));
  t.push_back(Token::recent(1, 30));
  t.push_back(Token::repeatLast());
  t.push_back(Token::repeatLast());
  // Low-distance repeat: all these distances share their low four bits.
  t.push_back(Token::match(6, 16 * 70 + 6));
  Token first = Token::match(7, 16 * 90 + 6);
  first.lowRepeat = true;
  t.push_back(first);
  for (uint32_t i = 0; i < 15; i++) t.push_back(Token::match(8 + i, 16 * (100 + 37 * i) + 6));
  t.push_back(Token::match(9, 16 * 80 + 11));  // after the 15: a symbol again
  for (int i = 0; i < 100; i++) t.push_back(Token::literal(uint8_t('a' + i % 7)));
  return t;
}

TEST(LzDecoderStreams, ForcedTokenStreamsDecodeToTheirMeaning) {
  struct Case {
    const char* what;
    size_t blockTokens;  // 0: the level's own block size
  };
  const Case cases[] = {{"one block", 0}, {"many small blocks", 97}, {"a block per token", 1}};
  std::vector<Token> tokens = EveryCodeKind();
  Reference expected;
  for (auto& k : tokens) expected.apply(k);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LzEncoder encoder(3);
    std::vector<uint8_t> packed;
    encoder.encodeTokens(tokens, false, packed, c.blockTokens);
    EXPECT_EQ(Decode(packed, expected.out.size()), expected.out);
    if (c.blockTokens == 97) {
      EXPECT_GT(encoder.stats().deltaHeaders, 0u);
      EXPECT_GT(encoder.stats().absoluteHeaders, 0u);
    }
  }
}

TEST(LzDecoderStreams, OutputStopsAtTheExpectedSizeAndOtherVersionsDecodeNothing) {
  std::vector<Token> tokens = EveryCodeKind();
  Reference expected;
  for (auto& k : tokens) expected.apply(k);
  LzEncoder encoder(3);
  std::vector<uint8_t> packed;
  encoder.encodeTokens(tokens, false, packed);
  struct Case {
    int version;
    uint64_t expectedSize;
    size_t produced;
  };
  const Case cases[] = {
      {29, expected.out.size(), expected.out.size()},
      {36, expected.out.size(), expected.out.size()},
      {29, 100, 100},
      {20, expected.out.size(), 0},
      {15, expected.out.size(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::vector<uint8_t> out = Decode(packed, c.expectedSize, c.version);
    ASSERT_EQ(out.size(), c.produced);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.out.begin()));
  }
}

TEST(LzDecoderStreams, MatchesAcrossTheWindowEnd) {
  // Fill to just below the window end, then matches whose target and source wrap.
  std::vector<Token> t;
  uint32_t s = 9;
  for (int i = 0; i < 1000; i++) t.push_back(Token::literal(uint8_t(Lcg(s))));
  size_t size = 1000;
  while (size + 258 < lz::kWindowSize - 100) {
    t.push_back(Token::match(258, 700 + Lcg(s) % 300));
    size += 258;
  }
  while (size < lz::kWindowSize - 5) t.push_back(Token::literal(uint8_t(Lcg(s)))), size++;
  t.push_back(Token::match(200, 333));  // the target crosses the window end
  t.push_back(Token::match(100, 150));  // the source crosses it
  t.push_back(Token::match(50, lz::kWindowSize - 1000));  // reaches back almost a window
  Reference expected;
  for (auto& k : t) expected.apply(k);
  LzEncoder encoder(1);
  std::vector<uint8_t> packed;
  encoder.encodeTokens(t, false, packed);
  EXPECT_TRUE(Decode(packed, expected.out.size()) == expected.out);
}

// A block header written field by field, then literal codes.
struct HandStream {
  std::vector<uint8_t> bytes;
  BitWriter w{bytes};
  uint8_t bitLengths[20] = {};
  uint16_t bitCodes[20] = {};

  void nibble(uint32_t v) { w.put(v, 4); }
  void prepare() { vekpack::lz::BuildCanonicalCodes(bitLengths, 20, bitCodes); }
  void lengthSymbol(uint32_t s) { w.put(bitCodes[s], bitLengths[s]); }
};

TEST(LzDecoderStreams, HandMadeHeaders) {
  // Main table: literals 'a' and 'b' with 1 bit each, the block end with 2... lengths coded
  // plainly with symbols 0..2 of the length code.
  auto lengthsFor = [](std::vector<uint8_t>& lengths) {
    lengths.assign(404, 0);
    lengths['a'] = 2, lengths['b'] = 2, lengths[256] = 1;
  };
  struct Case {
    const char* what;
    bool repeatFirst;  // start the 404 list with a repeat-previous code
    const char* output;
  };
  const Case cases[] = {{"plain", false, "abba"}, {"repeat as first entry is damage", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HandStream h;
    // Length code: symbols 0, 1, 2 and 16 with two bits each; 15 as "15, 0" for symbol 19
    // would be too long, so the list ends with a zero run that starts at 18 and claims 7.
    h.bitLengths[0] = 2, h.bitLengths[1] = 2, h.bitLengths[2] = 2, h.bitLengths[16] = 2;
    h.prepare();
    h.w.put(0, 2);  // LZ block, absolute lengths
    h.nibble(2), h.nibble(2), h.nibble(2);
    h.nibble(15), h.nibble(11);  // 13 zeros: symbols 3..15
    h.nibble(2);                 // symbol 16
    h.nibble(0);                 // symbol 17
    h.nibble(15), h.nibble(5);   // zero run at 18 claiming 7: only 18 and 19 remain
    std::vector<uint8_t> lengths;
    lengthsFor(lengths);
    if (c.repeatFirst) {
      h.lengthSymbol(16);
      h.w.put(0, 3);
    }
    for (uint8_t l : lengths) h.lengthSymbol(l);
    // Main codes: 256 -> "0", 'a' -> "10", 'b' -> "11".
    for (char ch : std::string("abba")) h.w.put(ch == 'a' ? 2 : 3, 2);
    h.w.put(0, 1);  // block end
    h.w.put(0, 2);  // the file ends, no new tables
    h.w.align();
    std::vector<uint8_t> out = Decode(h.bytes, 4);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.output);
  }
}

TEST(HuffmanTables, DecodeMatchesTheCanonicalCodes) {
  // Code sets of every length up to 15, as the encoder builds them from skewed counts.
  for (uint32_t n : {2u, 17u, 20u, 60u, 299u}) {
    for (uint32_t skew : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::to_string(n) + " symbols, skew " + std::to_string(skew));
      std::vector<uint32_t> freq(n);
      uint64_t f = 1;
      for (uint32_t i = 0; i < n; i++) {
        freq[i] = uint32_t(f % 1000000007u) + (i % 5 == 3 ? 0 : 1);
        if (i % skew == 0 && f < (1u << 30)) f = f * 2 + 1;
      }
      std::vector<uint8_t> lengths(n);
      std::vector<uint16_t> codes(n);
      vekpack::lz::BuildCodeLengths(freq.data(), n, 15, lengths.data());
      vekpack::lz::BuildCanonicalCodes(lengths.data(), n, codes.data());
      DecodeTable table;
      buildTable(lengths.data(), table, n);
      for (uint32_t sym = 0; sym < n; sym++) {
        if (lengths[sym] == 0) continue;
        ASSERT_LE(lengths[sym], 15);
        for (uint32_t tail : {0u, 0x7FFFu}) {
          uint32_t peek = ((uint32_t(codes[sym]) << (16 - lengths[sym])) | (tail >> lengths[sym])) & 0xFFFF;
          uint32_t length;
          EXPECT_EQ(decodeSlow(table, peek, length), sym);
          EXPECT_EQ(length, lengths[sym]);
          uint32_t q = table.quick[peek >> 6];
          if (lengths[sym] <= 10) EXPECT_EQ(q, sym | (lengths[sym] << 9));
          else EXPECT_EQ(q, 0u);
        }
      }
    }
  }
}

TEST(HuffmanTables, EmptyAndOverfullLengthLists) {
  struct Case {
    const char* what;
    std::vector<uint8_t> lengths;
    uint32_t peek;
    uint32_t symbol;
    uint32_t length;
  };
  const Case cases[] = {
      {"all zero: always the first entry", std::vector<uint8_t>(17, 0), 0x1234, 0, 15},
      {"all zero, high bits", std::vector<uint8_t>(17, 0), 0xFFFF, 0, 15},
      {"overfull, saturated limit", {1, 1, 1}, 0xFFFE, 1, 1},
      {"overfull, first code", {1, 1, 1}, 0x0000, 0, 1},
      {"one symbol of length 1, other half", {0, 0, 1}, 0x8000, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecodeTable table;
    buildTable(c.lengths.data(), table, uint32_t(c.lengths.size()));
    uint32_t length;
    EXPECT_EQ(decodeSlow(table, c.peek, length), c.symbol);
    EXPECT_EQ(length, c.length);
  }
}

}  // namespace
