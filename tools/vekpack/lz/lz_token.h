// One coded step of an LZ stream as the encoder decides it, before Huffman coding.
#pragma once

#include <cstdint>

namespace vekpack::lz {

enum class TokenKind : uint8_t {
  Literal,    // value = byte
  Match,      // new match: length (bonus included), distance
  Recent,     // value = index 0..3 into the recent distances; length
  Short,      // length 2 at distance 1..256
  RepeatLast, // the last match again (code 258)
  Filter,     // a filter record (code 257); distance = its byte count, the bytes kept aside
};

struct Token {
  TokenKind kind = TokenKind::Literal;
  // Match only: code the low distance bits with the repeat symbol when they equal the last
  // low bits; the next 15 matches with low bits then must share them. The encoder never
  // asks for this on its own; streams built for tests may.
  bool lowRepeat = false;
  uint16_t value = 0;
  uint16_t length = 0;
  uint32_t distance = 0;

  static Token literal(uint8_t b) { return Token{TokenKind::Literal, false, b, 1, 0}; }
  static Token match(uint32_t length, uint32_t distance) {
    return Token{TokenKind::Match, false, 0, uint16_t(length), distance};
  }
  static Token recent(uint32_t index, uint32_t length) {
    return Token{TokenKind::Recent, false, uint16_t(index), uint16_t(length), 0};
  }
  static Token shortMatch(uint32_t distance) {
    return Token{TokenKind::Short, false, 0, 2, distance};
  }
  static Token repeatLast() { return Token{TokenKind::RepeatLast, false, 0, 0, 0}; }
  static Token filterRecord(uint32_t size) { return Token{TokenKind::Filter, false, 0, 0, size}; }
};

}  // namespace vekpack::lz
