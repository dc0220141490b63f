// Turns tokens into the bit stream: gathers them into blocks, builds each block's Huffman
// tables, decides whether a block keeps the tables in force or sends a new set (coded
// absolutely or as deltas to the previous set, whichever is shorter), and ends files with
// the continuation bits the decoder expects. Tracks exactly the table state the decoder
// will have, across files of a solid stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vekpack/lz/bit_writer.h"
#include "vekpack/lz/lz_token.h"
#include "unpack/lz_tables.h"

namespace vekpack::lz {

// Slots of the format's codes: length value (0..255), distance - 1, short distance - 1.
uint32_t LengthSlotOf(uint32_t v);
uint32_t DistanceSlotOf(uint32_t v);
uint32_t ShortSlotOf(uint32_t v);

// What the coder chose, for tests and benchmarks.
struct BlockStats {
  uint32_t absoluteHeaders = 0;  // table sets sent on their own
  uint32_t deltaHeaders = 0;     // table sets sent as changes to the previous set
  uint32_t keptTables = 0;       // stretches coded with the tables already in force
};

class BlockCoder {
 public:
  explicit BlockCoder(size_t maxBlockTokens);

  // A non-solid file forgets every table; a solid one keeps them.
  void beginFile(bool solid);
  void add(const Token& t, std::vector<uint8_t>& out) {
    tokens.push_back(t);
    if (tokens.size() >= maxTokens || tokens.size() % kSegmentTokens == 0) segmentDone(out);
  }
  // A filter record: code 257 and then its bytes, 8 bits each, at this point of the stream.
  void addFilterRecord(const uint8_t* record, size_t size, std::vector<uint8_t>& out) {
    records.insert(records.end(), record, record + size);
    add(Token::filterRecord(uint32_t(size)), out);
  }
  // Writes what is gathered and the file's end marker; appends all bytes to out.
  void endFile(std::vector<uint8_t>& out);
  // Writes what is gathered and ends the block with "new block header follows" (when
  // the decoder holds tables; otherwise it reads a header anyway), byte-aligned, for a
  // block of the other kind. The decoder's tables are then no longer in force.
  void handOver(std::vector<uint8_t>& out);
  void setMaxBlockTokens(size_t n) { maxTokens = n; }
  const BlockStats& stats() const { return counts; }
  // Code lengths in force (404, header order), or null before the first table set; the
  // generation changes whenever a new set is sent.
  const uint8_t* tablesInForce() const { return tablesValid ? lengths : nullptr; }
  uint32_t tableGeneration() const { return counts.absoluteHeaders + counts.deltaHeaders; }

 private:
  static constexpr size_t kSegmentTokens = 4096;
  // Counters of all four tables in header order.
  struct Frequencies {
    uint32_t all[::lz::kTableLengths];
    uint32_t* main() { return all; }
    uint32_t* distance() { return all + ::lz::kMainSymbols; }
    uint32_t* low() { return distance() + ::lz::kDistanceSymbols; }
    uint32_t* length() { return low() + ::lz::kLowDistanceSymbols; }
  };

  void segmentDone(std::vector<uint8_t>& out);
  // Codes tokens[0, count) as one stretch of the stream and drops them from the buffer.
  void writeBlock(size_t count, std::vector<uint8_t>& out);
  template <class Sink>
  void codeTokens(const Token* t, size_t count, Sink& sink);
  void count(const Token* t, size_t n, Frequencies& f);
  void writeHeader(BitWriter& w, const uint8_t* lengths, bool delta);
  // The end-of-block code with the tables in force, then what follows it: 1 (one bit) a
  // new block header, 00 the end of the file, keeping the tables.
  void endBlock(uint32_t how, uint32_t bits);
  void drain(std::vector<uint8_t>& out);

  size_t maxTokens;
  BlockStats counts;
  std::vector<Token> tokens;
  std::vector<uint8_t> records;  // bytes of the filter records among tokens, in order
  std::vector<uint8_t> bytes;  // complete bytes not yet handed out
  BitWriter writer{bytes};

  // The decoder's view: whether tables are in force, and the last lengths it read.
  bool tablesValid = false;
  uint8_t lengths[::lz::kTableLengths] = {};
  uint16_t codes[::lz::kTableLengths] = {};
  uint32_t lowBitsLast = 0;
  int32_t lowBitsRepeats = 0;
};

}  // namespace vekpack::lz
