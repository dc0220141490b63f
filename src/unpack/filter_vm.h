// The filter machine: 256 KiB of byte-addressed memory, eight 32-bit registers and three
// flags, running prepared programs that undo transforms on decoded data. Programs are
// decoded once into fixed-size instructions whose operands already name their storage,
// so a run does no bit decoding. Every memory access is masked to the machine's memory
// (plus four guard bytes for a word at the last address) and every run has an
// instruction budget, so no program can reach outside the machine or run forever.
#pragma once

#include <cstdint>
#include <vector>

#include "unpack/filter_bits.h"

namespace zel {

constexpr uint32_t kVmMemorySize = 0x40000;
constexpr uint32_t kVmMemoryMask = kVmMemorySize - 1;
constexpr uint32_t kVmGlobalAddress = 0x3C000;
constexpr uint32_t kVmGlobalSize = 0x2000;
constexpr uint32_t kVmFixedGlobalSize = 0x40;
constexpr uint32_t kVmInstructionBudget = 25000000;

// Fixed fields of the global area (offsets from kVmGlobalAddress).
constexpr uint32_t kGlobalBlockLength = 0x1C;   // in: block length; out: output size
constexpr uint32_t kGlobalOutputAddress = 0x20;  // out: output address
constexpr uint32_t kGlobalWrittenLow = 0x24;
constexpr uint32_t kGlobalWrittenHigh = 0x28;
constexpr uint32_t kGlobalUseCount = 0x2C;

constexpr uint32_t kFlagCarry = 1;
constexpr uint32_t kFlagZero = 2;
constexpr uint32_t kFlagSign = 0x80000000u;

enum VmOpcode : uint8_t {
  kOpMove, kOpCompare, kOpAdd, kOpSubtract, kOpJumpIfZero, kOpJumpIfNotZero, kOpIncrement,
  kOpDecrement, kOpJump, kOpXor, kOpAnd, kOpOr, kOpTest, kOpJumpIfSign, kOpJumpIfNotSign,
  kOpJumpIfBelow, kOpJumpIfBelowOrEqual, kOpJumpIfAbove, kOpJumpIfAboveOrEqual, kOpPush,
  kOpPop, kOpCall, kOpReturn, kOpNot, kOpShiftLeft, kOpShiftRight, kOpShiftRightArithmetic,
  kOpNegate, kOpPushAll, kOpPopAll, kOpPushFlags, kOpPopFlags, kOpMoveZeroExtend,
  kOpMoveSignExtend, kOpExchange, kOpMultiply, kOpDivide, kOpAddWithCarry,
  kOpSubtractWithBorrow, kOpNoOperation,
  kOpRunStandardFilter,  // made only for recognised standard programs
  kOpCodeCount = kOpRunStandardFilter
};

// Per-opcode properties, shared with the assembler: bits 0-1 operand count, bit 2 a
// byte-mode bit follows the opcode, bit 3 jump, bit 4 call or return, bit 5 reads the
// flags, bit 6 sets the flags.
constexpr uint8_t kOpOperandMask = 3, kOpHasByteMode = 4, kOpIsJump = 8, kOpIsCallReturn = 16;
extern const uint8_t kVmOpcodeFlags[kOpCodeCount];

enum class OperandKind : uint8_t { Register, Immediate, Memory, None };

struct VmOperand {
  OperandKind kind = OperandKind::None;
  uint32_t value = 0;  // register number, constant, or standard filter kind
  uint32_t base = 0;   // added to the address of a memory operand
  bool absolute = false;  // memory operand without an address register
};

struct VmInstruction {
  uint8_t opcode = kOpReturn;
  bool byteMode = false;
  VmOperand op1, op2;
};

// A prepared program. Immediates written as destinations change the stored instruction,
// so the code is mutable between runs, as the format requires.
struct VmCode {
  std::vector<VmInstruction> instructions;
  std::vector<uint8_t> staticData;
  int standardKind = 0;  // non-zero: recognised standard filter
};

class FilterVm {
 public:
  FilterVm();
  FilterVm(const FilterVm&) = delete;
  FilterVm& operator=(const FilterVm&) = delete;

  // Decodes a program's bytes (checksum byte first). A bad checksum gives a program
  // that only returns; a recognised standard program gives one built-in instruction.
  static void prepareProgram(const uint8_t* bytes, uint32_t length, VmCode& code);

  // Runs code on the current registers, flags and memory; false when the instruction
  // budget ran out.
  bool runProgram(VmCode& code);

  uint8_t* memory() { return memory_.data(); }
  const uint8_t* memory() const { return memory_.data(); }
  uint32_t readWord(uint32_t address) const;
  void writeWord(uint32_t address, uint32_t value);
  // Copies into memory at address (overlap allowed), clipped at the memory end.
  void loadMemory(uint32_t address, const uint8_t* data, uint32_t size);

  uint32_t r[8] = {};
  uint32_t flags = 0;

 private:
  uint32_t* slot(VmOperand& op);
  uint32_t memoryAddress(const VmOperand& op) const;
  uint32_t read(VmOperand& op, bool byteMode);
  void write(VmOperand& op, bool byteMode, uint32_t value);
  void push(uint32_t value);
  uint32_t pop();

  std::vector<uint8_t> memory_;
};

}  // namespace zel
