// A small assembler for the filter machine, so custom filter programs can be written as
// text (tests, `vekpack --filter-program FILE`). One instruction per line:
//
//   ; comment                     label:
//   .data 01 02 0x7f              static data of the program (bytes)
//   mov r0, [r1+4]                add.b [r0], 1       ".b": byte mode
//   cmp r1, r4                    jb loop             jumps and calls take labels
//   jmp @3                        a raw encoded jump value (decoded relative to here)
//
// Operands: r0..r7 (sp = r7), numbers (decimal, 0x hex, negative), [rN], [rN+n], [rN-n],
// [n]. Mnemonics: mov cmp add sub jz jnz inc dec jmp xor and or test js jns jb jbe ja jae
// push pop call ret not shl shr sar neg pusha popa pushf popf movzx movsx xchg mul div
// adc sbb nop. The output starts with the checksum byte the decoder checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vekpack {

struct AssembledProgram {
  bool ok = false;
  std::vector<uint8_t> bytes;  // the program, checksum byte first
  std::string error;           // "line N: ..." when not ok
};

AssembledProgram assembleFilterProgram(const std::string& source);

// The mnemonic of an opcode (0..39), as the assembler spells it.
const char* filterMnemonic(int opcode);

}  // namespace vekpack
