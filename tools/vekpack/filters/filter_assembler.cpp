// Two passes: the first numbers the instructions and records the labels, the second
// encodes each instruction with the decoder's own opcode table, so the assembler and the
// machine cannot disagree on operand counts or byte-mode bits.
#include "vekpack/filters/filter_assembler.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "unpack/filter_vm.h"
#include "vekpack/filters/filter_bit_writer.h"

namespace vekpack {

namespace {

// Each name's position is the opcode emitted for it (mov 0, jmp 8, nop 39), and filterMnemonic
// reads the table the same way.
const char* const kMnemonics[zel::kOpCodeCount] = {
    "mov",  "cmp",  "add",  "sub",  "jz",    "jnz",   "inc",   "dec",   "jmp",  "xor",
    "and",  "or",   "test", "js",   "jns",   "jb",    "jbe",   "ja",    "jae",  "push",
    "pop",  "call", "ret",  "not",  "shl",   "shr",   "sar",   "neg",   "pusha", "popa",
    "pushf", "popf", "movzx", "movsx", "xchg", "mul",  "div",   "adc",   "sbb",  "nop"};

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Takes an optional sign, then a number strtoull reads with base 0: decimal, 0x hex or, with a
// leading 0, octal ("010" is 8). A negative is stored as its two's complement, so "-4" gives
// 0xFFFFFFFC; values beyond 32 bits or trailing characters fail.
bool parseNumber(const std::string& text, uint32_t& value) {
  std::string t = trim(text);
  if (t.empty()) return false;
  bool negative = t[0] == '-';
  if (negative || t[0] == '+') t = trim(t.substr(1));
  // The leading-digit check keeps strtoull from accepting its own whitespace or sign.
  if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0]))) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(t.c_str(), &end, 0);
  if (*end != '\0' || v > 0xFFFFFFFFull) return false;
  value = negative ? uint32_t(0 - uint32_t(v)) : uint32_t(v);
  return true;
}

// Case-insensitive; sp is another name for r7.
bool parseRegister(const std::string& text, uint32_t& reg) {
  std::string t = lower(trim(text));
  if (t == "sp") {
    reg = 7;
    return true;
  }
  if (t.size() == 2 && t[0] == 'r' && t[1] >= '0' && t[1] <= '7') {
    reg = uint32_t(t[1] - '0');
    return true;
  }
  return false;
}

struct Line {
  int number;
  int opcode;
  bool byteMode;
  std::vector<std::string> operands;
};

class Assembler {
 public:
  AssembledProgram run(const std::string& source) {
    AssembledProgram result;
    if (!firstPass(source) || !secondPass()) {
      result.error = error_;
      return result;
    }
    std::vector<uint8_t>& bytes = out_.bytes();
    uint8_t sum = 0;
    // The checksum is the XOR of every byte after the first; it goes into byte 0, which secondPass
    // reserved.
    for (size_t i = 1; i < bytes.size(); i++) sum ^= bytes[i];
    bytes[0] = sum;
    result.ok = true;
    result.bytes = bytes;
    return result;
  }

 private:
  bool fail(int line, const std::string& message) {
    error_ = "line " + std::to_string(line) + ": " + message;
    return false;
  }

