// Path and name rules. Everything a hostile archive name could use to leave the
// destination (drives, server names, leading separators, parent references) is taken
// apart here, in one place, for narrow and UTF-16 names alike.
#include "platform/paths.h"

#include <cstring>

#include "platform/charsets.h"

namespace {

// Double-byte aware stepping while the lead-byte table is in use, byte steps otherwise.
inline const char* Step(const char* p) { return g_dbcs.inUse ? NextChar(p) : p + 1; }
inline bool IsLead(char c) { return g_dbcs.inUse && g_dbcs.leadByte[static_cast<unsigned char>(c)]; }
inline bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }

const char* LastChar(const char* s, int c) {
  return g_dbcs.inUse ? FindLastCharDbcs(s, c) : std::strrchr(s, c);
}

// A path part made only of dots and spaces with at least two dots is a reference to the
// parent folder, or something the system may read as one: Windows drops trailing dots
// and spaces from names, and older systems read "..." as two levels up. No usable name
// has that form. Returns the end of the part when it is one, else null; *exact tells
// whether it is exactly "..".
template <typename C>
const C* ParentReference(const C* part, bool* exact) {
  const C* e = part;
  int dots = 0;
  bool other = false;
  for (; *e == '.' || *e == ' '; e++) {
    if (*e == '.') {
      dots++;
    } else {
      other = true;
    }
  }
  if (dots < 2) return nullptr;
  if (*e != 0 && !IsSeparator(*e)) return nullptr;
  *exact = dots == 2 && !other;
  return e;
}

template <typename C>
const C* FindBackslash(const C* s) {
  for (; *s != 0; s++) {
    if (*s == '\\') return s;
  }
  return nullptr;
}

template <typename C>
const C* RelativeStart(const C* path) {
  const C* p = path;
  // Everything up to the last parent reference goes. A reference at the very end is
  // kept when it is exactly ".." (it only names the folder in front of it), and drops the
  // whole path in its other forms.
  for (const C* s = path; *s != 0; s++) {
    if (!IsSeparator(*s)) continue;
    bool exact = false;
    const C* end = ParentReference(s + 1, &exact);
    if (end == nullptr) continue;
    if (*end != 0) {
      p = end + 1;
    } else if (!exact) {
      p = end;
    }
  }
  // Drive, server and share, leading separators and dots: strip until nothing changes.
  for (;;) {
    const C* q = p;
    if (p[0] != 0 && p[1] == ':') q = p + 2;
    if (q[0] == '\\' && q[1] == '\\') {
      const C* server = FindBackslash(q + 2);
      const C* share = server != nullptr ? FindBackslash(server + 1) : nullptr;
      if (share != nullptr) q = share + 1;
    }
    const C* s = q;
    for (const C* w = q; IsSeparator(*w) || *w == '.' || *w == ' '; w++) {
      if (IsSeparator(*w)) s = w + 1;
    }
    if (s == p) break;
    p = s;
  }
  // What is left may be a lone parent reference.
  bool exact = false;
  const C* end = ParentReference(p, &exact);
  if (end != nullptr && *end == 0) p = end;
  return p;
}

}  // namespace

void CopyString(char* dst, const char* src, size_t size) {
  if (size == 0) return;
  size_t n = 0;
  for (; n + 1 < size && src[n] != 0; n++) dst[n] = src[n];
  dst[n] = 0;
}

void CopyWide(wchar16* dst, const wchar16* src, size_t size) {
  if (size == 0) return;
  size_t n = 0;
  for (; n + 1 < size && src[n] != 0; n++) dst[n] = src[n];
  dst[n] = 0;
}

const char* NameStart(const char* path) {
  const char* start = nullptr;
  for (const char* p = path; *p != 0; p = Step(p)) {
    if (IsSeparator(static_cast<unsigned char>(*p))) start = p + 1;
  }
  if (start != nullptr) return start;
  if (path[0] != 0 && path[1] == ':' && !IsLead(path[0])) return path + 2;
  return path;
}

const wchar16* NameStartW(const wchar16* path) {
  for (size_t n = WideLength(path); n > 0; n--) {
    if (IsSeparator(path[n - 1])) return path + n;
  }
  if (path[0] != 0 && path[1] == ':') return path + 2;
  return path;
}

const char* LastCharStart(const char* s) {
  const char* last = s;
  for (const char* p = s; *p != 0; p = Step(p)) last = p;
  return last;
}

const char* FindExtension(const char* path) { return LastChar(NameStart(path), '.'); }

bool ExtensionIs(const char* path, const char* ext) {
  const char* dot = FindExtension(path);
  return dot != nullptr && CompareNoCase(dot + 1, ext) == 0;
}

bool HasWildcards(const char* name, const wchar16* wide) {
  if (wide != nullptr && wide[0] != 0) return WideFindAny(wide, W16("*?")) != nullptr;
  return name != nullptr && std::strpbrk(name, "*?") != nullptr;
}

