// The filter machine: instruction decoding, jump targets, flag rules, the stack, the
// budget, and programs assembled from text running on real memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unpack/filter_vm.h"
#include "vekpack/filters/filter_assembler.h"

using namespace zel;

namespace {

std::vector<uint8_t> assemble(const std::string& source) {
  vekpack::AssembledProgram p = vekpack::assembleFilterProgram(source);
  EXPECT_TRUE(p.ok) << p.error;
  return p.bytes;
}

VmCode prepare(const std::string& source) {
  std::vector<uint8_t> bytes = assemble(source);
  VmCode code;
  FilterVm::prepareProgram(bytes.data(), uint32_t(bytes.size()), code);
  return code;
}

// Runs a program the way a filter does: stack at the top of memory, flags clear.
bool run(FilterVm& vm, VmCode& code) {
  vm.r[7] = kVmMemorySize;
  vm.flags = 0;
  return vm.runProgram(code);
}

}  // namespace

TEST(FilterVmPrepare, SingleZeroByteIsAProgramThatOnlyReturns) {
  const uint8_t zero = 0;
  VmCode code;
  FilterVm::prepareProgram(&zero, 1, code);
  ASSERT_EQ(code.instructions.size(), 1u);
  EXPECT_EQ(code.instructions[0].opcode, kOpReturn);
}

TEST(FilterVmPrepare, BadChecksumGivesOnlyTheReturn) {
  std::vector<uint8_t> bytes = assemble("mov r0, 5\nadd r0, r1\n");
  VmCode good, bad;
  FilterVm::prepareProgram(bytes.data(), uint32_t(bytes.size()), good);
  EXPECT_GE(good.instructions.size(), 3u);
  bytes[0] ^= 1;
  FilterVm::prepareProgram(bytes.data(), uint32_t(bytes.size()), bad);
  ASSERT_EQ(bad.instructions.size(), 1u);
  EXPECT_EQ(bad.instructions[0].opcode, kOpReturn);
}

TEST(FilterVmPrepare, OperandForms) {
  VmCode code = prepare(".data 7 8 9\nmov [r1], 300\nmov.b [r2+0x10], 200\nmov r3, [0x3C020]\nadd r4, -3\n");
  EXPECT_EQ(code.staticData, (std::vector<uint8_t>{7, 8, 9}));
  const std::vector<VmInstruction>& in = code.instructions;
  ASSERT_GE(in.size(), 5u);
  EXPECT_EQ(in[0].op1.kind, OperandKind::Memory);
  EXPECT_EQ(in[0].op1.value, 1u);
  EXPECT_EQ(in[0].op2.kind, OperandKind::Immediate);
  EXPECT_EQ(in[0].op2.value, 300u);
  EXPECT_TRUE(in[1].byteMode);
  EXPECT_EQ(in[1].op1.base, 0x10u);
  EXPECT_EQ(in[1].op2.value, 200u);
  EXPECT_TRUE(in[2].op2.absolute);
  EXPECT_EQ(in[2].op2.base, 0x3C020u);
  EXPECT_EQ(in[2].op1.kind, OperandKind::Register);
  EXPECT_EQ(in[2].op1.value, 3u);
  EXPECT_EQ(in[3].op2.value, 0xFFFFFFFDu);
}

