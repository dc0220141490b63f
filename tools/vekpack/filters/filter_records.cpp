/*
 * Encodes one planned filter as a record: a first byte holding flags and the body length, then a
 * bit-packed body. The writer keeps a list of the programs sent since reset, with each one's last
 * block length, plus the last index used. This lets later records leave out the program, its index
 * and an unchanged length. Programs are matched by address, so each must stay alive and in place
 * while it is listed.
 */
#include "vekpack/filters/filter_records.h"

#include <cstddef>

#include "vekpack/filters/filter_bit_writer.h"
#include "vekpack/filters/standard_programs.h"

namespace vekpack {

void FilterRecordWriter::reset() {
  programs_.clear();
  lastIndex_ = 0;
}

std::vector<uint8_t> FilterRecordWriter::record(const PlannedFilter& filter, uint32_t distance) {
  const std::vector<uint8_t>& program =
      filter.customProgram ? *filter.customProgram : standardProgram(filter.kind);
  uint32_t index = 0;
  while (index < programs_.size() && programs_[index].program != &program) index++;
  const bool isNew = index == programs_.size();

  uint8_t first = 0;
  FilterBitWriter body;
  if (isNew || index != lastIndex_) {
    first |= 0x80;
    body.putNumber(index + 1);
  }
  body.putNumber(distance);
  if (isNew || programs_[index].lastLength != filter.length) {
    first |= 0x20;
    body.putNumber(filter.length);
  }
  if (filter.kind == zel::StandardFilter::Delta) {
    first |= 0x10;
    body.put(1, 7);  // R0 only
    body.putNumber(filter.channels);
  }
  if (isNew) {
    body.putNumber(uint32_t(program.size()));
    for (uint8_t b : program) body.putByte(b);
  }
  if (!filter.extraData.empty()) {
    first |= 0x08;
    body.putNumber(uint32_t(filter.extraData.size()));
    for (uint8_t b : filter.extraData) body.putByte(b);
  }

  if (isNew) programs_.push_back({&program, filter.length});
  programs_[index].lastLength = filter.length;
  lastIndex_ = index;

  const std::vector<uint8_t>& bytes = body.bytes();
  std::vector<uint8_t> out;
  // A body of up to 6 bytes stores n-1 in the low bits; up to 262 bytes stores 6 plus a byte n-7;
  // anything longer stores 7 plus two bytes, high first; n = 10 gives 6, then 3.
  const size_t n = bytes.size();  // at least 1: the distance is always there
  if (n <= 6) {
    out.push_back(uint8_t(first | (n - 1)));
  } else if (n <= 262) {
    out.push_back(uint8_t(first | 6));
    out.push_back(uint8_t(n - 7));
  } else {
    out.push_back(uint8_t(first | 7));
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n));
  }
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace vekpack
