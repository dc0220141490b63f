/*
 * Turns a filter program file into two prepared filter-machine programs and uses them to transform
 * file data block by block. makeCustomFilter splits the text at the .encode line and assembles
 * both halves. loadCustomFilter reads a file and hands its text to makeCustomFilter.
 * planCustomFilter runs the encoding program on each 64 KiB block, then runs the restoring program
 * on the result. Only when that gives back the original bytes does it write the encoded block in
 * place and record a PlannedFilter pointing at the restoring program's bytes. Both runs share the
 * filter's one machine, whose memory and registers runOn sets up fresh for every run.
 */
#include "vekpack/filters/custom_filter.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "vekpack/filters/filter_assembler.h"
#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

// Runs code over block[0, length) as the module's flush would for a block at fileOffset;
// the result is the output the program announces (empty when it fails or points outside).
std::vector<uint8_t> runOn(zel::FilterVm& vm, zel::VmCode& code, const uint8_t* block, uint32_t length,
                           uint32_t fileOffset) {
  vm.loadMemory(0, block, length);
  uint8_t global[zel::kVmFixedGlobalSize] = {};
  // r3 holds the global area's address, r4 the block length and r6 the block's file offset; the
  // same seven values also fill the first seven words of the global area, and the block itself
  // sits at address 0.
  uint32_t regs[7] = {0, 0, 0, zel::kVmGlobalAddress, length, 0, fileOffset};
  for (int i = 0; i < 7; i++) std::memcpy(global + 4 * i, &regs[i], 4);
  // Block length and file offset also go into their fixed slots of the global area, where programs
  // can read them.
  std::memcpy(global + zel::kGlobalBlockLength, &length, 4);
  std::memcpy(global + zel::kGlobalWrittenLow, &fileOffset, 4);
  vm.loadMemory(zel::kVmGlobalAddress, global, sizeof global);
  for (int i = 0; i < 7; i++) vm.r[i] = regs[i];
  vm.r[7] = zel::kVmMemorySize;
  vm.flags = 0;
  // Each run starts from the prepared code unchanged, so one block's run cannot alter the next
  // block's program.
  zel::VmCode copy = code;  // programs may rewrite their own immediates
  if (!vm.runProgram(copy)) return {};
  // Output address and size are masked into the machine's memory, and an area reaching the end of
  // memory counts as failure.
  uint32_t at = vm.readWord(zel::kVmGlobalAddress + zel::kGlobalOutputAddress) & zel::kVmMemoryMask;
  uint32_t size = vm.readWord(zel::kVmGlobalAddress + zel::kGlobalBlockLength) & zel::kVmMemoryMask;
  if (at + size >= zel::kVmMemorySize) return {};
  return std::vector<uint8_t>(vm.memory() + at, vm.memory() + at + size);
}

}  // namespace

std::shared_ptr<CustomFilter> makeCustomFilter(const std::string& text, const std::string& origin) {
  size_t mark = text.find("\n.encode");
  if (mark == std::string::npos) throw PackError(origin + ": no line \".encode\" before the encoding program", ExitFatal);
  // ".encode" must start a line after the first. The restoring program is everything up to and
  // including the newline before it. The encoding program is everything after the .encode line.
  size_t encodeStart = text.find('\n', mark + 1);
  AssembledProgram restore = assembleFilterProgram(text.substr(0, mark + 1));
  if (!restore.ok) throw PackError(origin + " (restoring program): " + restore.error, ExitFatal);
  AssembledProgram encode =
      assembleFilterProgram(encodeStart == std::string::npos ? std::string() : text.substr(encodeStart + 1));
  if (!encode.ok) throw PackError(origin + " (encoding program): " + encode.error, ExitFatal);
  auto f = std::make_shared<CustomFilter>();
  f->restoreProgram = restore.bytes;
  zel::FilterVm::prepareProgram(restore.bytes.data(), uint32_t(restore.bytes.size()), f->restoreCode);
  zel::FilterVm::prepareProgram(encode.bytes.data(), uint32_t(encode.bytes.size()), f->encodeCode);
  return f;
}

std::shared_ptr<CustomFilter> loadCustomFilter(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError("Cannot open filter program " + path, ExitOpen);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return makeCustomFilter(text, path);
}

std::vector<PlannedFilter> planCustomFilter(uint8_t* data, size_t size, uint64_t fileOffset, CustomFilter& filter) {
  std::vector<PlannedFilter> plan;
  for (size_t b = 0; b < size; b += kCustomBlockSize) {
    const uint32_t n = uint32_t(size - b < kCustomBlockSize ? size - b : kCustomBlockSize);
    // Only the low 32 bits of the file offset reach the programs.
    const uint32_t pos = uint32_t(fileOffset + b);
    // runOn returns a copy, so the restoring run, which reloads the machine's memory, cannot
    // disturb the encoded bytes.
    std::vector<uint8_t> encoded = runOn(*filter.vm, filter.encodeCode, data + b, n, pos);
    if (encoded.size() != n) continue;
    std::vector<uint8_t> restored = runOn(*filter.vm, filter.restoreCode, encoded.data(), n, pos);
    // A block is transformed only when the round trip gives back its exact bytes; otherwise it
    // stays as it was and gets no record.
    if (restored.size() != n || std::memcmp(restored.data(), data + b, n) != 0) continue;
    std::memcpy(data + b, encoded.data(), n);
    PlannedFilter f;
    f.start = b;
    f.length = n;
    // The plan points into filter, so filter must outlive the plan.
    f.customProgram = &filter.restoreProgram;
    plan.push_back(f);
  }
  return plan;
}

}  // namespace vekpack