  // Collects labels, the optional .data bytes and the parsed instructions, checking names, byte
  // mode and operand counts. No bits are written yet, so jumps may name labels defined further
  // down.
  bool firstPass(const std::string& source) {
    std::istringstream in(source);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
      number++;
      // Text after ';' is comment.
      std::string text = raw.substr(0, raw.find(';'));
      text = trim(text);
      size_t colon = text.find(':');
      // A colon marks a label only when no '[' comes before it, so a colon inside a memory operand
      // is not taken for one.
      if (colon != std::string::npos && text.find('[') > colon) {
        std::string label = trim(text.substr(0, colon));
        if (label.empty() || labels_.count(label)) return fail(number, "bad or repeated label '" + label + "'");
        // A label stands for the index of the next instruction, also when it sits alone on its
        // line.
        labels_[label] = uint32_t(lines_.size());
        text = trim(text.substr(colon + 1));
      }
      if (text.empty()) continue;
      size_t space = text.find_first_of(" \t");
      std::string word = lower(text.substr(0, space));
      std::string rest = space == std::string::npos ? std::string() : trim(text.substr(space));
      if (word == ".data") {
        // .data may come once and only before the first instruction; each item must be a byte
        // value 0..255.
        if (!lines_.empty() || !data_.empty()) return fail(number, ".data must come once, before the code");
        std::istringstream items(rest);
        std::string item;
        while (items >> item) {
          uint32_t v;
          if (!parseNumber(item, v) || v > 255) return fail(number, "bad data byte '" + item + "'");
          data_.push_back(uint8_t(v));
        }
        if (data_.empty()) return fail(number, ".data needs at least one byte");
        continue;
      }
      Line line{number, -1, false, {}};
      // The ".b" suffix needs a mnemonic before it, so ".b" alone is an unknown instruction.
      if (word.size() > 2 && word.compare(word.size() - 2, 2, ".b") == 0) {
        line.byteMode = true;
        word.resize(word.size() - 2);
      }
      for (int op = 0; op < zel::kOpCodeCount; op++)
        if (word == kMnemonics[op]) line.opcode = op;
      if (line.opcode < 0) return fail(number, "unknown instruction '" + word + "'");
      if (line.byteMode && !(zel::kVmOpcodeFlags[line.opcode] & zel::kOpHasByteMode))
        return fail(number, "'" + word + "' has no byte form");
      std::string operand;
      std::istringstream parts(rest);
      while (std::getline(parts, operand, ',')) line.operands.push_back(trim(operand));
      if (rest.empty()) line.operands.clear();
      // The operand count each opcode takes is held in the low bits of its flags.
      if (line.operands.size() != (zel::kVmOpcodeFlags[line.opcode] & zel::kOpOperandMask))
        return fail(number, "'" + word + "' takes " +
                                std::to_string(zel::kVmOpcodeFlags[line.opcode] & zel::kOpOperandMask) + " operand(s)");
      lines_.push_back(line);
    }
    return true;
  }

  bool secondPass() {
    out_.putByte(0);  // checksum, filled in at the end
    // One bit tells whether static data follows; the data is stored as its length minus one, then
    // the bytes.
    out_.put(data_.empty() ? 0 : 1, 1);
    if (!data_.empty()) {
      out_.putNumber(uint32_t(data_.size() - 1));
      for (uint8_t b : data_) out_.putByte(b);
    }
    for (const Line& line : lines_) {
      // Opcodes 0..7 take 4 bits with a leading 0. Others take 6 bits as opcode + 24, which runs
      // 32..63 and so always starts with 1; jmp (8) becomes 100000.
      if (line.opcode < 8) {
        out_.put(uint32_t(line.opcode), 4);
      } else {
        out_.put(uint32_t(line.opcode + 24), 6);
      }
      const uint8_t props = zel::kVmOpcodeFlags[line.opcode];
      if (props & zel::kOpHasByteMode) out_.put(line.byteMode ? 1 : 0, 1);
      // Only a jump, call or return with exactly one operand takes that operand as a target.
      const bool isTransfer = (props & (zel::kOpIsJump | zel::kOpIsCallReturn)) && line.operands.size() == 1;
      for (const std::string& operand : line.operands)
        if (!operandBits(line, operand, isTransfer)) return false;
    }
    return true;
  }

  bool operandBits(const Line& line, const std::string& text, bool isTransfer) {
    uint32_t reg, value;
    // Leading bits per form: register 1rrr; [rN] 010 then 3 register bits; [rN±n] 0110, register,
    // number; [n] 0111, number; an immediate 00 then its value.
    if (parseRegister(text, reg)) {
      out_.put(8 | reg, 4);
      return true;
    }
    if (!text.empty() && text.front() == '[') {
      if (text.back() != ']') return fail(line.number, "bad memory operand '" + text + "'");
      std::string inner = trim(text.substr(1, text.size() - 2));
      // The search starts at index 1, so a leading minus is not a separator: "[r1-4]" splits into
      // r1 and -4 (0xFFFFFFFC), while "[-4]" is the absolute address 0xFFFFFFFC.
      size_t sign = inner.find_first_of("+-", 1);
      std::string regText = sign == std::string::npos ? inner : inner.substr(0, sign);
      if (parseRegister(regText, reg)) {
        if (sign == std::string::npos) {
          out_.put(2, 3);  // 010: register address
          out_.put(reg, 3);
          return true;
        }
        if (!parseNumber(inner.substr(sign), value)) return fail(line.number, "bad offset in '" + text + "'");
        out_.put(6, 4);  // 0110: register plus base
        out_.put(reg, 3);
        out_.putNumber(value);
        return true;
      }
      if (!parseNumber(inner, value)) return fail(line.number, "bad address '" + text + "'");
      out_.put(7, 4);  // 0111: absolute
      out_.putNumber(value);
      return true;
    }
    // Targets given by label or plain number are emitted as index + 256, so a label at instruction
    // 3 becomes 259; an "@" value goes out as written.
    if (isTransfer) {
      if (!text.empty() && text[0] == '@') {
        if (!parseNumber(text.substr(1), value)) return fail(line.number, "bad raw target '" + text + "'");
      } else if (labels_.count(text)) {
        value = labels_[text] + 256;
      } else if (!parseNumber(text, value)) {
        return fail(line.number, "unknown label '" + text + "'");
      } else {
        value += 256;  // a plain number is an absolute instruction index
      }
    } else if (labels_.count(text)) {
      value = labels_[text];
    } else if (!parseNumber(text, value)) {
      return fail(line.number, "bad operand '" + text + "'");
    }
    out_.put(0, 2);
    if (line.byteMode) {
      // Byte mode takes 0..255 or a negative down to -128 (0xFFFFFF80..0xFFFFFFFF) and keeps the
      // low 8 bits, so -1 is written as 0xFF.
      if (value > 255 && value < 0xFFFFFF80u) return fail(line.number, "byte operand out of range: " + text);
      out_.put(value & 0xFF, 8);
    } else {
      out_.putNumber(value);
    }
    return true;
  }

  std::map<std::string, uint32_t> labels_;
  std::vector<Line> lines_;
  std::vector<uint8_t> data_;
  FilterBitWriter out_;
  std::string error_;
};

}  // namespace

// A fresh Assembler per call, since labels, lines and output accumulate in its members.
AssembledProgram assembleFilterProgram(const std::string& source) { return Assembler().run(source); }

const char* filterMnemonic(int opcode) {
  // Any opcode outside 0..kOpCodeCount-1 gives "?".
  return opcode >= 0 && opcode < zel::kOpCodeCount ? kMnemonics[opcode] : "?";
}

}  // namespace vekpack
