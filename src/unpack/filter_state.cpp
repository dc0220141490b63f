// Filter records, the pending list and the filtered flush.
#include "unpack/filter_state.h"

#include "unpack/filter_bits.h"

namespace zel {

namespace {

// Program code must be 1 to 0xFFFF bytes and extra global data at most 0xFFFF bytes; addFilter
// rejects the whole record at or above these sizes.
constexpr uint32_t kMaxProgramSize = 0x10000;
constexpr uint32_t kMaxExtraData = 0x10000;
// Far beyond what any real stream keeps at once; a stream that asks for more is damaged
// and would otherwise make the decoder's memory grow with every few bytes of input.
constexpr size_t kMaxPrograms = 1024;
// Only occupied slots count against this limit; addFilter skips null slots when it counts.
constexpr size_t kMaxPending = 8192;

// Writes little-endian, the same byte order FilterVm::readWord uses, so a filter program reads
// these fields back as words.
void putLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

// Every caller in this file goes through here, so the machine exists before any memory load or
// run.
FilterVm& FilterState::vm() {
  if (!vm_) vm_ = std::make_unique<FilterVm>();
  return *vm_;
}

// Programs and pending filters are cleared together, because each pending filter points at a
// program in filterPrograms_.
void FilterState::resetFilters() {
  filterPrograms_.clear();
  pendingFilters_.clear();
  lastFilterLengths_.clear();
  lastFilterIndex_ = 0;
}

// Bits of first: 0x80 an explicit program number (0 resets all programs), 0x40 adds 258 to the
// start, 0x20 an explicit length, 0x10 a register mask, 0x08 extra global data. Any failure
// returns false before the commit step, and the caller ends the file.
bool FilterState::addFilter(uint8_t first, const uint8_t* bytes, uint32_t length, uint32_t decodePos,
                            uint32_t flushPos) {
  FilterBits in(bytes, length);
  vm();

  // Parse everything into locals first: a rejected record leaves the state untouched.
  bool reset = false;
  // Without bit 0x80 the record reuses the program the previous record used.
  uint32_t index = lastFilterIndex_;
  if (first & 0x80) {
    uint32_t n = in.readNumber();
    reset = n == 0;
    // Stream numbers are one-based. For example, n = 3 selects index 2; with two known programs
    // that makes a new program, and with one known program it is rejected below.
    index = reset ? 0 : n - 1;
  }
  const size_t known = reset ? 0 : filterPrograms_.size();
  if (index > known) return false;
  const bool isNew = index == known;
  if (isNew && known >= kMaxPrograms) return false;

  auto filter = std::make_unique<PendingFilter>();
  // A new program starts at 0, and each reuse is one more than the program's stored count.
  filter->useCount = isNew ? 0 : filterPrograms_[index]->useCount + 1;
  uint32_t start = in.readNumber();
  if (first & 0x40) start += 258;
  // The start is relative to decodePos and wraps in the window: decodePos 0x3FFFF0 with start 0x20
  // gives 0x10.
  filter->filterStart = (decodePos + start) & kFilterWindowMask;
  filter->filterLength = (first & 0x20) ? in.readNumber() : (isNew ? 0 : lastFilterLengths_[index]);
  // Example: with decodePos 0x100 and flushPos 0x80, the distance is 0x3FFF80. A start at least
  // that large lands in the unflushed bytes behind decodePos, one window lap ahead, so the next
  // flush passes this filter over once.
  filter->skipNextFlush = flushPos != decodePos && start >= ((flushPos - decodePos) & kFilterWindowMask);

  // Defaults are R3 = global area address, R4 = block length and R5 = use count; mask bit i then
  // replaces Ri from the stream, for R0 to R6.
  uint32_t* regs = filter->initRegisters;
  regs[3] = kVmGlobalAddress;
  regs[4] = filter->filterLength;
  regs[5] = filter->useCount;
  if (first & 0x10) {
    uint32_t mask = in.take(7);
    for (int i = 0; i < 7; i++)
      if (mask & (1u << i)) regs[i] = in.readNumber();
  }

  std::unique_ptr<FilterProgram> made;
  FilterProgram* program;
  if (isNew) {
    uint32_t codeSize = in.readNumber();
    if (codeSize == 0 || codeSize >= kMaxProgramSize) return false;
    std::vector<uint8_t> code(codeSize);
    for (uint8_t& b : code) b = in.takeByte();
    // This check runs before the program is built, so a truncated code body leaves nothing half
    // made.
    if (in.overran()) return false;
    made = std::make_unique<FilterProgram>();
    program = made.get();
    FilterVm::prepareProgram(code.data(), codeSize, program->code);
  } else {
    program = filterPrograms_[index].get();
  }
  filter->program = program;
  const std::vector<uint8_t>& data = program->code.staticData;
  // Static data is kept only when it is smaller than the global area; runFilter places it after
  // the global bytes.
  if (!data.empty() && data.size() < kVmGlobalSize) filter->programData = data;

  std::vector<uint8_t>& global = filter->globalArea;
  // The fixed part is 0x40 zero bytes. R0 to R6 fill its first 28 bytes, followed by the block
  // length and use count at their fixed offsets.
  global.assign(kVmFixedGlobalSize, 0);
  for (int i = 0; i < 7; i++) putLe32(&global[4 * size_t(i)], regs[i]);
  putLe32(&global[kGlobalBlockLength], filter->filterLength);
  putLe32(&global[kGlobalUseCount], filter->useCount);
  if (first & 0x08) {
    uint32_t n = in.readNumber();
    if (n >= kMaxExtraData) return false;
    global.resize(kVmFixedGlobalSize + size_t(n));
    for (uint32_t i = 0; i < n; i++) global[kVmFixedGlobalSize + i] = in.takeByte();
  }
  if (in.overran()) return false;

  // The limit is checked last among the rejections, so the pending list is only touched once the
  // whole record has parsed.
  size_t pending = 0;
  for (const auto& slot : pendingFilters_) pending += slot != nullptr;
  if (pending >= kMaxPending) return false;

  // Commit.
  if (reset) resetFilters();
  if (isNew) {
    filterPrograms_.push_back(std::move(made));
    lastFilterLengths_.push_back(0);
  } else {
    // A reused program records the new count, so the next record using it counts one higher.
    program->useCount = filter->useCount;
  }
  lastFilterIndex_ = index;
  lastFilterLengths_[index] = filter->filterLength;
  // Null slots left by earlier flushes are squeezed out in order, so the filters stay in arrival
  // order and the new one goes last.
  size_t used = 0;
  for (auto& slot : pendingFilters_)
    if (slot) pendingFilters_[used++] = std::move(slot);
  pendingFilters_.resize(used);
  pendingFilters_.push_back(std::move(filter));
  return true;
}

// R6 and the written-size fields are filled at run time, not when the record was parsed, because
// output grows between the two.
void FilterState::runFilter(PendingFilter& filter, uint64_t writtenSize) {
  FilterVm& m = vm();
  filter.initRegisters[6] = uint32_t(writtenSize);
  putLe32(&filter.globalArea[kGlobalWrittenLow], uint32_t(writtenSize));
  putLe32(&filter.globalArea[kGlobalWrittenHigh], uint32_t(writtenSize >> 32));

  for (int i = 0; i < 7; i++) m.r[i] = filter.initRegisters[i];
  uint32_t globalSize = uint32_t(filter.globalArea.size());
  // The global area is clipped to 0x2000 bytes, and program data only fills what remains of that
  // space.
  if (globalSize > kVmGlobalSize) globalSize = kVmGlobalSize;
  m.loadMemory(kVmGlobalAddress, filter.globalArea.data(), globalSize);
  uint32_t dataSize = uint32_t(filter.programData.size());
  if (dataSize > kVmGlobalSize - globalSize) dataSize = kVmGlobalSize - globalSize;
  m.loadMemory(kVmGlobalAddress + globalSize, filter.programData.data(), dataSize);
  // The stack pointer starts at the memory end, which runProgram treats as an empty stack when it
  // returns.
  m.r[7] = kVmMemorySize;
  m.flags = 0;

  VmCode& code = filter.program->code;
  if (!m.runProgram(code)) code.instructions.front() = VmInstruction();  // disabled from now on

  // The program reports its output through the global area. A region running to the memory end or
  // past it becomes empty: address 0x3F000 with size 0x2000 reaches 0x41000, so both become 0.
  uint32_t address = m.readWord(kVmGlobalAddress + kGlobalOutputAddress) & kVmMemoryMask;
  uint32_t size = m.readWord(kVmGlobalAddress + kGlobalBlockLength) & kVmMemoryMask;
  if (address + size >= kVmMemorySize) address = size = 0;
  // The pointer is into machine memory and stays valid only until the next load or run.
  filter.output = m.memory() + address;
  filter.outputSize = size;
}

// border is the next unwritten window byte and ready counts decoded bytes from border to
// decodePos. Filters are visited in arrival order.
void FilterState::applyPendingFilters(const uint8_t* window, uint32_t decodePos, uint32_t& flushPos,
                                      FilterOutput& out) {
  uint32_t border = flushPos;
  uint32_t ready = (decodePos - border) & kFilterWindowMask;
  for (size_t i = 0; i < pendingFilters_.size(); i++) {
    PendingFilter* f = pendingFilters_[i].get();
    if (!f) continue;
    if (f->skipNextFlush) {
      f->skipNextFlush = false;
      continue;
    }
    const uint32_t start = f->filterStart, length = f->filterLength;
    // A filter whose start is not yet inside the ready region stays pending.
    if (((start - border) & kFilterWindowMask) >= ready) continue;
    if (border != start) {
      out.emitRange(border, start);
      border = start;
      ready = (decodePos - border) & kFilterWindowMask;
    }
    // When the block is not completely decoded, writing stops at its start. Skip flags on it and
    // on later filters are cleared so the next flush considers them.
    if (length > ready) {
      for (size_t j = i; j < pendingFilters_.size(); j++)
        if (pendingFilters_[j]) pendingFilters_[j]->skipNextFlush = false;
      flushPos = border;
      return;
    }
    const uint32_t end = (start + length) & kFilterWindowMask;
    FilterVm& m = vm();
    // A block ending exactly at the window end (end 0) is contiguous. Otherwise it wraps: start
    // 0x3FFF00 with length 0x200 ends at 0x100, so 0x100 bytes come from the tail and 0x100 from
    // the window head.
    if (start < end || end == 0) {
      m.loadMemory(0, window + start, length);
    } else {
      m.loadMemory(0, window + start, kFilterWindowSize - start);
      m.loadMemory(kFilterWindowSize - start, window, end);
    }
    runFilter(*f, out.writtenSize());
    const uint8_t* output = f->output;
    uint32_t outputSize = f->outputSize;
    // The freed slot stays null until the next addFilter compacts the list.
    pendingFilters_[i].reset();

    // Filters chained on the same block each take the previous one's output.
    while (i + 1 < pendingFilters_.size()) {
      PendingFilter* next = pendingFilters_[i + 1].get();
      // Chaining needs the same start, a length equal to the previous output size, and no pending
      // skip.
      if (!next || next->filterStart != start || next->filterLength != outputSize || next->skipNextFlush) break;
      // loadMemory does nothing when the output already sits at address 0, and its memmove handles
      // overlap otherwise.
      m.loadMemory(0, output, outputSize);
      runFilter(*next, out.writtenSize());
      output = next->output;
      outputSize = next->outputSize;
      pendingFilters_[++i].reset();
    }

    out.writeFiltered(output, outputSize);
    // The border advances by the input block length whatever the output size was.
    border = end;
    ready = (decodePos - border) & kFilterWindowMask;
  }
  // Raw bytes after the last filtered block are written, and flushPos catches up to decodePos.
  out.emitRange(border, decodePos);
  flushPos = decodePos;
}

}  // namespace zel
