// Plain text <-> simple HTML for the start and licence views. Every write is bounded by
// the caller's capacity, so an unexpected text cannot overrun the page buffer.
#include "ui/html_text.h"

#include <cstring>

#include "platform/errors.h"

namespace {
// Prepended by PlainToHtml; HtmlToPlain drops it again through its style case.
const char kPlainStyle[] = "<style>body{font-family:\"Arial\";font-size:12;}</style>";

// ASCII only; since only the text side is lowered, every prefix passed in must be lower-case.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool StartsNoCase(const char* text, const char* prefix) {
  for (; *prefix; text++, prefix++)
    if (Lower(*text) != *prefix) return false;
  return true;
}

const char* FindNoCase(const char* text, const char* needle) {
  for (; *text; text++)
    if (StartsNoCase(text, needle)) return text;
  return nullptr;
}
}  // namespace

bool LooksLikeHtml(const char* text) {
  for (const char* p = text; *p; p++) {
    // e.g. "a</b>": "</" at p, then '>' at p[3] gives true; a '>' farther than 18 characters is
    // not seen.
    if (p[0] != '<' || p[1] != '/') continue;
    for (int i = 2; i < 20 && p[i]; i++)
      if (p[i] == '>') return true;
  }
  return false;
}

void PlainToHtml(char* text, size_t capacity) {
  size_t len = strlen(text);
  // Six bytes per input character cover the worst case, every character becoming "&nbsp;"; a CR LF
  // pair of two bytes yields at most four.
  char* out = static_cast<char*>(AllocOrFail(len * 6 + sizeof kPlainStyle + 1));
  size_t n = 0;
  memcpy(out, kPlainStyle, sizeof kPlainStyle - 1);
  n = sizeof kPlainStyle - 1;
  for (size_t i = 0; i < len;) {
    if (text[i] == '\r' && text[i + 1] == '\n') {
      size_t pairs = 0;
      while (text[i] == '\r' && text[i + 1] == '\n') {
        pairs++;
        i += 2;
      }
      // A lone CR LF stays as is; n pairs give n - 1 "<br>", e.g. three pairs give two.
      if (pairs == 1) {
        out[n++] = '\r';
        out[n++] = '\n';
      } else {
        for (size_t k = 1; k < pairs; k++, n += 4) memcpy(out + n, "<br>", 4);
      }
      continue;
    }
    // The first blank of a run stays an ordinary blank so the line can still wrap; each following
    // one becomes "&nbsp;".
    if (text[i] == ' ' && i > 0 && text[i - 1] == ' ') {
      memcpy(out + n, "&nbsp;", 6);
      n += 6;
    } else {
      out[n++] = text[i];
    }
    i++;
  }
  out[n] = 0;
  // The result is cut to capacity - 1 bytes; capacity 0 leaves text unchanged.
  if (capacity > 0) {
    if (n >= capacity) n = capacity - 1;
    memcpy(text, out, n);
    text[n] = 0;
  }
  FreeMemory(out);
}

void HtmlToPlain(const char* text, char* out) {
  bool html = LooksLikeHtml(text);
  size_t n = 0;
  // Drops a blank after a blank; no rule writes more bytes than it consumes, so out never outgrows
  // the input.
  auto put = [&](char c) {
    if (c == ' ' && n > 0 && out[n - 1] == ' ') return;
    out[n++] = c;
  };
  const char* p = text;
  while (*p) {
    if (*p == '<') {
      if (StartsNoCase(p, "</p>")) {
        put('\r'), put('\n'), put('\r'), put('\n');
        p += 4;
      } else if (StartsNoCase(p, "<br>")) {
        put('\r'), put('\n');
        p += 4;
      } else if (StartsNoCase(p, "<style>")) {
        const char* end = FindNoCase(p, "</style>");
        p = end ? end + 8 : p + strlen(p);
      } else {
        // A '<' with no later '>' discards the rest of the text.
        const char* end = strchr(p, '>');
        p = end ? end + 1 : p + strlen(p);
      }
      continue;
    }
    if (html && (*p == '\r' || *p == '\n')) {
      if (!(n > 0 && out[n - 1] == ' ')) put(' ');
      p++;
      continue;
    }
    if (html && *p == '&') {
      const char* semi = nullptr;
      // An entity closed by ';' within 19 characters vanishes entirely, e.g. "&amp;"; without the
      // ';' the '&' is kept as text.
      for (int i = 1; i <= 19 && p[i]; i++)
        if (p[i] == ';') {
          semi = p + i;
          break;
        }
      if (semi) {
        p = semi + 1;
        continue;
      }
    }
    put(*p++);
  }
  out[n] = 0;
}
