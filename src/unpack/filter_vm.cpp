// Preparation and execution of filter programs. Preparation turns the program's bit
// stream into an array of instructions once; execution walks that array with an
// instruction budget. Addresses are always masked, so a hostile program stays inside
// the machine's memory.
#include "unpack/filter_vm.h"

#include <cstring>

#include "unpack/filter_standard.h"

namespace zel {

// Indexed by opcode. prepareProgram only produces opcodes 0 to 39 from the bit stream, so every
// lookup stays within the table.
const uint8_t kVmOpcodeFlags[kOpCodeCount] = {
    6,  70, 70, 70, 41, 41, 69, 69, 9,  70, 70, 70, 70, 41, 41, 41, 41, 41, 41, 1,
    1,  17, 16, 5,  70, 70, 70, 69, 0,  0,  32, 64, 2,  2,  6,  6,  6,  102, 102, 0};

// Four extra bytes let readWord and writeWord touch a word at the last masked address, 0x3FFFF,
// without leaving the buffer.
FilterVm::FilterVm() : memory_(kVmMemorySize + 4, 0) {}

uint32_t FilterVm::readWord(uint32_t address) const {
  // The address wraps into memory, for example 0x40010 reads at 0x10.
  const uint8_t* p = memory_.data() + (address & kVmMemoryMask);
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void FilterVm::writeWord(uint32_t address, uint32_t value) {
  uint8_t* p = memory_.data() + (address & kVmMemoryMask);
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value >> 16);
  p[3] = uint8_t(value >> 24);
}

void FilterVm::loadMemory(uint32_t address, const uint8_t* data, uint32_t size) {
  // A copy onto itself is skipped. Sizes are clipped at the memory end: address 0x3FF00 with size
  // 0x200 copies only 0x100 bytes.
  if (address >= kVmMemorySize || data == memory_.data() + address) return;
  if (size > kVmMemorySize - address) size = kVmMemorySize - address;
  if (size) std::memmove(memory_.data() + address, data, size);
}

namespace {

// The top bits of the next 16 choose the kind. Bit 15 set is a register in bits 14 to 12, so
// 0xA000 is R2. Prefix 00 is an immediate: 8 bits in byte mode, otherwise a number. Prefix 01 is
// memory through a register, through a register plus base, or at an absolute base.
void decodeOperand(FilterBits& in, bool byteMode, VmOperand& op) {
  uint32_t v = in.peek16();
  if (v & 0x8000) {
    op.kind = OperandKind::Register;
    op.value = (v >> 12) & 7;
    in.skip(4);
  } else if ((v & 0xC000) == 0) {
    op.kind = OperandKind::Immediate;
    if (byteMode) {
      op.value = (v >> 6) & 0xFF;
      in.skip(10);
    } else {
      in.skip(2);
      op.value = in.readNumber();
    }
  } else {
    op.kind = OperandKind::Memory;
    if ((v & 0x2000) == 0) {
      op.value = (v >> 10) & 7;
      in.skip(6);
    } else if ((v & 0x1000) == 0) {
      op.value = (v >> 9) & 7;
      in.skip(7);
      op.base = in.readNumber();
    } else {
      op.absolute = true;
      in.skip(4);
      op.base = in.readNumber();
    }
  }
}

// Immediate targets of jumps and calls: 256 and up are absolute instruction indexes,
// smaller values are short forward or backward offsets.
uint32_t jumpTarget(uint32_t d, uint32_t index) {
  // Examples: d = 300 is instruction 44, d = 20 at index 5 gives 17, and d = 200 at index 100
  // gives 36.
  if (d >= 256) return d - 256;
  if (d >= 136) return index + d - 264;
  if (d >= 16) return index + d - 8;
  if (d >= 8) return index + d - 16;
  return index + d;
}

}  // namespace

// The checksum byte must equal the XOR of all the other bytes. A mismatch, or an empty program,
// leaves only the closing return, so the filter produces no change.
void FilterVm::prepareProgram(const uint8_t* bytes, uint32_t length, VmCode& code) {
  code.instructions.clear();
  code.staticData.clear();
  code.standardKind = 0;
  FilterBits in(bytes, length);
  length = in.length();

  uint8_t sum = 0;
  for (uint32_t i = 1; i < length; i++) sum ^= in.data()[i];
  if (length > 0 && sum == in.data()[0]) {
    in.skip(8);
    // Recognition is checked first. A match replaces the whole program with one built-in
    // instruction, and its bit stream is never decoded.
    StandardFilter kind = recognizeStandardFilter(in.data(), length);
    if (kind != StandardFilter::None) {
      VmInstruction run;
      run.opcode = kOpRunStandardFilter;
      run.op1.value = uint32_t(kind);
      code.instructions.push_back(run);
      code.standardKind = int(kind);
    } else {
      // The optional static data is a count-plus-one of bytes, stopped early at the end of the
      // program bytes.
      if (in.take(1)) {
        uint32_t n = in.readNumber() + 1;
        for (uint32_t i = 0; i < n && in.bytePosition() < length; i++) code.staticData.push_back(in.takeByte());
      }
      while (in.bytePosition() < length) {
        VmInstruction ins;
        uint32_t v = in.peek16();
        // Bit 15 clear gives a 4-bit opcode 0 to 7. Set gives a 6-bit field 32 to 63 minus 24, so
        // 8 to 39. For example 0x9000 has field 36, which is opcode 12, kOpTest.
        if (v & 0x8000) {
          ins.opcode = uint8_t((v >> 10) - 24);
          in.skip(6);
        } else {
          ins.opcode = uint8_t(v >> 12);
          in.skip(4);
        }
        uint8_t props = kVmOpcodeFlags[ins.opcode];
        if (props & kOpHasByteMode) ins.byteMode = in.take(1) != 0;
        uint32_t operands = props & kOpOperandMask;
        if (operands >= 1) decodeOperand(in, ins.byteMode, ins.op1);
        if (operands == 2) decodeOperand(in, ins.byteMode, ins.op2);
        // Only one-operand jumps, calls and returns with immediate targets are rewritten to
        // absolute indexes, using this instruction's own index. A register operand is read as the
        // target at run time.
        if (operands == 1 && ins.op1.kind == OperandKind::Immediate && (props & (kOpIsJump | kOpIsCallReturn)))
          ins.op1.value = jumpTarget(ins.op1.value, uint32_t(code.instructions.size()));
        code.instructions.push_back(ins);
      }
    }
  }
  // A default instruction is a return. With the stack pointer at the memory end it ends the run,
  // so running off the program finishes it.
  code.instructions.push_back(VmInstruction());  // the closing return
}

// Storage of a register or immediate operand (an immediate, and an operand a program
// left out, is its own value field).
uint32_t* FilterVm::slot(VmOperand& op) {
  // Writing to an immediate destination changes the stored instruction, and the change carries
  // into later runs of the same program.
  return op.kind == OperandKind::Register ? &r[op.value & 7] : &op.value;
}

uint32_t FilterVm::memoryAddress(const VmOperand& op) const {
  // The register plus base wraps in memory, so R1 = 0x3FFFE with base 4 addresses 0x2.
  return ((op.absolute ? 0 : r[op.value & 7]) + op.base) & kVmMemoryMask;
}

uint32_t FilterVm::read(VmOperand& op, bool byteMode) {
  if (op.kind == OperandKind::Memory) {
    uint32_t address = memoryAddress(op);
    return byteMode ? memory_[address] : readWord(address);
  }
  uint32_t v = *slot(op);
  // A byte-mode register read sees only the low 8 bits.
  return byteMode ? v & 0xFF : v;
}

void FilterVm::write(VmOperand& op, bool byteMode, uint32_t value) {
  if (op.kind == OperandKind::Memory) {
    uint32_t address = memoryAddress(op);
    if (byteMode)
      memory_[address] = uint8_t(value);
    else
      writeWord(address, value);
    return;
  }
  uint32_t* p = slot(op);
  *p = byteMode ? (*p & ~0xFFu) | (value & 0xFF) : value;
}

void FilterVm::push(uint32_t value) {
  // R7 moves down first, so with R7 at 0x40000 the first push stores at 0x3FFFC.
  r[7] -= 4;
  writeWord(r[7], value);
}

uint32_t FilterVm::pop() {
  uint32_t v = readWord(r[7]);
  r[7] += 4;
  return v;
}

namespace {

// Flags after an arithmetic or logic result: zero alone, or sign plus carry.
inline uint32_t resultFlags(uint32_t result, bool carry) {
  // A zero result sets only the zero flag and drops carry. resultFlags always sees the full 32-bit
  // result, even in byte mode.
  return result == 0 ? kFlagZero : (result & kFlagSign) | (carry ? kFlagCarry : 0);
}

inline uint32_t shiftFlags(uint32_t result, bool carry) {
  // Unlike resultFlags, the carry out of a shift survives a zero result.
  return (carry ? kFlagCarry : 0) | (result == 0 ? kFlagZero : (result & kFlagSign));
}

}  // namespace

bool FilterVm::runProgram(VmCode& code) {
  VmInstruction* ins = code.instructions.data();
  const uint32_t count = uint32_t(code.instructions.size());
  // Each straight instruction and each taken transfer spends one unit. The budget is only tested
  // on transfers and returns, which any loop must pass through.
  int64_t budget = kVmInstructionBudget;
  uint32_t ip = 0;
  while (ip < count) {
    VmInstruction& in = ins[ip];
    const bool b = in.byteMode;
    uint32_t target = 0;
    bool transfer = false;
    switch (in.opcode) {
      case kOpMove: write(in.op1, b, read(in.op2, b)); break;
      case kOpCompare: {
        uint32_t x = read(in.op1, b), res = x - read(in.op2, b);
        // Carry means a borrow: 3 - 5 gives 0xFFFFFFFE, which is above 3, so carry and sign are
        // set.
        flags = resultFlags(res, res > x);
        break;
      }
      case kOpAdd: {
        uint32_t x = read(in.op1, b), res = x + read(in.op2, b);
        flags = resultFlags(res, res < x);
        write(in.op1, b, res);
        break;
      }
      case kOpSubtract: {
        uint32_t x = read(in.op1, b), res = x - read(in.op2, b);
        flags = resultFlags(res, res > x);
        write(in.op1, b, res);
        break;
      }
      case kOpAddWithCarry: {
        uint32_t c = flags & kFlagCarry;
        uint32_t x = read(in.op1, b), res = x + read(in.op2, b) + c;
        // When res equals x with a carry in, the second operand plus the carry wrapped through a
        // full 2^32, so carry is set.
        flags = resultFlags(res, res < x || (res == x && c));
        write(in.op1, b, res);
        break;
      }
      case kOpSubtractWithBorrow: {
        uint32_t c = flags & kFlagCarry;
        uint32_t x = read(in.op1, b), res = x - read(in.op2, b) - c;
        flags = resultFlags(res, res > x || (res == x && c));
        write(in.op1, b, res);
        break;
      }
      case kOpIncrement:
      case kOpDecrement: {
        uint32_t res = read(in.op1, b) + (in.opcode == kOpIncrement ? 1 : uint32_t(-1));
        flags = resultFlags(res, false);
        write(in.op1, b, res);
        break;
      }
      case kOpXor:
      case kOpAnd:
      case kOpOr: {
        uint32_t x = read(in.op1, b), y = read(in.op2, b);
        uint32_t res = in.opcode == kOpXor ? x ^ y : in.opcode == kOpAnd ? x & y : x | y;
        flags = resultFlags(res, false);
        write(in.op1, b, res);
        break;
      }
      case kOpTest: flags = resultFlags(read(in.op1, b) & read(in.op2, b), false); break;
      case kOpNegate: {
        uint32_t res = 0 - read(in.op1, b);
        flags = resultFlags(res, true);
        write(in.op1, b, res);
        break;
      }
      case kOpNot: write(in.op1, b, ~read(in.op1, b)); break;
      case kOpShiftLeft:
      case kOpShiftRight:
      case kOpShiftRightArithmetic: {
        // back selects the last bit shifted out. Left: 0x40000001 by 2 gives 4 with carry from bit
        // 31 of x<<1. Right: 6 by 2 gives 1 with carry from bit 0 of x>>1.
        uint32_t x = read(in.op1, b), n = read(in.op2, b) & 31, back = (n - 1) & 31;
        uint32_t res;
        bool carry;
        if (in.opcode == kOpShiftLeft) {
          res = x << n;
          carry = ((x << back) & 0x80000000u) != 0;
        } else {
          res = in.opcode == kOpShiftRight ? x >> n : uint32_t(int32_t(x) >> n);
          carry = ((x >> back) & 1) != 0;
        }
        flags = shiftFlags(res, carry);
        write(in.op1, b, res);
        break;
      }
      case kOpJump: transfer = true; break;
      case kOpJumpIfZero: transfer = (flags & kFlagZero) != 0; break;
      case kOpJumpIfNotZero: transfer = (flags & kFlagZero) == 0; break;
      case kOpJumpIfSign: transfer = (flags & kFlagSign) != 0; break;
      case kOpJumpIfNotSign: transfer = (flags & kFlagSign) == 0; break;
      case kOpJumpIfBelow: transfer = (flags & kFlagCarry) != 0; break;
      case kOpJumpIfBelowOrEqual: transfer = (flags & (kFlagCarry | kFlagZero)) != 0; break;
      case kOpJumpIfAbove: transfer = (flags & (kFlagCarry | kFlagZero)) == 0; break;
      case kOpJumpIfAboveOrEqual: transfer = (flags & kFlagCarry) == 0; break;
      case kOpPush: push(read(in.op1, false)); break;
      case kOpPop: write(in.op1, false, pop()); break;
      case kOpCall:
        push(ip + 1);
        transfer = true;
        break;
      case kOpReturn:
        // A stack pointer at or beyond the memory end means an empty stack, so the return ends the
        // run successfully.
        if (r[7] >= kVmMemorySize) return true;
        target = readWord(r[7]);
        // A return address outside the program also ends the run successfully.
        if (target >= count) return true;
        if (--budget <= 0) return false;
        r[7] += 4;
        ip = target;
        continue;
      case kOpPushAll: {
        uint32_t sp = r[7];
        // R0 goes to sp-4 and R7 to sp-32, and the stack pointer ends at sp-32.
        for (int i = 0; i < 8; i++) writeWord(sp - 4 * uint32_t(i + 1), r[i]);
        r[7] = sp - 32;
        break;
      }
      case kOpPopAll: {
        uint32_t sp = r[7];
        // Reads back in reverse, so R7 comes first from sp and gets the stack pointer saved by
        // kOpPushAll. The later reads use the local copy of sp.
        for (int i = 0; i < 8; i++) r[7 - i] = readWord(sp + 4 * uint32_t(i));
        break;
      }
      case kOpPushFlags: push(flags); break;
      case kOpPopFlags: flags = pop(); break;
      case kOpMoveZeroExtend: write(in.op1, false, read(in.op2, true)); break;
      case kOpMoveSignExtend: write(in.op1, false, uint32_t(int32_t(int8_t(read(in.op2, true))))); break;
      case kOpExchange: {
        uint32_t x = read(in.op1, b);
        write(in.op1, b, read(in.op2, b));
        write(in.op2, b, x);
        break;
      }
      case kOpMultiply: write(in.op1, b, read(in.op1, b) * read(in.op2, b)); break;
      case kOpDivide: {
        uint32_t d = read(in.op2, b);
        // Division by zero leaves the destination unchanged.
        if (d != 0) write(in.op1, b, read(in.op1, b) / d);
        break;
      }
      case kOpNoOperation: break;
      case kOpRunStandardFilter: runStandardFilter(StandardFilter(in.op1.value), *this); break;
      default: break;
    }
    if (transfer) {
      // The target comes from the operand, so prepared immediates give fixed indexes and register
      // operands give computed ones. A target outside the program ends the run successfully.
      target = read(in.op1, false);
      if (target >= count) return true;
      if (--budget <= 0) return false;
      ip = target;
      continue;
    }
    ip++;
    budget--;
  }
  return true;
}

}  // namespace zel
