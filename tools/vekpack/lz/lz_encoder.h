// The LZ compressor of vekpack: produces packed data (unpack version 29/36 format) that
// the module's LzDecoder reads. A 4 MiB window with hash-chain match finding, lazy
// evaluation, the recent-distance and short-match codes, Huffman tables built from real
// frequencies (new tables when the statistics change, sent as deltas when smaller), and a
// stream that continues across files for solid archives. Optional filters transform the
// bytes before they are parsed and announce their blocks with filter records in the
// stream. Output is deterministic.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vekpack/filters/stream_filters.h"
#include "vekpack/lz/block_coder.h"
#include "vekpack/lz/lz_token.h"

namespace vekpack::lz {

class MatchFinder;

struct LevelSettings {
  uint32_t chainDepth;   // candidates looked at per position
  uint32_t niceLength;   // stop searching at this length
  uint32_t lazySteps;    // 0 greedy, 1 or 2 positions of look-ahead
  uint32_t blockTokens;  // most tokens per block
};

// Settings of -m1 .. -m5 (level 0 is storing and never reaches the encoder).
LevelSettings SettingsForLevel(int level);

class LzEncoder {
 public:
  // `filters` (optional, not owned): planned over every piece of input before it is
  // parsed, unless another coder of the stream shares them (`use`).
  explicit LzEncoder(int level, StreamFilters* filters = nullptr, FilterUse use = FilterUse::Prepare);
  ~LzEncoder();
  LzEncoder(const LzEncoder&) = delete;
  LzEncoder& operator=(const LzEncoder&) = delete;

  // Starts a file. solid continues the window, distances and tables of the previous file
  // (its FileFlagSolid); otherwise everything starts afresh.
  void beginFile(bool solid);
  // Feeds the file's bytes; packed bytes may be appended to out.
  void write(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  // Ends the file's stream; appends the rest of its packed bytes to out.
  void endFile(std::vector<uint8_t>& out);

  // Hand-over to a PPM block of the same stream: codes everything written, then ends the
  // block with "a new block header follows" on a byte boundary (nothing when the decoder
  // reads a header anyway). The next LZ block sends tables of its own.
  void handOver(std::vector<uint8_t>& out);
  // Bytes another coder of the stream coded (after handOver): they join the window and
  // the match finder, so later matches may reach them; recent distances stay as they are,
  // as in the decoder.
  void follow(const uint8_t* data, size_t size);

  // Codes a given token sequence as one file (tests: every code kind on demand). Tokens
  // must describe valid data for the current window. maxBlockTokens splits into blocks.
  void encodeTokens(const std::vector<Token>& tokens, bool solid, std::vector<uint8_t>& out,
                    size_t maxBlockTokens = 0);
  // Block decisions so far (over all files).
  const BlockStats& stats() const;

 private:
  void parse(size_t end, std::vector<uint8_t>& out);
  // Enters the positions [from, to) that have three bytes to hash into the match finder.
  void addToFinder(size_t from, size_t to);
  void emit(const Token& t, std::vector<uint8_t>& out);
  // Sends the filter records due before `length` bytes at the parse position, then t.
  void emitAt(const Token& t, uint32_t length, std::vector<uint8_t>& out);
  void slideWindow();

  LevelSettings settings;
  std::unique_ptr<MatchFinder> finder;
  std::unique_ptr<BlockCoder> coder;
  StreamFilters* filters = nullptr;  // null without filters (or when they are off)
  bool preparesFilters = true;       // false when the caller prepares shared filters
  std::vector<uint8_t> record;  // scratch for the next filter record
  uint64_t filePrepared = 0;    // bytes of the current file buffered (and filtered)
  uint64_t fileParsed = 0;      // bytes of the current file coded
  std::vector<uint8_t> data;  // history (up to the window) + bytes not yet parsed
  size_t streamStart = 0;     // first byte matches may reach
  size_t cursor = 0;          // next byte to parse
  uint32_t recent[4] = {};
  uint32_t lastDistance = 0, lastLength = 0;
};

// One-shot helper: a whole buffer as one non-solid file.
std::vector<uint8_t> CompressBuffer(const uint8_t* data, size_t size, int level);

}  // namespace vekpack::lz