TEST(FilterVmPrepare, ImmediateJumpTargets) {
  struct Case {
    uint32_t index, encoded, target;
  } cases[] = {
      {5, 3, 8}, {10, 12, 6}, {5, 20, 17}, {200, 140, 76}, {0, 300, 44}, {123, 300, 44}, {5, 10, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    std::string source;
    for (uint32_t i = 0; i < c.index; i++) source += "nop\n";
    source += "jmp @" + std::to_string(c.encoded) + "\n";
    VmCode code = prepare(source);
    ASSERT_GT(code.instructions.size(), c.index);
    EXPECT_EQ(code.instructions[c.index].op1.value, c.target) << "value " << c.encoded << " at " << c.index;
  }
}

TEST(FilterVmRun, JumpBeyondTheEndEndsSuccessfully) {
  VmCode code = prepare("nop\nnop\nnop\nnop\nnop\njmp @10\nmov r0, 1\n");
  FilterVm vm;
  vm.r[0] = 0;
  EXPECT_TRUE(run(vm, code));
  EXPECT_EQ(vm.r[0], 0u);
}

TEST(FilterVmRun, FlagsAndResults) {
  struct Case {
    const char* program;  // r0 and r1 are preset; the result is r0
    uint32_t r0, r1, result, flags;
  } cases[] = {
      {"cmp r0, r1", 1, 2, 1, kFlagCarry | kFlagSign},
      {"cmp r0, r1", 2, 2, 2, kFlagZero},
      {"add.b r0, r1", 0xFF, 1, 0, 0},  // the 32-bit result 0x100 decides the flags
      {"add r0, r1", 0xFFFFFFFF, 1, 0, kFlagZero},
      {"add r0, r1", 0xFFFFFFFF, 2, 1, kFlagCarry},
      {"sub r0, r1", 0, 1, 0xFFFFFFFF, kFlagCarry | kFlagSign},
      {"inc r0", 0xFFFFFFFF, 0, 0, kFlagZero},
      {"dec r0", 0, 0, 0xFFFFFFFF, kFlagSign},
      {"shl r0, r1", 0x80000001, 1, 2, kFlagCarry},
      {"shl r0, r1", 1, 33, 2, 0},  // counts are taken mod 32
      {"shr r0, r1", 3, 1, 1, kFlagCarry},
      {"sar r0, r1", 0x80000000, 4, 0xF8000000, kFlagSign},
      {"sar.b r0, r1", 0x80, 1, 0x40, 0},  // byte mode shifts in zeros
      {"neg r0", 5, 0, 0xFFFFFFFB, kFlagCarry | kFlagSign},
      {"neg r0", 0, 0, 0, kFlagZero},
      {"xor r0, r1", 0xF0, 0xF0, 0, kFlagZero},
      {"test r0, r1", 0x80000000, 0x80000000, 0x80000000, kFlagSign},
      {"mul r0, r1", 7, 6, 42, 0},
      {"div r0, r1", 42, 5, 8, 0},
      {"div r0, r1", 42, 0, 42, 0},  // division by zero leaves op1 unchanged
      {"movsx r0, r1", 0, 0x80, 0xFFFFFF80, 0},
      {"movzx r0, r1", 0, 0x1280, 0x80, 0},
      {"mov.b r0, r1", 0x11223344, 0xAB, 0x112233AB, 0},  // only the low byte is stored
      {"cmp r2, 1\nadc r0, r1", 5, 0xFFFFFFFF, 5, kFlagCarry},  // equal result with carry in
      {"cmp r1, r0\nadc r0, r1", 0xFFFFFFFF, 0, 0, kFlagZero},
      {"cmp r0, r1\nadc r0, r1", 1, 2, 4, 0},
      {"cmp r0, r1\nsbb r0, r1", 1, 2, 0xFFFFFFFE, kFlagCarry | kFlagSign},
      {"cmp r0, r1\nsbb r0, 0", 1, 0, 1, 0},  // no borrow after a compare without carry
      {"cmp r2, 1\nsbb r0, r1", 5, 0xFFFFFFFF, 5, kFlagCarry},
  };
  for (const auto& c : cases) {
    VmCode code = prepare(c.program);
    FilterVm vm;
    vm.r[0] = c.r0;
    vm.r[1] = c.r1;
    EXPECT_TRUE(run(vm, code));
    EXPECT_EQ(vm.r[0], c.result) << c.program;
    EXPECT_EQ(vm.flags, c.flags) << c.program;
  }
}

TEST(FilterVmRun, ConditionalJumps) {
  // Each case sets flags with cmp r0, r1 and takes the jump (r2 stays 0) or not (r2 = 1).
  struct Case {
    const char* jump;
    uint32_t r0, r1;
    bool taken;
  } cases[] = {
      {"jz", 2, 2, true},   {"jz", 1, 2, false},  {"jnz", 1, 2, true},  {"js", 1, 2, true},
      {"jns", 1, 2, false}, {"jb", 1, 2, true},   {"jb", 2, 1, false},  {"jbe", 2, 2, true},
      {"jbe", 3, 2, false}, {"ja", 3, 2, true},   {"ja", 2, 2, false},  {"jae", 2, 2, true},
      {"jae", 1, 2, false},
  };
  for (const auto& c : cases) {
    VmCode code = prepare(std::string("cmp r0, r1\n") + c.jump + " done\nmov r2, 1\ndone:\nret\n");
    FilterVm vm;
    vm.r[0] = c.r0;
    vm.r[1] = c.r1;
    EXPECT_TRUE(run(vm, code));
    EXPECT_EQ(vm.r[2], c.taken ? 0u : 1u) << c.jump << " " << c.r0 << "," << c.r1;
  }
}

TEST(FilterVmRun, StackOperations) {
  FilterVm vm;
  VmCode code = prepare("pusha\nmov r0, 0\nmov r1, 0\nmov r6, 0\npopa\n");
  for (uint32_t i = 0; i < 7; i++) vm.r[i] = 0x1000 + i;
  EXPECT_TRUE(run(vm, code));
  for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(vm.r[i], 0x1000 + i);
  EXPECT_EQ(vm.r[7], kVmMemorySize);
  EXPECT_EQ(vm.readWord(kVmMemorySize - 4), 0x1000u);       // R0 first
  EXPECT_EQ(vm.readWord(kVmMemorySize - 32), kVmMemorySize);  // R7 as it was, last

  // call/ret, push/pop and the flags on the stack.
  code = prepare(
      "mov r0, 1\ncall sub\nadd r0, 100\njmp out\n"
      "sub:\npush r0\ncmp r0, r0\npushf\nmov r0, 7\npopf\npop r1\nret\nout:\n");
  EXPECT_TRUE(run(vm, code));
  EXPECT_EQ(vm.r[0], 107u);
  EXPECT_EQ(vm.r[1], 1u);
  EXPECT_EQ(vm.flags, 0u);  // from the add, after popf restored zero
  EXPECT_EQ(vm.r[7], kVmMemorySize);
}

TEST(FilterVmRun, ReturnAtTopOfMemoryEndsAndWrapsStayInside) {
  FilterVm vm;
  VmCode code = prepare("ret\nmov r0, 1\n");
  EXPECT_TRUE(run(vm, code));
  EXPECT_EQ(vm.r[0], 0u);

  // Addresses wrap at 256 KiB: a word store far beyond lands inside memory.
  code = prepare("mov [r1+0x7FFFFFFC], 0x11223344\nmov r0, [0x3FFFC]\nmov r2, [0xFFFFFFFF]\n");
  vm.r[1] = 0;
  EXPECT_TRUE(run(vm, code));
  EXPECT_EQ(vm.r[0], 0x11223344u);
  EXPECT_EQ(vm.readWord(0x3FFFC), 0x11223344u);
}

TEST(FilterVmRun, EndlessLoopEndsByBudget) {
  VmCode code = prepare("loop:\ninc r0\njmp loop\n");
  FilterVm vm;
  EXPECT_FALSE(run(vm, code));
  EXPECT_GT(vm.r[0], 10000000u);
  EXPECT_LT(vm.r[0], kVmInstructionBudget);
}

TEST(FilterVmRun, ImmediateDestinationKeepsItsNewValue) {
  // Writing to an immediate changes the instruction itself, also for later runs.
  VmCode code = prepare("add 5, 1\nmov r0, 0\n");
  FilterVm vm;
  EXPECT_TRUE(run(vm, code));
  EXPECT_EQ(code.instructions[0].op1.value, 6u);
  EXPECT_TRUE(run(vm, code));
  EXPECT_EQ(code.instructions[0].op1.value, 7u);
}
