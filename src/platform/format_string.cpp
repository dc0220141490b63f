// The module's one text formatter: a single pass over the format with a cursor that never
// writes past the buffer, so a long name is cut instead of overflowing.
#include "platform/format_string.h"

#include <cstdint>

namespace {

// Put always keeps one byte for the terminator. Bytes past size - 1 are dropped while formatting
// goes on, so n never exceeds size - 1. With size 4, "hello" gives "hel".
struct Output {
  char* buf;
  size_t size;
  size_t n = 0;
  void Put(char c) {
    if (n + 1 < size) buf[n++] = c;
  }
  void Pad(size_t count, char c) {
    while (count-- > 0) Put(c);
  }
};

// Digits of a value, least significant first.
size_t Digits(uint64_t value, unsigned base, bool upper, char* out) {
  // The digits come out reversed. 24 bytes is enough, since a 64-bit value has at most 20 decimal
  // digits.
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  size_t n = 0;
  do {
    out[n++] = digits[value % base];
    value /= base;
  } while (value != 0);
  return n;
}

// For '*', the number is taken from an int argument, and a negative one becomes 0. Otherwise it is
// read as decimal digits, and no digits give 0.
size_t ReadNumber(const char*& f, va_list& args) {
  if (*f == '*') {
    f++;
    int v = va_arg(args, int);
    return v < 0 ? 0 : static_cast<size_t>(v);
  }
  size_t v = 0;
  while (*f >= '0' && *f <= '9') v = v * 10 + static_cast<size_t>(*f++ - '0');
  return v;
}

}  // namespace

size_t FormatString(char* buf, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  size_t n = FormatStringV(buf, size, format, args);
  va_end(args);
  return n;
}

size_t FormatStringV(char* buf, size_t size, const char* format, va_list argsIn) {
  // With size 0, nothing is written, not even the terminator.
  if (size == 0) return 0;
  va_list args;
  va_copy(args, argsIn);
  Output out{buf, size};
  for (const char* f = format; *f != 0; f++) {
    if (*f != '%') {
      out.Put(*f);
      continue;
    }
    const char* start = f++;
    bool left = false, zero = false;
    // The flags may come in any order and may repeat.
    for (;; f++) {
      if (*f == '-') left = true;
      else if (*f == '0') zero = true;
      else break;
    }
    const size_t width = ReadNumber(f, args);
    bool hasPrecision = false;
    size_t precision = 0;
    if (*f == '.') {
      f++;
      hasPrecision = true;
      precision = ReadNumber(f, args);
    }
    int longs = 0;
    bool sizeT = false;
    while (*f == 'l') longs++, f++;
    // 'z' takes a size_t or ptrdiff_t argument ahead of any 'l' count.
    if (*f == 'z') sizeT = true, f++;

    char digits[24];
    const char* text = digits;
    size_t length = 0;
    bool negative = false;
    bool reversed = false;
    switch (*f) {
      case '%':
        out.Put('%');
        continue;
      case 'c':
        digits[0] = static_cast<char>(va_arg(args, int));
        length = 1;
        break;
      case 's': {
        text = va_arg(args, const char*);
        // A precision limits how many bytes of the string are read.
        if (text == nullptr) text = "(null)";
        while ((!hasPrecision || length < precision) && text[length] != 0) length++;
        break;
      }
      case 'd':
      case 'i': {
        int64_t v = sizeT ? static_cast<int64_t>(va_arg(args, ptrdiff_t))
                    : longs >= 2 ? va_arg(args, long long)
                    : longs == 1 ? va_arg(args, long)
                                 : va_arg(args, int);
        negative = v < 0;
        // The negation is done in unsigned arithmetic, so the most negative int64 gives
        // 9223372036854775808 without overflow.
        uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        length = Digits(magnitude, 10, false, digits);
        reversed = true;
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        uint64_t v = sizeT ? va_arg(args, size_t)
                     : longs >= 2 ? va_arg(args, unsigned long long)
                     : longs == 1 ? va_arg(args, unsigned long)
                                  : va_arg(args, unsigned);
        length = Digits(v, *f == 'u' ? 10 : 16, *f == 'X', digits);
        reversed = true;
        break;
      }
      default:
        // Unknown or cut directive: copy it as it stands and read no argument.
        for (const char* p = start; p < f; p++) out.Put(*p);
        // A format that ends inside a directive steps back, so the loop's f++ lands on the
        // terminator and stops.
        if (*f == 0) f--;
        else out.Put(*f);
        continue;
    }
    const size_t shown = length + (negative ? 1 : 0);
    const size_t pad = width > shown ? width - shown : 0;
    // Zero padding applies to numbers only, not with '-', and goes after the sign: "%05d" with -42
    // gives length 2, shown 3, pad 2, so the output is "-0042".
    const bool zeroPad = zero && !left && reversed;
    if (!left && !zeroPad) out.Pad(pad, ' ');
    if (negative) out.Put('-');
    if (zeroPad) out.Pad(pad, '0');
    for (size_t i = 0; i < length; i++) out.Put(reversed ? text[length - 1 - i] : text[i]);
    if (left) out.Pad(pad, ' ');
  }
  va_end(args);
  // n is at most size - 1, so the terminator always fits.
  buf[out.n] = 0;
  return out.n;
}
