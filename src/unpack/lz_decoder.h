// The LZ decoder: turns one file's packed data (versions 29 and 36) into its bytes. Blocks
// of Huffman-coded literals and matches against a 4 MiB window, PPM blocks and embedded
// filter records; in a solid archive the window, tables, distances and models carry over
// from file to file. Output leaves the window in large pieces, only when the undelivered
// part nearly fills it and at the end of a file. Damaged data never ends the run: decoding
// stops or yields wrong bytes, and the caller's CRC check reports it.
#pragma once

#include <cstdint>

#include "unpack/bit_reader.h"
#include "unpack/huffman.h"
#include "unpack/lz_io.h"
#include "unpack/lz_tables.h"
#include "unpack/filter_state.h"
#include "unpack/ppm_decoder.h"

class UnpackStream;

class LzDecoder {
 public:
  LzDecoder();
  ~LzDecoder();
  LzDecoder(const LzDecoder&) = delete;
  LzDecoder& operator=(const LzDecoder&) = delete;

  // Binds the decoder to the extraction stream (adapter owned by the decoder).
  void create(UnpackStream* stream);
  // Binds it to any other source and sink (not owned).
  void create(LzIo* io);

  // Decodes one file of `expectedSize` bytes. Versions other than 29 and 36 do nothing,
  // so the caller's CRC check fails. solid continues the previous file's state.
  void decode(int version, bool solid);

  uint64_t expectedSize = 0;  // set by the caller before each file
  uint64_t writtenSize = 0;   // bytes counted as output of this file

  // Start of a file: a clean state unless solid; the bit input always restarts.
  void startFile(bool solid);

 private:
  enum class BlockKind { Lz, Ppm };

  bool readBlockTables();
  bool handleBlockEnd();
  void decodeLoop();
  bool decodePpmStep();
  void copyMatch(uint32_t length, uint32_t distance);
  void flush();
  void emitRange(uint32_t from, uint32_t to);
  void emitCapped(const uint8_t* data, uint32_t size);
  bool refill() { return input.refill(io); }

  // Seams for the filter machine and the PPM model; the stand-ins end the file.
  bool readFilterRecordLz();
  bool readFilterRecordPpm();
  void resetFilters();
  bool ppmStartBlock();
  int ppmDecodeChar();

  BitReader input;
  LzIo* io = nullptr;
  LzIo* ownedIo = nullptr;
  uint8_t* window = nullptr;
  uint32_t decodePos = 0;
  uint32_t flushPos = 0;
  uint32_t recentDistances[4] = {};
  uint32_t repeatDistance = 0;
  uint32_t repeatLength = 0;
  uint32_t lowBitsLast = 0;
  int32_t lowBitsRepeats = 0;

  DecodeTable mainTable;
  DecodeTable distanceTable;
  DecodeTable lowDistanceTable;
  DecodeTable repeatLengthTable;
  DecodeTable bitLengthTable;
  uint8_t previousLengths[lz::kTableLengths] = {};
  bool tablesValid = false;
  BlockKind blockKind = BlockKind::Lz;
  int32_t ppmEscape = 2;
  PpmDecoder ppm;  // model memory kept across blocks and solid files
  zel::FilterState filters;  // programs, pending filters and their machine
  struct FilterSink;         // the flush's output side, for the filters
};