void PathPart(const char* path, char* out) {
  size_t n = size_t(NameStart(path) - path);
  if (n > kMaxPath - 1) n = kMaxPath - 1;
  std::memmove(out, path, n);
  out[n] = 0;
}

void CutNameFromPath(char* path) {
  size_t n = size_t(NameStart(path) - path);
  if (n < 2) {
    path[n] = 0;
  } else if (path[1] != ':') {
    path[n - 1] = 0;
  } else {
    path[n >= 4 ? n - 1 : n] = 0;
  }
}

char* VolumeNumberEnd(char* name) {
  size_t len = std::strlen(name);
  if (len == 0) return name;
  char* p = name + len - 1;
  while (p > name && !IsDigit(static_cast<unsigned char>(*p))) p--;
  char* candidate = p;
  while (p > name && IsDigit(static_cast<unsigned char>(*p))) p--;
  // An earlier group of digits after the first dot of the name is the volume number
  // ("arc.part1of5.exe"); one in front of that dot is part of the base name.
  for (; p > name && *p != '.'; p--) {
    if (IsDigit(static_cast<unsigned char>(*p))) {
      const char* base = NameStart(name);
      const char* dot = g_dbcs.inUse ? FindCharDbcs(base, '.') : std::strchr(base, '.');
      if (dot != nullptr && dot < p) candidate = p;
      break;
    }
  }
  return candidate;
}

const char* MakeRelativePath(const char* path, char* out) {
  const char* p = RelativeStart(path);
  // A forward copy: also right when out is the input buffer itself.
  if (out != nullptr) CopyString(out, p);
  return p;
}

const wchar16* MakeRelativePathW(const wchar16* path, wchar16* out) {
  const wchar16* p = RelativeStart(path);
  if (out != nullptr) CopyWide(out, p);
  return p;
}

bool IsValidName(const char* name) {
  if (name[0] != 0 && name[1] != 0 && std::strchr(name + 2, ':') != nullptr) return false;
  for (const char* p = name; *p != 0; p = Step(p)) {
    if (static_cast<unsigned char>(*p) < 32) return false;
  }
  return name[0] != 0 && std::strpbrk(name, "?*<>|\"") == nullptr;
}

void ReplaceBadChars(char* name, bool strict) {
  for (char* p = name; *p != 0; p = const_cast<char*>(Step(p))) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool bad = strict ? (c < 32 || std::strchr("?*<>|\"", c) != nullptr) : (c == '?' || c == '*');
    if (bad || (c == ':' && p - name >= 2)) *p = '_';
  }
}

char* SlashesToBackslashes(char* src, char* out, size_t size) {
  char* dst = src;
  if (out != nullptr && out != src) {
    if (std::strlen(src) >= size) {
      if (size > 0) out[0] = 0;
      return out;
    }
    std::strcpy(out, src);
    dst = out;
  }
  for (char* p = dst; *p != 0; p = const_cast<char*>(Step(p))) {
    if (*p == '/') *p = '\\';
  }
  return dst;
}

bool IsDriveLetter(const char* path) {
  if (path[0] == 0) return false;
  unsigned char up = OemUpper(static_cast<unsigned char>(path[0]));
  return up >= 'A' && up <= 'Z' && path[1] == ':';
}

void PathRoot(const char* path, char* out) {
  out[0] = 0;
  if (IsDriveLetter(path)) {
    out[0] = path[0];
    out[1] = ':';
    out[2] = '\\';
    out[3] = 0;
    return;
  }
  if (path[0] == '\\' && path[1] == '\\') {
    const char* server = std::strchr(path + 2, '\\');
    if (server == nullptr) return;
    const char* share = std::strchr(server + 1, '\\');
    size_t n = share != nullptr ? size_t(share - path) + 1 : std::strlen(path);
    if (n > kMaxPath - 1) n = kMaxPath - 1;
    std::memcpy(out, path, n);
    out[n] = 0;
  }
}

uint32_t SplitVersionSuffix(char* name, wchar16* wide, bool truncate) {
  uint32_t version = 0;
  char* semi = const_cast<char*>(LastChar(name, ';'));
  if (semi != nullptr) {
    for (const char* d = semi + 1; IsDigit(static_cast<unsigned char>(*d)); d++) version = version * 10 + uint32_t(*d - '0');
    if (truncate) *semi = 0;
  }
  if (wide != nullptr) {
    wchar16* wsemi = WideFindLastChar(wide, ';');
    if (wsemi != nullptr) {
      if (version == 0) version = WideToNumber(wsemi + 1);
      if (truncate) *wsemi = 0;
    }
  }
  return version;
}

bool IsPlainAscii(const char* s) {
  for (; *s != 0; s++) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c < 32 || c > 127) return false;
  }
  return true;
}

bool IsPlainAsciiW(const wchar16* s) {
  for (; *s != 0; s++) {
    if (*s < 32 || *s > 127) return false;
  }
  return true;
}

const wchar16* WideOrEmpty(const wchar16* s) { return s != nullptr ? s : W16(""); }
